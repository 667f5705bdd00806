// The hole fill operator: the loops rebuilt on a copy of the input and handed to the hole filler.

#include "Operations/HoleFillOp.h"

void FHoleFillOp::CalculateResult(FProgressCancel* Progress)
{
    if (!OriginalMesh)
    {
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        return;
    }
    *ResultMesh = *OriginalMesh;
    std::vector<UE::Geometry::FEdgeLoop> Loops;
    Loops.reserve(LoopVertices.size());
    for (const std::vector<int32_t>& Ring : LoopVertices)
    {
        UE::Geometry::FEdgeLoop Loop;
        // A ring that is no longer joined up is still handed on, so the filler reports it as failed.
        Loop.InitializeFromVertices(ResultMesh.get(), Ring);
        Loop.Mesh = ResultMesh.get();
        Loops.push_back(std::move(Loop));
    }
    UE::Geometry::FMeshHoleFill Filler(ResultMesh.get());
    Filler.Options = Options;
    Filler.Progress = Progress;
    FillResult = Filler.Fill(Loops);
    switch (FillResult.Status)
    {
    case UE::Geometry::EHoleFillStatus::Cancelled:
        SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
        break;
    case UE::Geometry::EHoleFillStatus::InvalidInput:
        *ResultMesh = *OriginalMesh;
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        break;
    case UE::Geometry::EHoleFillStatus::SomeLoopsFailed:
        SetResultInfo(FGeometryResult(EGeometryResultType::PartialResult));
        break;
    case UE::Geometry::EHoleFillStatus::Ok:
        SetResultInfo(FGeometryResult(EGeometryResultType::Success));
        break;
    }
}
