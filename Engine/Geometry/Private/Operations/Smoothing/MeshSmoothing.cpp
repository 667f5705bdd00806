// Explicit smoothing, fairing and implicit smoothing of vertex sets (see MeshSmoothing.h).
#include "Operations/Smoothing/MeshSmoothing.h"

#include "Async/ParallelFor.h"
#include "SparseConjugateGradient.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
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

// The rows of the fairing energy written as sums over the free vertices plus a constant part.
struct FFairingSystem
{
    std::vector<int32_t> RowStart, EntryFree;
    std::vector<double> EntryCoeff;
    std::vector<FVector3d> RowConstant;
    std::vector<int32_t> ColumnStart, ColumnRow;
    std::vector<double> ColumnCoeff;
};

// Each row is the Laplacian of its vertex scaled so that its square weighs as the vertex's area
// times the squared discrete Laplace-Beltrami value: meshes of mixed density are faired alike.
void BuildFairingSystem(const FDynamicMesh3& Mesh, const FLaplacianWeights& L, const std::vector<int32_t>& FreeIndex, int32_t FreeCount,
                        FFairingSystem& S)
{
    double MeanArea = 0.0;
    for (const double A : L.VertexAreas) MeanArea += A / double(std::max<size_t>(L.VertexAreas.size(), 1));
    const int32_t NumRows = L.RowCount();
    S.RowStart.assign(size_t(NumRows) + 1, 0);
    S.RowConstant.assign(size_t(NumRows), FVector3d(0, 0, 0));
    std::vector<int32_t> ColumnCounts(size_t(FreeCount) + 1, 0);
    for (int32_t R = 0; R < NumRows; ++R)
    {
        const int32_t V = L.Rows[size_t(R)];
        const double Area = L.VertexAreas[size_t(R)];
        const double Scale = Area > 1e-300 && MeanArea > 1e-300 ? std::sqrt(MeanArea / Area) * L.WeightSums[size_t(R)] / 6.0 : 1.0;
        const auto Add = [&](int32_t W, double RowCoeff) {
            const double Coeff = RowCoeff * Scale;
            const int32_t F = FreeIndex[size_t(W)];
            if (F < 0)
            {
                S.RowConstant[size_t(R)] += Mesh.GetVertex(W) * Coeff;
                return;
            }
            S.EntryFree.push_back(F);
            S.EntryCoeff.push_back(Coeff);
            ++ColumnCounts[size_t(F) + 1];
        };
        Add(V, -1.0);
        for (int32_t K = L.RowStart[size_t(R)]; K < L.RowStart[size_t(R) + 1]; ++K)
            if (L.Neighbours[size_t(K)] >= 0) Add(L.Neighbours[size_t(K)], L.Weights[size_t(K)]);
        S.RowStart[size_t(R) + 1] = int32_t(S.EntryFree.size());
    }
    for (int32_t F = 0; F < FreeCount; ++F) ColumnCounts[size_t(F) + 1] += ColumnCounts[size_t(F)];
    S.ColumnStart = ColumnCounts;
    S.ColumnRow.assign(S.EntryFree.size(), 0);
    S.ColumnCoeff.assign(S.EntryFree.size(), 0.0);
    std::vector<int32_t> Fill(ColumnCounts.begin(), ColumnCounts.end() - 1);
    for (int32_t R = 0; R < NumRows; ++R)
    {
        for (int32_t K = S.RowStart[size_t(R)]; K < S.RowStart[size_t(R) + 1]; ++K)
        {
            const int32_t Slot = Fill[size_t(S.EntryFree[size_t(K)])]++;
            S.ColumnRow[size_t(Slot)] = R;
            S.ColumnCoeff[size_t(Slot)] = S.EntryCoeff[size_t(K)];
        }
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
        ParallelFor("SmoothVertices", int32_t(Free.size()), 256, [&](int32_t I) {
            FVector3d Average(0, 0, 0);
            for (int32_t K = L.RowStart[size_t(I)]; K < L.RowStart[size_t(I) + 1]; ++K)
                if (L.Neighbours[size_t(K)] >= 0) Average += Positions[size_t(L.Neighbours[size_t(K)])] * L.Weights[size_t(K)];
            const FVector3d& P = Positions[size_t(Free[size_t(I)])];
            Next[size_t(I)] = L.RowStart[size_t(I)] == L.RowStart[size_t(I) + 1] ? P : P + (Average - P) * Options.Speed;
        });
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
    if (!AreValidVertices(Mesh, VertexIDs) || (Options.Order != 1 && Options.Order != 2) || !bAnchorsValid || Options.MaxIterations < 1)
    {
        Result.Status = EMeshSmoothingStatus::InvalidInput;
        return Result;
    }
    std::vector<int32_t> Free, FreeIndex, InputSlot;
    IndexFreeVertices(Mesh, VertexIDs, Free, FreeIndex, &InputSlot);
    if (Free.empty()) return Result;

    // Order 2 takes the Laplacian of the first held ring into the energy as well: that is what makes
    // the patch leave the held surface with its slope.
    std::vector<int32_t> Rows = Free;
    if (Options.Order == 2)
    {
        std::vector<uint8_t> InRows(size_t(Mesh.MaxVertexID()), 0);
        for (const int32_t V : Free) InRows[size_t(V)] = 1;
        for (const int32_t V : Free)
            Mesh.EnumerateVertexVertices(V, [&](int32_t W) {
                if (!InRows[size_t(W)]) Rows.push_back(W);
                InRows[size_t(W)] = 1;
            });
    }
    FLaplacianWeights L;
    L.Build(Mesh, Rows, Options.WeightType);
    FFairingSystem S;
    BuildFairingSystem(Mesh, L, FreeIndex, int32_t(Free.size()), S);

    const int32_t NumFree = int32_t(Free.size());
    std::vector<double> Anchor(size_t(NumFree), 0.0);
    if (AnchorWeights)
        for (int32_t F = 0; F < NumFree; ++F) Anchor[size_t(F)] = (*AnchorWeights)[size_t(InputSlot[size_t(F)])];
    const size_t FreeCount = static_cast<size_t>(NumFree);
    std::vector<FVector3d> B(FreeCount), X(FreeCount), RowValues(static_cast<size_t>(L.RowCount()));
    std::vector<double> Diagonal(size_t(NumFree), 0.0);
    ParallelFor(NumFree, [&](int32_t F) {
        FVector3d Sum(0, 0, 0);
        double Diag = Anchor[size_t(F)];
        for (int32_t K = S.ColumnStart[size_t(F)]; K < S.ColumnStart[size_t(F) + 1]; ++K)
        {
            const double C = S.ColumnCoeff[size_t(K)];
            Sum -= S.RowConstant[size_t(S.ColumnRow[size_t(K)])] * C;
            Diag += C * C;
        }
        X[size_t(F)] = Mesh.GetVertex(Free[size_t(F)]);
        B[size_t(F)] = Sum + X[size_t(F)] * Anchor[size_t(F)];
        Diagonal[size_t(F)] = Diag;
    });
    const auto Multiply = [&](const std::vector<FVector3d>& In, std::vector<FVector3d>& Out) {
        ParallelFor("FairingRows", L.RowCount(), 512, [&](int32_t R) {
            FVector3d Sum(0, 0, 0);
            for (int32_t K = S.RowStart[size_t(R)]; K < S.RowStart[size_t(R) + 1]; ++K) Sum += In[size_t(S.EntryFree[size_t(K)])] * S.EntryCoeff[size_t(K)];
            RowValues[size_t(R)] = Sum;
        });
        ParallelFor("FairingColumns", NumFree, 512, [&](int32_t F) {
            FVector3d Sum = In[size_t(F)] * Anchor[size_t(F)];
            for (int32_t K = S.ColumnStart[size_t(F)]; K < S.ColumnStart[size_t(F) + 1]; ++K)
                Sum += RowValues[size_t(S.ColumnRow[size_t(K)])] * S.ColumnCoeff[size_t(K)];
            Out[size_t(F)] = Sum;
        });
    };
    const ESolveOutcome Outcome =
        SolveConjugateGradient3(Multiply, Diagonal, B, X, Options.MaxIterations, Options.Tolerance, Progress, Result.SolverIterations);
    if (Outcome != ESolveOutcome::Converged || !std::all_of(X.begin(), X.end(), IsFinite))
    {
        Result.Status = Outcome == ESolveOutcome::Cancelled ? EMeshSmoothingStatus::Cancelled : EMeshSmoothingStatus::NotConverged;
        return Result;
    }
    for (int32_t F = 0; F < NumFree; ++F) Mesh.SetVertex(Free[size_t(F)], X[size_t(F)]);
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
