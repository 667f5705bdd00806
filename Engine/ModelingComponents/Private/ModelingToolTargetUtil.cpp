/*
 * Gives tools one way to read from and write to a target without knowing its class. Each function
 * casts the target to the interface it needs and, if that is not implemented, returns a neutral
 * value: an empty mesh, the identity transform, an empty material set or false.
 */
#include "ModelingToolTargetUtil.h"

#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "ToolTargets/PrimitiveComponentToolTarget.h"

namespace UE::ToolTarget
{
UE::Geometry::FDynamicMesh3 GetDynamicMeshCopy(UToolTarget* Target)
{
    auto* Provider = Cast<IDynamicMeshProvider>(Target);
    return Provider ? Provider->GetDynamicMesh() : UE::Geometry::FDynamicMesh3();
}

FTransform GetLocalToWorldTransform(UToolTarget* Target)
{
    auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target);
    return Backed ? Backed->GetWorldTransform() : FTransform::Identity;
}

FComponentMaterialSet GetMaterialSet(UToolTarget* Target, bool bPreferAssetMaterials)
{
    FComponentMaterialSet Materials;
    if (auto* Provider = Cast<IMaterialProvider>(Target))
        Provider->GetMaterialSet(Materials, bPreferAssetMaterials);
    return Materials;
}

// False means the target has no component behind it and nothing was changed.
bool SetSourceObjectVisible(UToolTarget* Target, bool bVisible)
{
    auto* Backed = Cast<IPrimitiveComponentBackedTarget>(Target);
    if (!Backed)
        return false;
    Backed->SetOwnerVisibility(bVisible);
    return true;
}

bool CommitDynamicMeshUpdate(UToolTarget* Target, const UE::Geometry::FDynamicMesh3& NewMesh, bool bTopologyChanged)
{
    auto* Committer = Cast<IDynamicMeshCommitter>(Target);
    if (!Committer)
        return false;
    IDynamicMeshCommitter::FDynamicMeshCommitInfo Info(true);
    // Assigned after construction, so the caller's value overrides whatever the constructor chose.
    Info.bTopologyChanged = bTopologyChanged;
    Committer->CommitDynamicMesh(NewMesh, Info);
    // True says that a committer was found and called, not that the commit changed anything.
    return true;
}
} // namespace UE::ToolTarget
