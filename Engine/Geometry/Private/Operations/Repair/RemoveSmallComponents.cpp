// RemoveSmallComponents: part sizes in parallel, then the removal on a copy.
#include "Operations/Repair/RemoveSmallComponents.h"

#include "Async/ParallelFor.h"
#include "RepairPredicates.h"
#include "Selections/MeshConnectedComponents.h"

namespace UE::Geometry
{
// Deletes the connected parts of a mesh that fall below a volume, area or triangle-count limit.
// Each part is measured from its triangles and flagged, the flags are then adjusted to spare the
// largest part, and flagged parts are deleted from a copy that replaces the input at the end.
// Invalid options, non-finite vertices and cancellation therefore leave the caller's mesh
// untouched.
FMeshRepairResult RemoveSmallComponents(FDynamicMesh3& Mesh, const FRemoveSmallComponentsOptions& Options, FProgressCancel* Progress)
{
    if (!(Options.MinVolume >= 0) || !(Options.MinArea >= 0) || Options.MinTriangleCount < 0 || !std::isfinite(Options.MinVolume) || !std::isfinite(Options.MinArea))
        return FMeshRepairResult::Failure(EMeshRepairStatus::InvalidInput, "a size limit is out of range");
    if (!Repair::HasFiniteVertices(Mesh)) return FMeshRepairResult::Failure(EMeshRepairStatus::InvalidInput, "the mesh has a vertex with a non-finite coordinate");
    FMeshConnectedComponents Components(&Mesh);
    Components.FindConnectedTriangles();
    const int32_t Num = Components.Num();
    const int32_t Largest = Components.GetLargestIndexByCount();
    std::vector<uint8_t> Remove(static_cast<size_t>(Num), 0);
    // Each iteration writes only its own byte of Remove, so the parts need no lock.
    ParallelFor("SmallParts", Num, 1, [&](int32_t C) {
        const std::vector<int32_t>& Tris = Components[C].Indices;
        double Volume = 0, Area = 0;
        for (int32_t Tid : Tris)
        {
            Volume += Repair::TriangleSignedVolume(Mesh, Tid);
            Area += Mesh.GetTriArea(Tid);
        }
        // A limit of 0 is off, and a part exactly at a limit stays. A cube of edge 0.1 has volume
        // 0.001, so MinVolume 0.01 flags it.
        Remove[size_t(C)] = (Options.MinVolume > 0 && std::abs(Volume) < Options.MinVolume) || (Options.MinArea > 0 && Area < Options.MinArea) ||
                            (Options.MinTriangleCount > 0 && int32_t(Tris.size()) < Options.MinTriangleCount);
    });
    if (Options.bKeepLargest && Largest >= 0) Remove[size_t(Largest)] = 0;
    if (Repair::IsCancelled(Progress)) return FMeshRepairResult::Failure(EMeshRepairStatus::Cancelled, "cancelled");
    FMeshRepairResult Result;
    FDynamicMesh3 Work(Mesh);
    for (int32_t C = 0; C < Num; ++C)
    {
        if (!Remove[size_t(C)]) continue;
        ++Result.ChangedCount;
        for (int32_t Tid : Components[C].Indices) Work.RemoveTriangle(Tid, true, false);
    }
    // Returning before the compaction keeps the caller's element IDs when nothing was removed.
    if (Result.ChangedCount == 0) return Result;
    Work.CompactInPlace();
    Mesh = std::move(Work);
    return Result;
}
} // namespace UE::Geometry
