// The multi-mesh boolean: the inputs brought into the result's space once per tool (a mesh already
// there is read in place) and folded one by one into the first.

#include "Operations/CSGMeshesOp.h"

#include "MeshTransforms.h"

using UE::Geometry::EMeshBooleanOperation;
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FTransformSRT3d;

namespace
{
bool SameTransform(const FTransformSRT3d& A, const FTransformSRT3d& B)
{
    const FQuat& QA = A.GetRotation();
    const FQuat& QB = B.GetRotation();
    return QA.X == QB.X && QA.Y == QB.Y && QA.Z == QB.Z && QA.W == QB.W && A.GetTranslation() == B.GetTranslation() &&
           A.GetScale() == B.GetScale();
}
} // namespace

void FCSGMeshesOp::PlaceInputs()
{
    // A mesh already in the result's space is shared as it is, without a copy.
    for (size_t Index = 0; Index < Meshes.size(); ++Index)
    {
        if (SameTransform(Transforms[Index], ResultFrame))
        {
            PlacedInputs->Meshes.push_back(Meshes[Index]);
            continue;
        }
        auto Moved = std::make_shared<FDynamicMesh3>(*Meshes[Index]);
        UE::Geometry::MeshTransforms::ApplyTransform(*Moved, Transforms[Index], true);
        UE::Geometry::MeshTransforms::ApplyTransformInverse(*Moved, ResultFrame, true);
        PlacedInputs->Meshes.push_back(std::move(Moved));
    }
}

void FCSGMeshesOp::CalculateResult(FProgressCancel* Progress)
{
    SetResultTransform(ResultFrame);
    if (Meshes.size() < 2 || Transforms.size() != Meshes.size())
    {
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        return;
    }
    if (!PlacedInputs)
        PlacedInputs = std::make_shared<FCSGPlacedInputs>();
    std::call_once(PlacedInputs->Once, [this]() { PlaceInputs(); });
    const std::vector<std::shared_ptr<const FDynamicMesh3>>& Placed = PlacedInputs->Meshes;

    // The others minus the first is the union of the others with the first taken away from it.
    const bool bOthersMinusFirst = Operation == EMeshBooleanOperation::DifferenceBA;
    std::vector<size_t> Order;
    for (size_t Index = bOthersMinusFirst ? 1 : 0; Index < Meshes.size(); ++Index)
        Order.push_back(Index);
    if (bOthersMinusFirst)
        Order.push_back(0);
    FDynamicMesh3 Accumulated;
    bool bOpen = false;
    for (size_t Step = 1; Step < Order.size(); ++Step)
    {
        EMeshBooleanOperation StepOperation = Operation;
        if (bOthersMinusFirst)
            StepOperation = Step + 1 == Order.size() ? EMeshBooleanOperation::Difference : EMeshBooleanOperation::Union;
        const FDynamicMesh3* First = Step == 1 ? Placed[Order[0]].get() : &Accumulated;
        UE::Geometry::FMeshBoolean Boolean(First, Placed[Order[Step]].get(), &Accumulated, StepOperation);
        Boolean.Options.bTryFixHoles = bTryFixHoles;
        Boolean.Progress = Progress;
        const UE::Geometry::FMeshBooleanResult Result = Boolean.Compute();
        if (Result.Status == UE::Geometry::EMeshBooleanStatus::Cancelled || (Progress && Progress->Cancelled()))
        {
            SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
            return;
        }
        if (!Result.Succeeded())
        {
            SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
            return;
        }
        bOpen = Result.Status == UE::Geometry::EMeshBooleanStatus::SucceededWithHoles;
        OpenSeamEdges = Result.SeamBoundaryEdges;
    }
    *ResultMesh = std::move(Accumulated);
    SetResultInfo(FGeometryResult(bOpen ? EGeometryResultType::PartialResult : EGeometryResultType::Success));
}
