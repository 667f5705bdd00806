#pragma once

// UE::ToolBuilderUtil: the pieces every mesh-editing tool builder shares. MeshEditingRequirements is
// the one target type those tools read and commit; the CanBuild helpers answer "can the selection be
// edited" (always false without a target manager); WithFirstSelectedTarget and WithAllSelectedTargets
// hand a freshly made tool its target(s) and the state's world, in that order, and pass a null tool
// or a state without a target manager through untouched, so a builder's BuildTool stays one line.

#include "ToolContextInterfaces.h"
#include "ToolTargetManager.h"
#include "ToolTargets/ToolTarget.h"

namespace UE::ToolBuilderUtil
{

/** A component-backed target whose mesh and materials can be read and whose mesh can be committed. */
const FToolTargetTypeRequirements& MeshEditingRequirements();

/** Exactly one selected object meets the requirements. */
bool CanBuildSingleTarget(const FToolBuilderState& SceneState, const FToolTargetTypeRequirements& Requirements);

/** At least MinimumTargets selected objects meet the requirements. */
bool CanBuildMultipleTargets(const FToolBuilderState& SceneState, const FToolTargetTypeRequirements& Requirements,
                             int32 MinimumTargets);

/** Whether the tool keeps a world it was already given when the builder hands over the state's. */
enum class EWorldHandOver
{
    Always,
    OnlyWhenUnset
};

namespace Private
{
template <typename ToolType>
void HandOverWorld(ToolType* Tool, const FToolBuilderState& SceneState, EWorldHandOver World)
{
    if (World == EWorldHandOver::Always || !Tool->GetWorld())
        Tool->SetWorld(SceneState.World);
}
} // namespace Private

/** The tool with the first selected object that meets the requirements as its target, and the world. */
template <typename ToolType>
ToolType* WithFirstSelectedTarget(ToolType* Tool, const FToolBuilderState& SceneState,
                                  const FToolTargetTypeRequirements& Requirements,
                                  EWorldHandOver World = EWorldHandOver::Always)
{
    if (!Tool || !SceneState.TargetManager)
        return Tool;
    Tool->SetTarget(SceneState.TargetManager->BuildFirstSelectedTargetable(SceneState, Requirements));
    Private::HandOverWorld(Tool, SceneState, World);
    return Tool;
}

/** The tool with every selected object that meets the requirements as its targets, in selection order. */
template <typename ToolType>
ToolType* WithAllSelectedTargets(ToolType* Tool, const FToolBuilderState& SceneState,
                                 const FToolTargetTypeRequirements& Requirements,
                                 EWorldHandOver World = EWorldHandOver::Always)
{
    if (!Tool || !SceneState.TargetManager)
        return Tool;
    Tool->SetTargets(SceneState.TargetManager->BuildAllSelectedTargetable(SceneState, Requirements));
    Private::HandOverWorld(Tool, SceneState, World);
    return Tool;
}

} // namespace UE::ToolBuilderUtil
