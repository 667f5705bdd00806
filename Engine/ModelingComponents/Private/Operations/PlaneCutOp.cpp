/*
 * Cuts a mesh by a plane, optionally fills the opening and thins out the vertices along the cut.
 * CutMesh does this for one side; CalculateResult runs it on a copy of the input and, when both
 * halves are wanted, again on a second copy with the normal reversed, then shifts that half and
 * appends it. A failed cut ends the operation, while a failed fill still delivers the mesh as a
 * partial result.
 */
#include "Operations/PlaneCutOp.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "MeshTransforms.h"
#include "Operations/CollapseSeamVertices.h"
#include "Operations/MeshPlaneCut.h"

#include <cmath>

using UE::Geometry::FDynamicMesh3;

namespace
{
// The border vertices in the plane are the candidates; they go only where the border runs straight
// between flat faces, so the cut's shape stays.
void SimplifyCutBorder(FDynamicMesh3& Mesh, const UE::Geometry::FMeshPlaneCut& Cut, const FVector3d& Origin, const FVector3d& Normal)
{
    // Wider than the cut's own tolerance, so that vertices the cut placed with rounding error
    // still count as lying in the plane.
    const double OnPlane = Cut.EffectiveTolerance() * 10.0;
    const FVector3d Unit = Normal / Normal.Size();
    // Indexed by vertex id, hence sized by the highest id and not the vertex count; unused ids
    // stay 0.
    std::vector<uint8_t> bCandidate(size_t(Mesh.MaxVertexID()), 0);
    for (int32 Vertex : Mesh.VertexIndicesItr())
        bCandidate[size_t(Vertex)] = std::abs((Mesh.GetVertex(Vertex) - Origin).Dot(Unit)) <= OnPlane;
    UE::Geometry::CollapseSeamVertices(Mesh, bCandidate);
}
} // namespace

bool FPlaneCutOp::CutMesh(FDynamicMesh3& Mesh, const FVector3d& Origin, const FVector3d& Normal, bool bFillHoles,
                          bool bFillSpans, bool bSimplify, const std::function<bool()>& CancelF, bool* OutFillFailed)
{
    UE::Geometry::FMeshPlaneCut Cut(&Mesh, Origin, Normal);
    Cut.CancelF = CancelF;
    Cut.bFillSpans = bFillSpans;
    Cut.bFillLoops = bFillHoles;
    if (!Cut.Cut())
        return false;
    // When no filling was asked for, this counts as filled and HoleFill is not called.
    const bool bFilled = !(bFillHoles || bFillSpans) || Cut.HoleFill();
    if (OutFillFailed)
        *OutFillFailed = !bFilled;
    // A cancel at this point skips the simplification but still returns true; CalculateResult asks
    // again at its end.
    if (bSimplify && !(CancelF && CancelF()))
        SimplifyCutBorder(Mesh, Cut, Origin, Normal);
    return true;
}

void FPlaneCutOp::CalculateResult(FProgressCancel* Progress)
{
    const auto CancelF = [Progress]() { return Progress && Progress->Cancelled(); };
    if (!OriginalMesh || LocalPlaneNormal.SizeSquared() == 0.0)
    {
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        return;
    }
    *ResultMesh = *OriginalMesh;
    FDynamicMesh3 OtherHalf;
    if (bKeepBothHalves)
        OtherHalf = *OriginalMesh;
    bool bFillFailed = false, bOtherFillFailed = false;
    if (!CutMesh(*ResultMesh, LocalPlaneOrigin, LocalPlaneNormal, bFillCutHole, bFillSpans, bSimplifyAlongCut, CancelF, &bFillFailed))
    {
        SetResultInfo(FGeometryResult(CancelF() ? EGeometryResultType::Cancelled : EGeometryResultType::Failure));
        return;
    }
    if (bKeepBothHalves)
    {
        if (!CutMesh(OtherHalf, LocalPlaneOrigin, -LocalPlaneNormal, bFillCutHole, bFillSpans, bSimplifyAlongCut, CancelF, &bOtherFillFailed))
        {
            SetResultInfo(FGeometryResult(CancelF() ? EGeometryResultType::Cancelled : EGeometryResultType::Failure));
            return;
        }
        // The plane normal need not have unit length: with (0,0,2) and a spacing of 5 the half
        // moves by 5, not 10.
        UE::Geometry::MeshTransforms::Translate(OtherHalf, LocalPlaneNormal.GetSafeNormal() * SpacingBetweenHalves);
        UE::Geometry::FMeshIndexMappings Mappings;
        UE::Geometry::FDynamicMeshEditor(ResultMesh.get()).AppendMesh(&OtherHalf, Mappings);
    }
    if (CancelF())
        SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
    else
        SetResultInfo(FGeometryResult(bFillFailed || bOtherFillFailed ? EGeometryResultType::PartialResult : EGeometryResultType::Success));
}
