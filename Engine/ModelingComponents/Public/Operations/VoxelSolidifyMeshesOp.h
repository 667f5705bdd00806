#pragma once

// FVoxelSolidifyMeshesOp: one background "make solid" of several meshes, joined in world space and
// solidified as one; the result is expressed relative to ResultFrame. When no solid comes out the
// result is Failure and Status says why.

#include "ModelingOperators.h"
#include "Operations/Solidify/VolumetricSolidify.h"

#include <memory>
#include <vector>

class FVoxelSolidifyMeshesOp : public FDynamicMeshOperator
{
public:
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> Meshes;
    std::vector<UE::Geometry::FTransformSRT3d> Transforms;
    UE::Geometry::FTransformSRT3d ResultFrame;
    UE::Geometry::FVolumetricSolidifyOptions Options;

    /** How the last computation ended. */
    UE::Geometry::EVolumetricSolidifyStatus Status = UE::Geometry::EVolumetricSolidifyStatus::Ok;

    void CalculateResult(FProgressCancel* Progress) override;
};
