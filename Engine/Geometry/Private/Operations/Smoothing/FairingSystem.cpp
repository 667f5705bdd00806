// Rows and normal equations of the fairing energy (see FairingSystem.h).
#include "FairingSystem.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
// Each row is the Laplacian of its vertex scaled so that its square weighs as the vertex's area
// times the squared discrete Laplace-Beltrami value: meshes of mixed density are faired alike.
void BuildLaplacianRows(const FDynamicMesh3& Mesh, const FLaplacianWeights& L, const std::vector<int32_t>& FreeIndex, double MeanArea, FFairingSystem& S)
{
    const int32_t NumRows = L.RowCount();
    S.RowStart.assign(size_t(NumRows) + 1, 0);
    S.RowConstant.assign(size_t(NumRows), FVector3d(0, 0, 0));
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
        };
        Add(V, -1.0);
        for (int32_t K = L.RowStart[size_t(R)]; K < L.RowStart[size_t(R) + 1]; ++K)
            if (L.Neighbours[size_t(K)] >= 0) Add(L.Neighbours[size_t(K)], L.Weights[size_t(K)]);
        S.RowStart[size_t(R) + 1] = int32_t(S.EntryFree.size());
    }
}

// The third-order energy: one row per edge from a vertex whose Laplacian moves with the free ones,
// the difference of its ends' Laplace-Beltrami values, weighted by the edge's own weight (the
// squared gradient of the Laplacian). Minimising it makes the Laplacian harmonic over the patch,
// so the patch meets the held rings with matching curvature as well as slope.
void ToLaplacianGradientRows(const FLaplacianWeights& L, double MeanArea, FFairingSystem& S)
{
    const FFairingSystem Vertex = std::move(S);
    S = FFairingSystem();
    const int32_t NumRows = L.RowCount();
    std::unordered_map<int32_t, int32_t> RowOf;
    RowOf.reserve(size_t(NumRows));
    for (int32_t R = 0; R < NumRows; ++R) RowOf.emplace(L.Rows[size_t(R)], R);
    // Laplace-Beltrami value of row R = its scaled row times this.
    std::vector<double> ToValue(size_t(NumRows), 0.0);
    for (int32_t R = 0; R < NumRows; ++R)
    {
        const double Area = L.VertexAreas[size_t(R)];
        ToValue[size_t(R)] = Area > 1e-300 && MeanArea > 1e-300 ? std::sqrt(MeanArea / Area) : 1.0;
    }
    const auto Moves = [&](int32_t R) { return Vertex.RowStart[size_t(R) + 1] > Vertex.RowStart[size_t(R)]; };
    const auto AddScaled = [&](int32_t R, double Factor) {
        S.RowConstant.back() += Vertex.RowConstant[size_t(R)] * Factor;
        for (int32_t K = Vertex.RowStart[size_t(R)]; K < Vertex.RowStart[size_t(R) + 1]; ++K)
        {
            S.EntryFree.push_back(Vertex.EntryFree[size_t(K)]);
            S.EntryCoeff.push_back(Vertex.EntryCoeff[size_t(K)] * Factor);
        }
    };
    S.RowStart.push_back(0);
    for (int32_t R = 0; R < NumRows; ++R)
    {
        if (!Moves(R)) continue;
        for (int32_t K = L.RowStart[size_t(R)]; K < L.RowStart[size_t(R) + 1]; ++K)
        {
            const auto Other = RowOf.find(L.Neighbours[size_t(K)]);
            if (Other == RowOf.end()) continue;
            const int32_t Q = Other->second;
            if (Moves(Q) && Q < R) continue; // the pair's row is written once, from its lower row
            const double EdgeWeight = std::sqrt(std::max(L.Weights[size_t(K)] * L.WeightSums[size_t(R)], 0.0));
            S.RowConstant.emplace_back(0, 0, 0);
            AddScaled(R, EdgeWeight * ToValue[size_t(R)]);
            AddScaled(Q, -EdgeWeight * ToValue[size_t(Q)]);
            S.RowStart.push_back(int32_t(S.EntryFree.size()));
        }
    }
}

