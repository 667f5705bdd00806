/*
 * Runs the polygon drawing tool with its draw mode exposed as a plain integer property. Setup lets
 * the base tool create its property sets, then adds one whose watcher copies a changed number back
 * into the base tool's draw mode. The builder creates the tool under the tool manager and gives it
 * the world before handing it over.
 */
#include "Tools/DrawPolygon/ZVDrawPolygonTool.h"

#include "MeshScene/ZVSceneSubsystem.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EZVDrawPolygonType, "RuntimeToolsSystem", Freehand, Circle, Square, Rectangle, RoundedRectangle, HoleyCircle)

BEGIN_OBJECT_CLASS(UZVDrawPolygonToolProperties, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(SelectedPolygonType, CPF_BlueprintVisible)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVDrawPolygonTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(RuntimeProperties, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVDrawPolygonToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVDrawPolygonTool::Setup()
{
    // Must run first: the lines below dereference MaterialProperties and PolygonProperties.
    UDrawPolygonTool::Setup();
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
        MaterialProperties->Material = Scene->StandardMeshMaterial.Get();
    RuntimeProperties = NewObject<UZVDrawPolygonToolProperties>(this);
    // Starts from the mode the base tool already has, so both settings agree before the user
    // changes anything.
    RuntimeProperties->SelectedPolygonType = int32(PolygonProperties->PolygonDrawMode);
    RuntimeProperties->WatchProperty<int32>(RuntimeProperties->SelectedPolygonType, [this](int32 Type) {
        // Numbers outside the draw modes would name no mode: they are ignored.
        if (Type >= int32(EDrawPolygonDrawMode::Freehand) && Type <= int32(EDrawPolygonDrawMode::HoleyCircle))
            PolygonProperties->PolygonDrawMode = EDrawPolygonDrawMode(Type);
    });
    AddToolPropertySource(RuntimeProperties.Get());
}

UInteractiveTool* UZVDrawPolygonToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UZVDrawPolygonTool* Tool = NewObject<UZVDrawPolygonTool>(SceneState.ToolManager);
    Tool->SetWorld(SceneState.World);
    return Tool;
}
