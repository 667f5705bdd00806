// RemoveHiddenGeometry: a parallel test per triangle against the whole mesh's trees, then the
// removal on a copy. Probes sit just off the triangle's centre, on both sides, so a triangle's own
// contribution cancels (winding) or is skipped (rays leave from in front of it).
#include "Operations/Repair/RemoveHiddenGeometry.h"

#include "Async/ParallelFor.h"
#include "RepairPredicates.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <atomic>
#include <optional>
#include <numbers>

namespace UE::Geometry
{
namespace
{
// Evenly spread unit directions (a Fibonacci lattice on the sphere).
std::vector<FVector3d> SphereDirections(int32_t Count)
{
    std::vector<FVector3d> Directions;
    const double Golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int32_t I = 0; I < Count; ++I)
    {
        // Takes the middle of Count equal slices of the height, so no direction falls on a pole: a
        // Count of 4 gives 0.75, 0.25, -0.25 and -0.75. R is the circle's radius at that height,
        // with the max guarding the root against rounding below zero.
        const double Z = 1.0 - 2.0 * (double(I) + 0.5) / double(Count);
        const double R = std::sqrt(std::max(0.0, 1.0 - Z * Z));
        Directions.emplace_back(R * std::cos(Golden * I), R * std::sin(Golden * I), Z);
    }
    return Directions;
}

// Scales with the triangle, so a longest edge of 2 gives 0.002. The floor keeps the offset above
// zero even for a triangle shrunk to a point.
double ProbeOffset(const FDynamicMesh3& Mesh, int32_t Tid)
{
    int32_t Unused = 0;
    return 1e-3 * std::max(Repair::LongestEdge(Mesh, Tid, Unused), 1e-9);
}

// Both sides must lie inside. On the outer wall of a closed, outward-facing solid the front reads
// about 0 and the back about 1, so a threshold of 0.5 keeps it; a closed box within that solid
// reads about 1 and 2 and goes.
bool IsInterior(const FDynamicMesh3& Mesh, const FFastWindingTree& Winding, int32_t Tid, double Threshold)
{
    const FVector3d C = Mesh.GetTriCentroid(Tid), N = Mesh.GetTriNormal(Tid) * ProbeOffset(Mesh, Tid);
    return Winding.FastWindingNumber(C + N) > Threshold && Winding.FastWindingNumber(C - N) > Threshold;
}

// One ray that hits nothing is enough to make the triangle visible, so only hidden triangles pay
// for the full set of directions.
bool IsOccluded(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Spatial, const std::vector<FVector3d>& Directions, int32_t Tid)
{
    const FVector3d C = Mesh.GetTriCentroid(Tid), N = Mesh.GetTriNormal(Tid);
    const double Offset = ProbeOffset(Mesh, Tid);
    const IMeshSpatial::FQueryOptions Query;
    // The two normal directions first: they escape for most visible triangles.
    for (const FVector3d& D : {N, -N})
        if (!N.IsZero() && !Spatial.TestAnyHitTriangle(FRay3d(C + D * Offset, D), Query)) return false;
    for (const FVector3d& D : Directions)
    {
        // Starts the ray on the side it heads for; from the other side it would run into its own
        // triangle and count as blocked. A D | N of -0.3 gives Side -1, a start behind the
        // triangle.
        const double Side = (D | N) >= 0 ? 1.0 : -1.0;
        if (!Spatial.TestAnyHitTriangle(FRay3d(C + N * (Side * Offset) + D * Offset, D), Query)) return false;
    }
    return true;
}
} // namespace

FMeshRepairResult RemoveHiddenGeometry(FDynamicMesh3& Mesh, const FRemoveHiddenGeometryOptions& Options, FProgressCancel* Progress)
{
    if (!std::isfinite(Options.WindingThreshold) || Options.RayDirections < 1 || Options.RayDirections > 4096)
        return FMeshRepairResult::Failure(EMeshRepairStatus::InvalidInput, "an option is out of range");
    if (!Repair::HasFiniteVertices(Mesh)) return FMeshRepairResult::Failure(EMeshRepairStatus::InvalidInput, "the mesh has a vertex with a non-finite coordinate");
    if (Repair::IsCancelled(Progress)) return FMeshRepairResult::Failure(EMeshRepairStatus::Cancelled, "cancelled");
    // The trees refer to Mesh, and the winding tree to Spatial, so Mesh must stay unchanged until
    // the tests are done.
    const FDynamicMeshAABBTree3 Spatial(&Mesh);
    std::optional<FFastWindingTree> Winding;
    // Whether Winding is filled selects the test below: any mode other than Interior uses rays.
    if (Options.Mode == EHiddenGeometryMode::Interior) Winding.emplace(&Spatial);
    const std::vector<FVector3d> Directions = SphereDirections(Options.RayDirections);
    // One byte per id lets threads write neighbouring entries without a race, which packed bits
    // would not.
    std::vector<uint8_t> Hidden(size_t(Mesh.MaxTriangleID()), 0);
    std::atomic<bool> bCancelled{false};
    ParallelFor("HiddenGeometry", Mesh.MaxTriangleID(), 256, [&](int32_t Tid) {
        if (!Mesh.IsTriangle(Tid) || bCancelled.load(std::memory_order_relaxed)) return;
        // Polls only at ids divisible by 1024 to keep the cost low. Once the flag is set the
        // remaining calls return at once, leaving Hidden incomplete, so it is discarded below.
        if ((Tid & 1023) == 0 && Repair::IsCancelled(Progress)) bCancelled = true;
        Hidden[size_t(Tid)] = Winding ? IsInterior(Mesh, *Winding, Tid, Options.WindingThreshold) : IsOccluded(Mesh, Spatial, Directions, Tid);
    });
    if (bCancelled) return FMeshRepairResult::Failure(EMeshRepairStatus::Cancelled, "cancelled");
    FMeshRepairResult Result;
    FDynamicMesh3 Work(Mesh);
    // Every triangle was judged against the whole mesh before any removal, so the outcome does not
    // depend on the order here.
    for (int32_t Tid : Mesh.TriangleIndicesItr())
        if (Hidden[size_t(Tid)] && Work.RemoveTriangle(Tid, true, false) == EMeshResult::Ok) ++Result.ChangedCount;
    if (Result.ChangedCount == 0) return Result;
    Work.CompactInPlace();
    Mesh = std::move(Work);
    return Result;
}
} // namespace UE::Geometry
