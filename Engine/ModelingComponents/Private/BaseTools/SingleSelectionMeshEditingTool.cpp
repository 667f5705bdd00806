/*
 * Lets a mesh-editing tool start only on a selection with exactly one usable target. CanBuildTool
 * and BuildTool both go through GetTargetRequirements, so the check and the target handed over
 * follow the same rule.
 */
#include "BaseTools/SingleSelectionMeshEditingTool.h"

#include "BaseTools/ToolBuilderUtil.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(USingleSelectionMeshEditingTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(USingleSelectionMeshEditingToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void USingleSelectionMeshEditingTool::Shutdown(EToolShutdownType ShutdownType)
{
    // Nothing is done here for either outcome: the type goes on unchanged, so OnShutdown has to
    // tell accepting from cancelling.
    OnShutdown(ShutdownType);
}

const FToolTargetTypeRequirements& USingleSelectionMeshEditingToolBuilder::GetTargetRequirements()
{
    return UE::ToolBuilderUtil::MeshEditingRequirements();
}

bool USingleSelectionMeshEditingToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    return UE::ToolBuilderUtil::CanBuildSingleTarget(SceneState, GetTargetRequirements());
}

UInteractiveTool* USingleSelectionMeshEditingToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    // CreateNewTool runs before the target is attached, so the tool must not expect one while it
    // is being constructed.
    return UE::ToolBuilderUtil::WithFirstSelectedTarget(CreateNewTool(SceneState), SceneState, GetTargetRequirements());
}

USingleSelectionMeshEditingTool* USingleSelectionMeshEditingToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    // The tool manager becomes the new tool's outer.
    return NewObject<USingleSelectionMeshEditingTool>(SceneState.ToolManager);
}
