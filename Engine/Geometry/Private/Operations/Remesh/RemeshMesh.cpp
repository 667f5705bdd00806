// RemeshMesh: checks the input and options, then remeshes a working copy against the input's AABB
// tree and moves the copy into the caller's mesh only when the remesh ran to the end.
#include "Operations/Remesh/RemeshMesh.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/MeshNormals.h"
#include "Operations/Remesh/QueueRemesher.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <atomic>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// Sets status and message only, so a cancelled run reports no edge length, pass count or
// statistics.
FRemeshResult Failure(ERemeshStatus Status, const char* Message)
{
    FRemeshResult Result;
    Result.Status = Status;
    Result.Message = Message;
    return Result;
}

// Ids can have gaps, so the scan covers the whole id range and skips unused ones. Relaxed stores
// are enough: the flag only goes from false to true and is read after the loop has joined.
bool HasNonFiniteVertex(const FDynamicMesh3& Mesh)
{
    std::atomic<bool> bFound{false};
    ParallelFor("RemeshCheckVertices", Mesh.MaxVertexID(), 8192, [&](int32_t Vid) {
        if (Mesh.IsVertex(Vid) && Mesh.GetVertexRef(Vid).ContainsNaN()) bFound.store(true, std::memory_order_relaxed);
    });
    return bFound.load();
}

double SurfaceArea(const FDynamicMesh3& Mesh)
{
    double Area = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr()) Area += Mesh.GetTriArea(Tid);
    return Area;
}

// Returns null when the options are usable, otherwise the first problem found. Only the target
// that is in use gets checked.
const char* CheckOptions(const FRemeshOptions& Options)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (Options.bUseTargetEdgeLength && !(Options.TargetEdgeLength > 0 && std::isfinite(Options.TargetEdgeLength)))
    {
        return "the target edge length must be a positive number";
    }
    if (!Options.bUseTargetEdgeLength && Options.TargetTriangleCount < 1) return "the target triangle count must be at least 1";
    // Zero passes are accepted: the full form then edits nothing, but normals are still recomputed
    // and the copy compacted.
    if (Options.RemeshIterations < 0 || Options.MaxRemeshIterations < 0) return "the number of passes must not be negative";
    if (!(Options.SmoothingStrength >= 0.0f && Options.SmoothingStrength <= 1.0f)) return "the smoothing strength must lie in [0, 1]";
    return nullptr;
}

void ConfigureRemesher(FRemesher& Remesher, const FRemeshOptions& Options, double EdgeLength)
{
    // Sets a band, not one length: for 3, edges shorter than 2.4 are collapse candidates and edges
    // longer than 4 are split candidates.
    Remesher.SetTargetEdgeLength(EdgeLength);
    Remesher.bEnableSplits = Options.bSplits;
    Remesher.bEnableCollapses = Options.bCollapses;
    Remesher.bEnableFlips = Options.bFlips;
    // Strength 0 turns smoothing off, yet a full pass still moves vertices when there is a
    // projection target.
    Remesher.bEnableSmoothing = Options.SmoothingStrength > 0.0f;
    Remesher.SmoothSpeedT = Options.SmoothingStrength;
    Remesher.SmoothType = Options.SmoothingType;
    Remesher.bPreventNormalFlips = Options.bPreventNormalFlips;
    Remesher.bPreventTinyTriangles = Options.bPreventTinyTriangles;
    Remesher.bReprojectConstraints = Options.bReprojectConstraints;
}

// Refreshes only the normals the mesh already carries; it adds none.
void RecomputeNormals(FDynamicMesh3& Mesh)
{
    if (Mesh.HasAttributes() && Mesh.Attributes()->PrimaryNormals()) FMeshNormals::QuickRecomputeOverlayNormals(Mesh);
    if (Mesh.HasVertexNormals()) FMeshNormals::QuickComputeVertexNormals(Mesh);
}
} // namespace

