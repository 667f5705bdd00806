// The scene's create-grid tool: the accepted grid goes into a new grid scene object, which the
// scene subsystem records as one "Add SceneObject" undo step.

#include "Tools/ModelGridCreate/RuntimeCreateModelGridTool.h"

#include "InteractiveToolManager.h"
#include "MeshScene/ModelGridSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "UObject/Reflection.h"
#include "ZorvaneGrid/ModelGrid.h"

BEGIN_OBJECT_CLASS(URuntimeCreateModelGridTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(URuntimeCreateModelGridToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

UCreateModelGridTool* URuntimeCreateModelGridToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<URuntimeCreateModelGridTool>(SceneState.ToolManager);
}

void URuntimeCreateModelGridTool::EmitNewGrid(ZV::ModelGrid& NewGrid)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return;
    }
    const FTransform Placement = GridFrame.ToFTransform();
    Scene->CreateModelGridSO(
        [&NewGrid, &Placement](UModelGridSO* Object) {
            ZV::ModelGrid Copy;
            Copy.CopyFrom(NewGrid);
            Object->SetGrid(std::move(Copy));
            Object->SetTransform(Placement);
        },
        -1);
}
