// WeldCoincidentEdges: the edge merger run on a copy, swapped in when it finished.
#include "Operations/Repair/WeldCoincidentEdges.h"

#include "Operations/MergeCoincidentMeshEdges.h"
#include "RepairPredicates.h"

namespace UE::Geometry
{
// Joins open edges that lie on each other within a tolerance, and reports how many pairs were
// merged. The options are checked and handed to the merger, which works on a copy, so a failure or
// cancellation leaves the input as it was.
FMeshRepairResult WeldCoincidentEdges(FDynamicMesh3& Mesh, const FWeldCoincidentEdgesOptions& Options, FProgressCancel* Progress)
{
    if (!(Options.Tolerance > 0) || !std::isfinite(Options.Tolerance)) return FMeshRepairResult::Failure(EMeshRepairStatus::InvalidInput, "the weld tolerance is out of range");
    if (!Repair::HasFiniteVertices(Mesh)) return FMeshRepairResult::Failure(EMeshRepairStatus::InvalidInput, "the mesh has a vertex with a non-finite coordinate");
    if (Repair::IsCancelled(Progress)) return FMeshRepairResult::Failure(EMeshRepairStatus::Cancelled, "cancelled");
    FDynamicMesh3 Work(Mesh);
    FMergeCoincidentMeshEdges Merge(&Work);
    Merge.MergeVertexTolerance = Options.Tolerance;
    Merge.OnlyUniquePairs = Options.bOnlyUniquePairs;
    Merge.bWeldAttrsOnMergedEdges = Options.bWeldAttributes;
    Merge.Apply();
    // Cancellation is polled only before and after the merge; a request made during Apply takes
    // effect here, and the copy is dropped.
    if (Repair::IsCancelled(Progress)) return FMeshRepairResult::Failure(EMeshRepairStatus::Cancelled, "cancelled");
    FMeshRepairResult Result;
    Result.ChangedCount = Merge.MergedEdgesCount;
    if (Result.ChangedCount > 0) Mesh = std::move(Work);
    return Result;
}
} // namespace UE::Geometry
