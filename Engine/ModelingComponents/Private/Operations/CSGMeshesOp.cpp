// The multi-mesh boolean: the inputs brought into the result's space once per tool (a mesh already
// there is read in place) and folded one by one into the first.

#include "Operations/CSGMeshesOp.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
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
// Moves every material id by Offset; a mesh without ids (all material 0) gets Offset everywhere.
void OffsetMaterialIDs(FDynamicMesh3& Mesh, int32 Offset)
{
    Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    const bool bHadIDs = Attributes.HasMaterialID();
    Attributes.EnableMaterialID();
    UE::Geometry::FDynamicMeshMaterialAttribute& IDs = *Attributes.GetMaterialID();
    for (int32 Tid : Mesh.TriangleIndicesItr())
        IDs.SetValue(Tid, (bHadIDs ? IDs.GetValue(Tid) : 0) + Offset);
}
} // namespace

void FCSGMeshesOp::PlaceInputs()
{
    // A mesh already in the result's space, whose material ids stay, is shared as it is, without a copy.
    for (size_t Index = 0; Index < Meshes.size(); ++Index)
    {
        const int32 Offset = Index < MaterialOffsets.size() ? MaterialOffsets[Index] : 0;
        const bool bMove = !SameTransform(Transforms[Index], ResultFrame);
        if (!bMove && Offset == 0)
        {
            PlacedInputs->Meshes.push_back(Meshes[Index]);
            continue;
        }
        auto Placed = std::make_shared<FDynamicMesh3>(*Meshes[Index]);
        if (bMove)
        {
            UE::Geometry::MeshTransforms::ApplyTransform(*Placed, Transforms[Index], true);
            UE::Geometry::MeshTransforms::ApplyTransformInverse(*Placed, ResultFrame, true);
        }
        if (Offset != 0)
            OffsetMaterialIDs(*Placed, Offset);
        PlacedInputs->Meshes.push_back(std::move(Placed));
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
        Boolean.Options.bCollapseSeamVertices = bCollapseEdges;
        Boolean.Options.bWriteBrokenResult = true;
        Boolean.Progress = Progress;
        const UE::Geometry::FMeshBooleanResult Result = Boolean.Compute();
        if (Result.Status == UE::Geometry::EMeshBooleanStatus::Cancelled || (Progress && Progress->Cancelled()))
        {
            SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
            return;
        }
        const bool bBroken = Result.Status == UE::Geometry::EMeshBooleanStatus::Broken;
        if (!Result.Succeeded() && !bBroken)
        {
            SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
            return;
        }
        // A broken step breaks the whole fold; later steps still run so that the result shows it.
        if (bBroken || Result.Status == UE::Geometry::EMeshBooleanStatus::SucceededWithHoles)
        {
            bOpen = true;
            if (Message.empty())
                Message = Result.Message;
        }
        OpenSeamEdges = Result.SeamBoundaryEdges;
    }
    *ResultMesh = std::move(Accumulated);
    SetResultInfo(FGeometryResult(bOpen ? EGeometryResultType::PartialResult : EGeometryResultType::Success));
}