// Area 43.3 with 100 triangles gives 0.433 each, hence an edge of about 1. The count is an aim,
// not a limit, as the remesher is given only the length. The 0 for unusable input is what
// RemeshMesh rejects.
double EdgeLengthForTriangleCount(double Area, int32_t TriangleCount)
{
    // An equilateral triangle of edge L has area L^2 sqrt(3) / 4.
    return TriangleCount > 0 && Area > 0 ? std::sqrt(Area / double(TriangleCount) * 4.0 / std::sqrt(3.0)) : 0.0;
}

FRemeshResult RemeshMesh(FDynamicMesh3& Mesh, const FRemeshOptions& Options, FProgressCancel* Progress)
{
    if (const char* Problem = CheckOptions(Options)) return Failure(ERemeshStatus::InvalidOptions, Problem);
    if (Mesh.TriangleCount() == 0) return Failure(ERemeshStatus::EmptyMesh, "the mesh has no triangles");
    if (HasNonFiniteVertex(Mesh)) return Failure(ERemeshStatus::InvalidInput, "the mesh has vertices with NaN or infinite coordinates");
    const double EdgeLength = Options.bUseTargetEdgeLength ? Options.TargetEdgeLength : EdgeLengthForTriangleCount(SurfaceArea(Mesh), Options.TargetTriangleCount);
    // Catches zero area as well as an area sum that overflowed to infinity.
    if (!(EdgeLength > 0 && std::isfinite(EdgeLength))) return Failure(ERemeshStatus::InvalidInput, "the mesh has no surface area");

    FDynamicMesh3 Working;
    Working.Copy(Mesh, true, true, true, !Options.bDiscardAttributes);
    FMeshConstraints Constraints;
    FConstraintCurveSet Curves;
    // Constraints are keyed by the copy's element ids, so they are built on the copy and nothing
    // may renumber it until the passes end.
    FMeshConstraintsUtil::ConstrainMesh(Working, Options.Constraints, Constraints, Curves);
    // Built over the untouched input, so repeated projection cannot drift along with the moving
    // copy. The input must therefore stay unchanged while the remesher runs.
    FDynamicMeshAABBTree3 InputTree(Options.bReproject ? &Mesh : nullptr, Options.bReproject);

    FRemeshResult Result;
    Result.TargetEdgeLength = EdgeLength;
    // The full form sweeps the mesh; the fast one follows a queue (and its bookkeeping would only
    // slow the sweeps down, so each gets its own object).
    FRemesher FullRemesher(&Working);
    FQueueRemesher QueueRemesher(&Working);
    FRemesher& Remesher = Options.RemeshType == ERemeshType::FullPass ? FullRemesher : QueueRemesher;
    ConfigureRemesher(Remesher, Options, EdgeLength);
    Remesher.Constraints = &Constraints;
    Remesher.ConstraintCurves = &Curves;
    Remesher.ProjectionTarget = Options.bReproject ? &InputTree : nullptr;
    Remesher.Progress = Progress;
    if (Options.RemeshType == ERemeshType::FullPass)
    {
        // A pass can also stop partway on cancel, so the check after the loops decides whether the
        // copy is usable.
        for (int32_t Pass = 0; Pass < Options.RemeshIterations && !Remesher.IsCancelled(); ++Pass)
        {
            Remesher.BasicRemeshPass();
            ++Result.Passes;
            if (Progress) Progress->SetProgress(float(Pass + 1) / float(Options.RemeshIterations));
        }
    }
    else
    {
        // The queue form gets its own limit; RemeshIterations is not passed to it.
        QueueRemesher.MaxRemeshIterations = Options.MaxRemeshIterations;
        Result.Passes = QueueRemesher.FastestRemesh();
    }
    if (Remesher.IsCancelled()) return Failure(ERemeshStatus::Cancelled, "the remesh was cancelled");

    RecomputeNormals(Working);
    // Renumbers elements, which is possible only now that the constraints are no longer needed.
    Working.CompactInPlace();
    Result.Stats = Remesher.GetStats();
    // Replaces the caller's mesh, so ids held from before the call no longer apply. The tree and
    // both remeshers must not be used past this point.
    Mesh = std::move(Working);
    if (Progress) Progress->SetProgress(1.0f);
    return Result;
}
} // namespace UE::Geometry
