// The shared target type of the mesh-editing tools and the selection counts their builders ask for.

#include "BaseTools/ToolBuilderUtil.h"

#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"

namespace UE::ToolBuilderUtil
{

const FToolTargetTypeRequirements& MeshEditingRequirements()
{
    // Built on the first call and then shared, so the returned reference stays good for the rest
    // of the program.
    static const FToolTargetTypeRequirements Requirements{
        UPrimitiveComponentBackedTarget::StaticClass(), UDynamicMeshProvider::StaticClass(),
        UDynamicMeshCommitter::StaticClass(), UMaterialProvider::StaticClass()};
    return Requirements;
}

bool CanBuildSingleTarget(const FToolBuilderState& SceneState, const FToolTargetTypeRequirements& Requirements)
{
    // Two usable targets fail just as none does. Without a target manager the answer is false,
    // before anything is counted.
    return SceneState.TargetManager && SceneState.TargetManager->CountSelectedAndTargetable(SceneState, Requirements) == 1;
}

bool CanBuildMultipleTargets(const FToolBuilderState& SceneState, const FToolTargetTypeRequirements& Requirements,
                             int32 MinimumTargets)
{
    // A lower bound only: with MinimumTargets at 2, a selection of 2 or 5 passes and 1 does not.
    return SceneState.TargetManager &&
           SceneState.TargetManager->CountSelectedAndTargetable(SceneState, Requirements) >= MinimumTargets;
}

} // namespace UE::ToolBuilderUtil
