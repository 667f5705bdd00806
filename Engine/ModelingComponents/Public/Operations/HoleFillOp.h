#pragma once

// FHoleFillOp: one background fill of chosen boundary loops of a mesh. The loops are given by their
// vertex rings on the input mesh; the result is a copy with those holes closed, and the fill's own
// record says which loops were filled and which triangles it added.

#include "ModelingOperators.h"
#include "Operations/HoleFill/MeshHoleFill.h"

#include <memory>
#include <vector>

class FHoleFillOp : public FDynamicMeshOperator
{
public:
    /** Shared and never changed by the operator. */
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> OriginalMesh;
    /** The vertex rings of the loops to fill, as found on OriginalMesh. */
    std::vector<std::vector<int32_t>> LoopVertices;
    UE::Geometry::FMeshHoleFillOptions Options;

    /** The fill's record; its NewTriangles are the IDs of the added triangles in the result mesh. */
    UE::Geometry::FMeshHoleFillResult FillResult;

    void CalculateResult(FProgressCancel* Progress) override;
};
