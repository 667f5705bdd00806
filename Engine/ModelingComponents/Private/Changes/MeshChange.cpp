/*
 * Undoes and redoes an edit by copying in a whole stored mesh; Apply and Revert differ only in the
 * direction they pass to the target.
 */
#include "Changes/MeshChange.h"

FMeshChange::FMeshChange(std::shared_ptr<const UE::Geometry::FDynamicMesh3> InBefore,
                         std::shared_ptr<const UE::Geometry::FDynamicMesh3> InAfter)
    : Before(std::move(InBefore)), After(std::move(InAfter))
{
}

void FMeshChange::ApplyChangeToMesh(UE::Geometry::FDynamicMesh3& Mesh, bool bRevert) const
{
    // A side stored as null leaves the mesh as it is.
    if (const auto& State = bRevert ? Before : After)
    {
        Mesh = *State;
    }
}

void FMeshChange::Apply(UObject* Object)
{
    if (auto* Target = dynamic_cast<IMeshCommandChangeTarget*>(Object))
    {
        Target->ApplyChange(this, false);
    }
}

void FMeshChange::Revert(UObject* Object)
{
    if (auto* Target = dynamic_cast<IMeshCommandChangeTarget*>(Object))
    {
        Target->ApplyChange(this, true);
    }
}
