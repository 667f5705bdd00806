#pragma once

// FRemeshMeshOp: one background isotropic remesh of a mesh in its own space. The result is Failure,
// with Status saying why, when the remesh cannot run (an empty mesh, a mesh without area, options
// out of range).

#include "ModelingOperators.h"
#include "Operations/Remesh/RemeshMesh.h"

#include <memory>

class FRemeshMeshOp : public FDynamicMeshOperator
{
public:
    /** Shared and never changed by the operator. */
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> OriginalMesh;
    UE::Geometry::FRemeshOptions Options;

    UE::Geometry::ERemeshStatus Status = UE::Geometry::ERemeshStatus::Succeeded;

    void CalculateResult(FProgressCancel* Progress) override;
};
