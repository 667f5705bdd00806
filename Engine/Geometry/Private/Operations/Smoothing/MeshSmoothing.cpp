// Explicit smoothing, fairing and implicit smoothing of vertex sets (see MeshSmoothing.h).
#include "Operations/Smoothing/MeshSmoothing.h"

#include "Async/ParallelFor.h"
#include "FairingSolver.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// A vertex's step costs tens of nanoseconds: below this many vertices, handing chunks to workers
// costs more than it saves.
constexpr size_t SerialSmoothVertices = 8192;

bool IsFinite(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

bool AreValidVertices(const FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs)
{
    return std::all_of(VertexIDs.begin(), VertexIDs.end(), [&](int32_t V) { return Mesh.IsVertex(V) && IsFinite(Mesh.GetVertex(V)); });
}

// The free vertices without repeats, and each vertex's place among them (-1 for held vertices).
void IndexFreeVertices(const FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, std::vector<int32_t>& Free, std::vector<int32_t>& FreeIndex,
                       std::vector<int32_t>* FirstInputSlot)
{
    FreeIndex.assign(size_t(Mesh.MaxVertexID()), -1);
    for (size_t I = 0; I < VertexIDs.size(); ++I)
    {
        const int32_t V = VertexIDs[I];
        if (FreeIndex[size_t(V)] >= 0) continue;
        FreeIndex[size_t(V)] = int32_t(Free.size());
        Free.push_back(V);
        if (FirstInputSlot) FirstInputSlot->push_back(int32_t(I));
    }
}

} // namespace

