#pragma once

// FMeshChange: an undoable edit of a mesh that its owner applies itself (IMeshCommandChangeTarget).
// The change keeps the mesh before and after the edit and puts one or the other into the owner's mesh.

#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolChange.h"

#include <memory>

class FMeshChange;

class IMeshCommandChangeTarget
{
public:
    virtual ~IMeshCommandChangeTarget() = default;
    /** Runs the change on the target's mesh (backwards when bRevert). */
    virtual void ApplyChange(const FMeshChange* Change, bool bRevert) = 0;
};

class FMeshChange : public FToolCommandChange
{
public:
    FMeshChange() = default;
    FMeshChange(std::shared_ptr<const UE::Geometry::FDynamicMesh3> Before,
                std::shared_ptr<const UE::Geometry::FDynamicMesh3> After);

    /** Makes Mesh the state after the change (or before it when bRevert); nothing for a missing state. */
    void ApplyChangeToMesh(UE::Geometry::FDynamicMesh3& Mesh, bool bRevert) const;

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FMeshChange"; }

private:
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> Before;
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> After;
};
