// FQEMSimplification's front door: checks the input and options, runs the collapses on the flat work
// mesh and swaps the rebuilt mesh in only when the run finished (see QEMSimplification.h).
#include "Operations/Simplify/QEMSimplification.h"

#include "QEMCollapser.h"
#include "SimplifyWorkMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace UE::Geometry
{
namespace
{
// Simplify checks the mesh and options, copies the mesh into flat work arrays, turns the chosen
// target into triangle and vertex limits and runs the collapses on those arrays, either in blocks
// or through one collapser. The result is built as a separate mesh and moved over the source last,
// so each earlier return comes before the source is replaced. The SimplifyTo methods only store a
// target in Options and call Simplify, and what they store stays set for later calls.
constexpr int32_t MinTrianglesForBlocks = 200000;

bool AreOptionsValid(const FQEMSimplificationOptions& O)
{
    // NaN compares false with everything, so the sign tests alone would let it through. A MaxError
    // of 0 passes and means no error bound.
    if (!std::isfinite(O.MaxError) || O.MaxError < 0 || !std::isfinite(O.MinNormalDot) || !std::isfinite(O.FeatureEdgeWeight) || O.FeatureEdgeWeight < 0)
        return false;
    // Negating the accepted range also rejects NaN. 100 is allowed, 0 is not.
    if (O.TargetType == ESimplifyTargetType::TrianglePercentage && !(O.TargetPercentage > 0 && O.TargetPercentage <= 100)) return false;
    // With this target both count limits stay 0, so the error is the only limit given and has to
    // be positive.
    if (O.TargetType == ESimplifyTargetType::MaxError && !(O.MaxError > 0)) return false;
    return true;
}
} // namespace

FQEMSimplificationResult FQEMSimplification::Simplify()
{
    FQEMSimplificationResult Result;
    if (!Mesh || !AreOptionsValid(Options))
    {
        Result.Status = ESimplifyStatus::InvalidInput;
        return Result;
    }
    // Filled in before anything else can end the run, so early returns report the source's own
    // counts.
    Result.InitialTriangleCount = Mesh->TriangleCount();
    Result.FinalTriangleCount = Mesh->TriangleCount();
    Result.FinalVertexCount = Mesh->VertexCount();

    FSimplifyWorkMesh Work;
    if (!LoadSimplifyWorkMesh(*Mesh, Options, Work))
    {
        Result.Status = ESimplifyStatus::InvalidInput;
        return Result;
    }
    // A limit of 0 leaves that count unrestricted; the chosen target sets at most one of the two.
    int32_t TargetTriangles = 0, TargetVertices = 0;
    switch (Options.TargetType)
    {
    case ESimplifyTargetType::TriangleCount: TargetTriangles = std::max(1, Options.TargetCount); break;
    case ESimplifyTargetType::TrianglePercentage:
        // Halves round up: 50 percent of 1001 triangles is 500.5 and gives 501. 1 percent of 10
        // rounds to 0 and is raised to 1.
        TargetTriangles = std::max(1, int32_t(std::lround(double(Work.LiveTriangles) * Options.TargetPercentage / 100.0)));
        break;
    case ESimplifyTargetType::VertexCount: TargetVertices = std::max(1, Options.TargetCount); break;
    case ESimplifyTargetType::MaxError: break;
    }
    // Nothing to collapse when the target is already met; an empty mesh ends here too, since 0 <=
    // 0.
    if (Work.LiveTriangles <= TargetTriangles || Work.LiveVertices <= TargetVertices) return Result;

    // A positive MaxError also limits runs that aim at a count.
    const double MaxErrorSquared = Options.MaxError > 0 ? Options.MaxError * Options.MaxError : 0.0;
    std::optional<FDeviationBound> Bound;
    if (MaxErrorSquared > 0) Bound.emplace(*Mesh, Work, Options.MaxError);
    FQEMCollapser Collapser(Work, Options, Bound ? &*Bound : nullptr);
    // Large meshes to a triangle count collapse in blocks on all threads; the error-bound check keeps
    // per-collapse scratch of its own and runs on one.
    const bool bInBlocks = Options.bUseAllThreads && !Bound && TargetVertices == 0 && Work.LiveTriangles >= MinTrianglesForBlocks;
    const bool bDone = bInBlocks ? FQEMCollapser::RunInBlocks(Work, Options, TargetTriangles, Progress, Result)
                                 : Collapser.Run(TargetTriangles, TargetVertices, MaxErrorSquared, Progress, Result);
    if (!bDone)
    {
        Result.Status = ESimplifyStatus::Cancelled;
        Result.CollapseCount = 0;
        Result.MaxCollapseError = 0;
        return Result;
    }
    // Without a collapse the source stays as it is, since a rebuild would only renumber it.
    if (Result.CollapseCount == 0) return Result;
    FDynamicMesh3 Simplified;
    BuildSimplifiedMesh(*Mesh, Work, Simplified);
    // Last point at which cancelling still keeps the source mesh. A new result is made because
    // Result already holds the figures of the finished run.
    if (Progress && Progress->Cancelled())
    {
        FQEMSimplificationResult Cancelled;
        Cancelled.Status = ESimplifyStatus::Cancelled;
        Cancelled.InitialTriangleCount = Cancelled.FinalTriangleCount = Mesh->TriangleCount();
        Cancelled.FinalVertexCount = Mesh->VertexCount();
        return Cancelled;
    }
    *Mesh = std::move(Simplified);
    Result.FinalTriangleCount = Mesh->TriangleCount();
    Result.FinalVertexCount = Mesh->VertexCount();
    if (Progress) Progress->SetProgress(1.0f);
    return Result;
}

FQEMSimplificationResult FQEMSimplification::SimplifyToTriangleCount(int32_t Count)
{
    Options.TargetType = ESimplifyTargetType::TriangleCount;
    Options.TargetCount = Count;
    return Simplify();
}

FQEMSimplificationResult FQEMSimplification::SimplifyToTrianglePercentage(double Percentage)
{
    Options.TargetType = ESimplifyTargetType::TrianglePercentage;
    Options.TargetPercentage = Percentage;
    return Simplify();
}

FQEMSimplificationResult FQEMSimplification::SimplifyToVertexCount(int32_t Count)
{
    Options.TargetType = ESimplifyTargetType::VertexCount;
    Options.TargetCount = Count;
    return Simplify();
}

// MaxError outlives this call: a later SimplifyToTriangleCount on the same object is still held to
// it.
FQEMSimplificationResult FQEMSimplification::SimplifyToMaxError(double MaxError)
{
    Options.TargetType = ESimplifyTargetType::MaxError;
    Options.MaxError = MaxError;
    return Simplify();
}
} // namespace UE::Geometry
