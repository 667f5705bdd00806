// CloseHoles: boundary loops chosen by size, handed to the hole filler (which works on a copy itself).
#include "Operations/Repair/CloseHoles.h"

#include "MeshBoundaryLoops.h"
#include "RepairPredicates.h"

namespace UE::Geometry
{
namespace
{
// Adds up straight edge lengths in the mesh's own units, so a unit square hole measures 4.
// CloseHoles calls it only when a perimeter limit is set.
double LoopPerimeter(const FDynamicMesh3& Mesh, const FEdgeLoop& Loop)
{
    double Length = 0;
    for (int32_t Eid : Loop.Edges)
    {
        const FIndex2i V = Mesh.GetEdgeV(Eid);
        Length += (Mesh.GetVertex(V.A) - Mesh.GetVertex(V.B)).Length();
    }
    return Length;
}
} // namespace

FCloseHolesResult CloseHoles(FDynamicMesh3& Mesh, const FCloseHolesOptions& Options, FProgressCancel* Progress)
{
    FCloseHolesResult Result;
    // Starts again from an empty result, so a skipped-hole count gathered before the failure is
    // not reported with it.
    const auto Fail = [&](EMeshRepairStatus Status, const char* Message) {
        Result = FCloseHolesResult();
        Result.Status = Status;
        Result.Message = Message;
        return Result;
    };
    // The negated comparison also rejects NaN, since every comparison with NaN is false. Zero
    // passes and switches that limit off.
    if (Options.MaxHoleEdges < 0 || !(Options.MaxHolePerimeter >= 0) || !std::isfinite(Options.MaxHolePerimeter))
        return Fail(EMeshRepairStatus::InvalidInput, "a hole size limit is out of range");
    if (!Repair::HasFiniteVertices(Mesh)) return Fail(EMeshRepairStatus::InvalidInput, "the mesh has a vertex with a non-finite coordinate");
    const FMeshBoundaryLoops Boundary(&Mesh);
    std::vector<FEdgeLoop> Chosen;
    for (const FEdgeLoop& Loop : Boundary.Loops)
    {
        // A loop is skipped when it exceeds either active limit, while one exactly at the limit is
        // still filled: with MaxHoleEdges 8, a loop of 8 edges is chosen and one of 9 is skipped.
        const bool bTooMany = Options.MaxHoleEdges > 0 && Loop.GetEdgeCount() > Options.MaxHoleEdges;
        const bool bTooLong = Options.MaxHolePerimeter > 0 && LoopPerimeter(Mesh, Loop) > Options.MaxHolePerimeter;
        if (bTooMany || bTooLong)
        {
            ++Result.SkippedHoles;
            continue;
        }
        Chosen.push_back(Loop);
    }
    // Having nothing to fill is not a failure, and SkippedHoles still tells the caller what was
    // passed over.
    if (Chosen.empty()) return Result;
    if (Repair::IsCancelled(Progress)) return Fail(EMeshRepairStatus::Cancelled, "cancelled");
    FMeshHoleFill Filler(&Mesh);
    Filler.Options.FillType = Options.FillType;
    Filler.Progress = Progress;
    const FMeshHoleFillResult Filled = Filler.Fill(Chosen);
    if (Filled.Status == EHoleFillStatus::Cancelled) return Fail(EMeshRepairStatus::Cancelled, "cancelled");
    if (Filled.Status == EHoleFillStatus::InvalidInput) return Fail(EMeshRepairStatus::InvalidInput, "the hole filler refused the mesh");
    // Partial filling does not set a failure status; callers must look at FailedHoles to notice
    // the holes left open.
    Result.ChangedCount = Filled.FilledCount;
    Result.FailedHoles = Filled.FailedCount;
    if (Result.FailedHoles > 0) Result.Message = "some holes could not be filled and stay open";
    return Result;
}
} // namespace UE::Geometry
