#include "BaseTools/SingleSelectionMeshEditingTool.h"

#include "InteractiveToolManager.h"

#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolTargetManager.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(USingleSelectionMeshEditingTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(USingleSelectionMeshEditingToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void USingleSelectionMeshEditingTool::Shutdown(EToolShutdownType ShutdownType)
{
    OnShutdown(ShutdownType);
}

const FToolTargetTypeRequirements& USingleSelectionMeshEditingToolBuilder::GetTargetRequirements()
{
    static const FToolTargetTypeRequirements Requirements{
        UPrimitiveComponentBackedTarget::StaticClass(), UDynamicMeshProvider::StaticClass(),
        UDynamicMeshCommitter::StaticClass(), UMaterialProvider::StaticClass()};
    return Requirements;
}

bool USingleSelectionMeshEditingToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return SceneState.TargetManager &&
           SceneState.TargetManager->CountSelectedAndTargetable(SceneState, GetTargetRequirements()) == 1;
}

UInteractiveTool* USingleSelectionMeshEditingToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    USingleSelectionMeshEditingTool* Tool = CreateNewTool(SceneState);
    if (!Tool || !SceneState.TargetManager)
        return Tool;
    Tool->SetTarget(SceneState.TargetManager->BuildFirstSelectedTargetable(SceneState, GetTargetRequirements()));
    Tool->SetWorld(SceneState.World);
    return Tool;
}

USingleSelectionMeshEditingTool* USingleSelectionMeshEditingToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<USingleSelectionMeshEditingTool>(SceneState.ToolManager);
}
