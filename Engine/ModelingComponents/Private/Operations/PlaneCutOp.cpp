#include "Operations/PlaneCutOp.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "MeshTransforms.h"
#include "Operations/MeshPlaneCut.h"

using UE::Geometry::FDynamicMesh3;

bool FPlaneCutOp::CutMesh(FDynamicMesh3& Mesh, const FVector3d& Origin, const FVector3d& Normal, bool bFillHoles,
                          bool bFillSpans, const std::function<bool()>& CancelF, bool* OutFillFailed)
{
    UE::Geometry::FMeshPlaneCut Cut(&Mesh, Origin, Normal);
    Cut.CancelF = CancelF;
    Cut.bFillSpans = bFillSpans;
    if (!Cut.Cut())
        return false;
    const bool bFilled = !bFillHoles || Cut.HoleFill();
    if (OutFillFailed)
        *OutFillFailed = !bFilled;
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
    if (!CutMesh(*ResultMesh, LocalPlaneOrigin, LocalPlaneNormal, bFillCutHole, bFillSpans, CancelF, &bFillFailed))
    {
        SetResultInfo(FGeometryResult(CancelF() ? EGeometryResultType::Cancelled : EGeometryResultType::Failure));
        return;
    }
    if (bKeepBothHalves)
    {
        if (!CutMesh(OtherHalf, LocalPlaneOrigin, -LocalPlaneNormal, bFillCutHole, bFillSpans, CancelF, &bOtherFillFailed))
        {
            SetResultInfo(FGeometryResult(CancelF() ? EGeometryResultType::Cancelled : EGeometryResultType::Failure));
            return;
        }
        UE::Geometry::MeshTransforms::Translate(OtherHalf, LocalPlaneNormal.GetSafeNormal() * SpacingBetweenHalves);
        UE::Geometry::FMeshIndexMappings Mappings;
        UE::Geometry::FDynamicMeshEditor(ResultMesh.get()).AppendMesh(&OtherHalf, Mappings);
    }
    if (CancelF())
        SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
    else
        SetResultInfo(FGeometryResult(bFillFailed || bOtherFillFailed ? EGeometryResultType::PartialResult : EGeometryResultType::Success));
}
