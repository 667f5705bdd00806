#pragma once

// FCSGMeshesOp: one background boolean of several meshes. The inputs are placed in world space by
// their transforms; the first is combined with each of the others in turn, and the result is
// expressed relative to ResultFrame. The result is PartialResult when edges along the cut stay open.

#include "ModelingOperators.h"
#include "Operations/Boolean/MeshBoolean.h"

#include <memory>
#include <vector>

class FCSGMeshesOp : public FDynamicMeshOperator
{
public:
    /** At least two; shared and never changed by the operator. */
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> Meshes;
    std::vector<UE::Geometry::FTransformSRT3d> Transforms;
    UE::Geometry::FTransformSRT3d ResultFrame;
    /** Union, Difference (first minus the rest), DifferenceBA (the rest minus the first) or Intersect. */
    UE::Geometry::EMeshBooleanOperation Operation = UE::Geometry::EMeshBooleanOperation::Difference;
    bool bTryFixHoles = false;

    /** The open edges of the result along the cut, as filled by CalculateResult. */
    std::vector<int32> OpenSeamEdges;

    void CalculateResult(FProgressCancel* Progress) override;
};
