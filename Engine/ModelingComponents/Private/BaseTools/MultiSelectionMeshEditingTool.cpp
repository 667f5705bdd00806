// The multi-selection mesh-editing tool base and its builder.
#include "BaseTools/MultiSelectionMeshEditingTool.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMultiSelectionMeshEditingTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMultiSelectionMeshEditingToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UMultiSelectionMeshEditingTool::Shutdown(EToolShutdownType ShutdownType)
{
    // Does no work of its own: what happens at the end of the tool is decided in OnShutdown.
    OnShutdown(ShutdownType);
}

const FToolTargetTypeRequirements& UMultiSelectionMeshEditingToolBuilder::GetTargetRequirements() const
{
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool UMultiSelectionMeshEditingToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    // Checks against the same requirements that BuildTool passes on, so the two must keep using
    // one source.
    return UE::ToolBuilderUtil::CanBuildMultipleTargets(SceneState, GetTargetRequirements(), 1);
}

UInteractiveTool* UMultiSelectionMeshEditingToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    // CreateNewTool alone decides the class of the tool. The helper then receives the new tool
    // together with the scene state and the requirements.
    return UE::ToolBuilderUtil::WithAllSelectedTargets(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

UMultiSelectionMeshEditingTool* UMultiSelectionMeshEditingToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    // The tool manager becomes the outer object of the new tool.
    return NewObject<UMultiSelectionMeshEditingTool>(SceneState.ToolManager);
}
