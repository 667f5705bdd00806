#pragma once

// FZVMeshGeneratorOp: base of the background computations that produce one engine dynamic mesh.
// Subclasses supply GenerateMesh; CalculateResult runs it into the operator's result mesh.

#include "ModelingOperators.h"

class FZVMeshGeneratorOp : public FDynamicMeshOperator
{
public:
    ~FZVMeshGeneratorOp() override = default;

    void SetResultTransform(const UE::Geometry::FTransformSRT3d& Transform) override { FDynamicMeshOperator::SetResultTransform(Transform); }
    void SetResultInfo(const FGeometryResult& Info) override { FDynamicMeshOperator::SetResultInfo(Info); }

    /** Replaces the result mesh with an empty one and fills it with GenerateMesh; the result info tells
        Success, Failure, or Cancelled when Progress (may be null) asked to stop (the mesh then stays empty). */
    void CalculateResult(FProgressCancel* Progress) override;

    /** Builds the mesh into TargetMesh; false when it could not (TargetMesh is then left as it was).
        Progress may be null. May run on a worker thread. */
    virtual bool GenerateMesh(UE::Geometry::FDynamicMesh3& TargetMesh, FProgressCancel* Progress) = 0;
};