// The entries of each free vertex's column, for gathering the normal matrix row by row.
void IndexColumns(int32_t FreeCount, FFairingSystem& S)
{
    const int32_t NumRows = int32_t(S.RowStart.size()) - 1;
    std::vector<int32_t> ColumnCounts(size_t(FreeCount) + 1, 0);
    for (const int32_t F : S.EntryFree) ++ColumnCounts[size_t(F) + 1];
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

void BuildFairingSystem(const FDynamicMesh3& Mesh, const FLaplacianWeights& L, const std::vector<int32_t>& FreeIndex, int32_t FreeCount, int32_t Order,
                        FFairingSystem& S)
{
    double MeanArea = 0.0;
    for (const double A : L.VertexAreas) MeanArea += A / double(std::max<size_t>(L.VertexAreas.size(), 1));
    S = FFairingSystem();
    BuildLaplacianRows(Mesh, L, FreeIndex, MeanArea, S);
    if (Order == 3) ToLaplacianGradientRows(L, MeanArea, S);
    IndexColumns(FreeCount, S);
}

namespace
{
// Rows of the normal matrix are gathered in blocks of this many, in parallel when there are several.
constexpr int32_t AssemblyBlockRows = 512;

struct FAssembledBlock
{
    std::vector<int32_t> RowLength, Column;
    std::vector<double> Value;
};

// Row F of A^T A gathers, over the energy rows that hold F, those rows' entries times F's. Slot maps
// a column to its place in the row being gathered and is all -1 again on return.
void AssembleRow(const FFairingSystem& S, const std::vector<double>& Anchor, const std::vector<FVector3d>& Start, int32_t F, std::vector<int32_t>& Slot,
                 FAssembledBlock& Out, FVector3d& BOut)
{
    const size_t RowBegin = Out.Column.size();
    Out.Column.push_back(F);
    Out.Value.push_back(Anchor[size_t(F)]);
    Slot[size_t(F)] = 0;
    FVector3d Sum = Start[size_t(F)] * Anchor[size_t(F)];
    for (int32_t K = S.ColumnStart[size_t(F)]; K < S.ColumnStart[size_t(F) + 1]; ++K)
    {
        const int32_t R = S.ColumnRow[size_t(K)];
        const double C = S.ColumnCoeff[size_t(K)];
        Sum -= S.RowConstant[size_t(R)] * C;
        for (int32_t E = S.RowStart[size_t(R)]; E < S.RowStart[size_t(R) + 1]; ++E)
        {
            const int32_t G = S.EntryFree[size_t(E)];
            if (Slot[size_t(G)] < 0)
            {
                Slot[size_t(G)] = int32_t(Out.Column.size() - RowBegin);
                Out.Column.push_back(G);
                Out.Value.push_back(0.0);
            }
            Out.Value[RowBegin + size_t(Slot[size_t(G)])] += C * S.EntryCoeff[size_t(E)];
        }
    }
    BOut = Sum;
    for (size_t I = RowBegin; I < Out.Column.size(); ++I) Slot[size_t(Out.Column[I])] = -1;
    Out.RowLength.push_back(int32_t(Out.Column.size() - RowBegin));
}
} // namespace

void AssembleNormalEquations(const FFairingSystem& S, const std::vector<double>& Anchor, const std::vector<FVector3d>& Start,
                             FSparseSymmetricMatrix& Matrix, std::vector<FVector3d>& B)
{
    const int32_t N = int32_t(Anchor.size());
    B.assign(size_t(N), FVector3d(0, 0, 0));
    const int32_t NumBlocks = (N + AssemblyBlockRows - 1) / AssemblyBlockRows;
    std::vector<FAssembledBlock> Blocks(static_cast<size_t>(NumBlocks));
    ParallelFor("AssembleNormalEquations", NumBlocks, 1, [&](int32_t Block) {
        // One column map per worker thread, kept between calls (all -1 between rows).
        static thread_local std::vector<int32_t> Slot;
        if (Slot.size() < size_t(N)) Slot.assign(size_t(N), -1);
        FAssembledBlock& Out = Blocks[size_t(Block)];
        for (int32_t F = Block * AssemblyBlockRows; F < std::min(N, (Block + 1) * AssemblyBlockRows); ++F) AssembleRow(S, Anchor, Start, F, Slot, Out, B[size_t(F)]);
    }, NumBlocks < 4 ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);

    Matrix.Size = N;
    Matrix.RowStart.assign(size_t(N) + 1, 0);
    Matrix.Column.clear();
    Matrix.Value.clear();
    int32_t Row = 0;
    for (const FAssembledBlock& Block : Blocks)
    {
        for (const int32_t Length : Block.RowLength)
        {
            Matrix.RowStart[size_t(Row) + 1] = Matrix.RowStart[size_t(Row)] + Length;
            ++Row;
        }
        Matrix.Column.insert(Matrix.Column.end(), Block.Column.begin(), Block.Column.end());
        Matrix.Value.insert(Matrix.Value.end(), Block.Value.begin(), Block.Value.end());
    }
}
} // namespace UE::Geometry
