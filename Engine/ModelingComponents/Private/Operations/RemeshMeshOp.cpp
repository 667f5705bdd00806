// The remesh operator: a copy of the input remeshed by the geometry library's front door.

#include "Operations/RemeshMeshOp.h"

void FRemeshMeshOp::CalculateResult(FProgressCancel* Progress)
{
    if (!OriginalMesh)
    {
        Status = UE::Geometry::ERemeshStatus::EmptyMesh;
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        return;
    }
    *ResultMesh = *OriginalMesh;
    const UE::Geometry::FRemeshResult Result = UE::Geometry::RemeshMesh(*ResultMesh, Options, Progress);
    Status = Result.Status;
    if (Result.Status == UE::Geometry::ERemeshStatus::Cancelled)
        SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
    else
        SetResultInfo(FGeometryResult(Result.Succeeded() ? EGeometryResultType::Success : EGeometryResultType::Failure));
}
