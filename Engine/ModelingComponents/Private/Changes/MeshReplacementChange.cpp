/*
 * An undoable swap of a whole mesh, holding shared read-only snapshots of the state before and
 * after. Apply and Revert both run through ApplyTo and differ only in the direction flag they
 * pass.
 */
#include "Changes/MeshReplacementChange.h"

#include "Components/DynamicMeshComponent.h"

FMeshReplacementChange::FMeshReplacementChange(std::shared_ptr<const UE::Geometry::FDynamicMesh3> InBefore,
                                               std::shared_ptr<const UE::Geometry::FDynamicMesh3> InAfter)
    : Before(std::move(InBefore)), After(std::move(InAfter))
{
}

void FMeshReplacementChange::Apply(UObject* Object)
{
    ApplyTo(Object, false);
}

void FMeshReplacementChange::Revert(UObject* Object)
{
    ApplyTo(Object, true);
}

void FMeshReplacementChange::ApplyTo(UObject* Object, bool bRevert) const
{
    // The interface is tried first: a target that implements it receives the change itself, and
    // the component path below is not taken.
    if (auto* Target = dynamic_cast<IMeshReplacementCommandChangeTarget*>(Object))
    {
        Target->ApplyChange(this, bRevert);
        return;
    }
    // A component's mesh object announces the replacement, so whoever mirrors the mesh follows.
    UDynamicMeshComponent* Component = Cast<UDynamicMeshComponent>(Object);
    const std::shared_ptr<const UE::Geometry::FDynamicMesh3>& Mesh = GetMesh(bRevert);
    // An object of another class, a null object or a missing snapshot leaves everything as it was.
    if (Component && Mesh)
    {
        Component->SetMesh(*Mesh);
    }
}