FMeshSmoothingResult FMeshSmoothing::Smooth(FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, const FMeshSmoothingOptions& Options,
                                            FProgressCancel* Progress)
{
    FMeshSmoothingResult Result;
    if (!AreValidVertices(Mesh, VertexIDs) || !(Options.Speed >= 0 && Options.Speed <= 1) || Options.Iterations < 0)
    {
        Result.Status = EMeshSmoothingStatus::InvalidInput;
        return Result;
    }
    std::vector<int32_t> Free, FreeIndex;
    IndexFreeVertices(Mesh, VertexIDs, Free, FreeIndex, nullptr);
    // Positions of every vertex as the iterations see them; the mesh itself is written at the end.
    std::vector<FVector3d> Positions(Mesh.GetVerticesBuffer().begin(), Mesh.GetVerticesBuffer().begin() + Mesh.MaxVertexID());
    std::vector<FVector3d> Next(Free.size());
    FLaplacianWeights L;
    FDynamicMesh3 Scratch;
    for (int32_t Iteration = 0; Iteration < Options.Iterations; ++Iteration)
    {
        if (Progress && Progress->Cancelled())
        {
            Result.Status = EMeshSmoothingStatus::Cancelled;
            return Result;
        }
        if (Iteration == 0 || Options.WeightType == ELaplacianWeightType::Cotangent)
        {
            if (Iteration == 0) L.Build(Mesh, Free, Options.WeightType);
            else
            {
                // Cotangent weights follow the moved positions.
                if (Scratch.VertexCount() == 0) Scratch = Mesh;
                for (size_t I = 0; I < Free.size(); ++I) Scratch.SetVertex(Free[I], Positions[size_t(Free[I])]);
                L.Build(Scratch, Free, Options.WeightType);
            }
        }
        ParallelFor("SmoothVertices", int32_t(Free.size()), 1024, [&](int32_t I) {
            FVector3d Average(0, 0, 0);
            for (int32_t K = L.RowStart[size_t(I)]; K < L.RowStart[size_t(I) + 1]; ++K)
                if (L.Neighbours[size_t(K)] >= 0) Average += Positions[size_t(L.Neighbours[size_t(K)])] * L.Weights[size_t(K)];
            const FVector3d& P = Positions[size_t(Free[size_t(I)])];
            Next[size_t(I)] = L.RowStart[size_t(I)] == L.RowStart[size_t(I) + 1] ? P : P + (Average - P) * Options.Speed;
        }, Free.size() < SerialSmoothVertices ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
        for (size_t I = 0; I < Free.size(); ++I) Positions[size_t(Free[I])] = Next[I];
    }
    for (const int32_t V : Free) Mesh.SetVertex(V, Positions[size_t(V)]);
    return Result;
}

FMeshSmoothingResult FMeshSmoothing::Fair(FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, const FMeshFairingOptions& Options,
                                          const std::vector<double>* AnchorWeights, FProgressCancel* Progress)
{
    FMeshSmoothingResult Result;
    const bool bAnchorsValid = !AnchorWeights || (AnchorWeights->size() == VertexIDs.size() &&
                                                  std::all_of(AnchorWeights->begin(), AnchorWeights->end(), [](double W) { return std::isfinite(W) && W >= 0; }));
    if (!AreValidVertices(Mesh, VertexIDs) || (Options.Order < 1 || Options.Order > 3) || !bAnchorsValid || Options.MaxIterations < 1 ||
        Options.WeightRounds < 1 || Options.WeightRounds > FMeshFairingOptions::MaxWeightRounds)
    {
        Result.Status = EMeshSmoothingStatus::InvalidInput;
        return Result;
    }
    std::vector<int32_t> Free, FreeIndex, InputSlot;
    IndexFreeVertices(Mesh, VertexIDs, Free, FreeIndex, &InputSlot);
    if (Free.empty()) return Result;

    // Order 2 takes the Laplacian of the first held ring into the energy as well: that is what makes
    // the patch leave the held surface with its slope. Order 3 takes the second ring's too, for the
    // differences of Laplacians across the first ring's edges: the patch meets it with its curvature.
    std::vector<int32_t> Rows = Free;
    std::vector<uint8_t> InRows(size_t(Mesh.MaxVertexID()), 0);
    for (const int32_t V : Free) InRows[size_t(V)] = 1;
    size_t RingBegin = 0;
    for (int32_t Ring = 1; Ring < Options.Order; ++Ring)
    {
        const size_t RingEnd = Rows.size();
        for (size_t I = RingBegin; I < RingEnd; ++I)
            Mesh.EnumerateVertexVertices(Rows[I], [&](int32_t W) {
                if (!InRows[size_t(W)]) Rows.push_back(W);
                InRows[size_t(W)] = 1;
            });
        RingBegin = RingEnd;
    }
    const int32_t NumFree = int32_t(Free.size());
    std::vector<double> Anchor(size_t(NumFree), 0.0);
    if (AnchorWeights)
        for (int32_t F = 0; F < NumFree; ++F) Anchor[size_t(F)] = (*AnchorWeights)[size_t(InputSlot[size_t(F)])];
    std::vector<FVector3d> Original(static_cast<size_t>(NumFree));
    for (int32_t F = 0; F < NumFree; ++F) Original[size_t(F)] = Mesh.GetVertex(Free[size_t(F)]);

    // Each round takes its weights from the shape the round before left: the mesh holds that shape
    // between rounds, and the original positions come back if the work is cancelled.
    FFairingSolver Solver(Options, std::move(Anchor), Progress);
    std::vector<FVector3d> X = Original;
    for (int32_t Round = 0; Round < Options.WeightRounds; ++Round)
    {
        std::vector<FVector3d> Next = X;
        int32_t Iterations = 0;
        const ESolveOutcome Outcome = Solver.Solve(Mesh, Rows, FreeIndex, Next, Iterations);
        Result.SolverIterations += Iterations;
        if (Outcome == ESolveOutcome::Cancelled)
        {
            for (int32_t F = 0; F < NumFree; ++F) Mesh.SetVertex(Free[size_t(F)], Original[size_t(F)]);
            Result.Status = EMeshSmoothingStatus::Cancelled;
            return Result;
        }
        // A later round that fails leaves the earlier rounds' shape, which is faired already.
        if (Outcome == ESolveOutcome::NotConverged)
        {
            if (Round == 0) Result.Status = EMeshSmoothingStatus::NotConverged;
            break;
        }
        X = std::move(Next);
        for (int32_t F = 0; F < NumFree; ++F) Mesh.SetVertex(Free[size_t(F)], X[size_t(F)]);
    }
    return Result;
}

FMeshSmoothingResult FMeshSmoothing::ImplicitSmooth(FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, double Strength,
                                                    ELaplacianWeightType WeightType, FProgressCancel* Progress)
{
    if (!(Strength > 0) || !std::isfinite(Strength)) return FMeshSmoothingResult{EMeshSmoothingStatus::InvalidInput, 0};
    FMeshFairingOptions Options;
    Options.Order = 1;
    Options.WeightType = WeightType;
    const std::vector<double> Anchors(VertexIDs.size(), 1.0 / Strength);
    return Fair(Mesh, VertexIDs, Options, &Anchors, Progress);
}
} // namespace UE::Geometry
