#pragma once

// FMeshReplacementChange: an undoable swap of a whole mesh, holding the mesh before and after as
// shared, immutable copies. Recorded on the object that owns the mesh: an object implementing
// IMeshReplacementCommandChangeTarget, or a UDynamicMeshComponent, whose mesh is replaced.

#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolChange.h"

#include <memory>

class FMeshReplacementChange;

class IMeshReplacementCommandChangeTarget
{
public:
    virtual ~IMeshReplacementCommandChangeTarget() = default;
    /** Shows the change's after mesh, or its before mesh when bRevert. */
    virtual void ApplyChange(const FMeshReplacementChange* Change, bool bRevert) = 0;
};

class FMeshReplacementChange : public FToolCommandChange
{
public:
    FMeshReplacementChange() = default;
    FMeshReplacementChange(std::shared_ptr<const UE::Geometry::FDynamicMesh3> Before,
                           std::shared_ptr<const UE::Geometry::FDynamicMesh3> After);

    /** The mesh to show after applying (bRevert false) or reverting the change; may be null. */
    const std::shared_ptr<const UE::Geometry::FDynamicMesh3>& GetMesh(bool bRevert) const { return bRevert ? Before : After; }

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FMeshReplacementChange"; }

private:
    void ApplyTo(UObject* Object, bool bRevert) const;

    std::shared_ptr<const UE::Geometry::FDynamicMesh3> Before;
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> After;
};
