// Up-looking sparse Cholesky factorisation: row k of L is found by a sparse triangular solve with the
// rows before it, whose pattern is the set of elimination-tree paths from the entries of column k
// of the upper triangle (see SparseCholesky.h).
#include "SparseCholesky.h"

#include "Async/ParallelFor.h"

#include <climits>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// A pivot this small against its own diagonal entry is rounding noise: the matrix is singular.
constexpr double PivotFloor = 1e-14;
// Parts are factored in parallel down to this depth of the dissection (up to 2^depth at once), and
// only while they are large enough to be worth a task.
constexpr int32_t ParallelDepth = 4;
constexpr int32_t ParallelPartRows = 1024;
} // namespace

void FSparseCholesky::PermuteUpper(const FSparseSymmetricMatrix& Matrix)
{
    UpperStart.assign(size_t(Size) + 1, 0);
    UpperRow.clear();
    UpperValue.clear();
    for (int32_t K = 0; K < Size; ++K)
    {
        // Row Order[K] of the symmetric matrix is its column as well.
        const int32_t Old = Order[size_t(K)];
        for (int32_t P = Matrix.RowStart[size_t(Old)]; P < Matrix.RowStart[size_t(Old) + 1]; ++P)
        {
            const int32_t I = Rank[size_t(Matrix.Column[size_t(P)])];
            if (I > K) continue;
            UpperRow.push_back(I);
            UpperValue.push_back(Matrix.Value[size_t(P)]);
        }
        UpperStart[size_t(K) + 1] = int32_t(UpperRow.size());
    }
}

void FSparseCholesky::BuildEliminationTree()
{
    Parent.assign(size_t(Size), -1);
    std::vector<int32_t> Ancestor(size_t(Size), -1);
    for (int32_t K = 0; K < Size; ++K)
        for (int32_t P = UpperStart[size_t(K)]; P < UpperStart[size_t(K) + 1]; ++P)
        {
            // Climb to the current root with path compression; the root's new parent is K.
            for (int32_t I = UpperRow[size_t(P)]; I != -1 && I < K;)
            {
                const int32_t Next = Ancestor[size_t(I)];
                Ancestor[size_t(I)] = K;
                if (Next == -1) Parent[size_t(I)] = K;
                I = Next;
            }
        }
}

// The columns of row K of L below the diagonal, in an order where each comes after those it depends
// on: written to Stack[Top, Size), Top returned.
int32_t FSparseCholesky::RowPattern(int32_t K, std::vector<int32_t>& Flag, std::vector<int32_t>& Stack) const
{
    int32_t Top = Size;
    Flag[size_t(K)] = K;
    for (int32_t P = UpperStart[size_t(K)]; P < UpperStart[size_t(K) + 1]; ++P)
    {
        int32_t Length = 0;
        for (int32_t I = UpperRow[size_t(P)]; Flag[size_t(I)] != K; I = Parent[size_t(I)])
        {
            Stack[size_t(Length++)] = I;
            Flag[size_t(I)] = K;
        }
        while (Length > 0) Stack[size_t(--Top)] = Stack[size_t(--Length)];
    }
    return Top;
}

bool FSparseCholesky::CountFactor(size_t MaxFactorEntries)
{
    std::vector<int64_t> Counts(size_t(Size), 1);
    std::vector<int32_t> Flag(size_t(Size), -1), Stack(static_cast<size_t>(Size));
    int64_t Total = Size;
    for (int32_t K = 0; K < Size; ++K)
    {
        const int32_t Top = RowPattern(K, Flag, Stack);
        for (int32_t T = Top; T < Size; ++T) ++Counts[size_t(Stack[size_t(T)])];
        Total += Size - Top;
        if (uint64_t(Total) > MaxFactorEntries || Total >= INT32_MAX) return false;
    }
    ColumnStart.assign(size_t(Size) + 1, 0);
    for (int32_t J = 0; J < Size; ++J) ColumnStart[size_t(J) + 1] = ColumnStart[size_t(J)] + int32_t(Counts[size_t(J)]);
    return true;
}

bool FSparseCholesky::FactorRows(int32_t Begin, int32_t End, std::vector<int32_t>& Stack)
{
    for (int32_t K = Begin; K < End; ++K)
    {
        const int32_t Top = RowPattern(K, Flag, Stack);
        double DiagonalEntry = 0.0;
        for (int32_t P = UpperStart[size_t(K)]; P < UpperStart[size_t(K) + 1]; ++P)
        {
            if (UpperRow[size_t(P)] == K) DiagonalEntry += UpperValue[size_t(P)];
            else Work[size_t(UpperRow[size_t(P)])] += UpperValue[size_t(P)];
        }
        double Pivot = DiagonalEntry;
        for (int32_t T = Top; T < Size; ++T)
        {
            const int32_t I = Stack[size_t(T)];
            const double LKI = Work[size_t(I)] / Values[size_t(ColumnStart[size_t(I)])];
            Work[size_t(I)] = 0.0;
            for (int32_t P = ColumnStart[size_t(I)] + 1; P < Filled[size_t(I)]; ++P) Work[size_t(Rows[size_t(P)])] -= Values[size_t(P)] * LKI;
            Pivot -= LKI * LKI;
            const int32_t Slot = Filled[size_t(I)]++;
            Rows[size_t(Slot)] = K;
            Values[size_t(Slot)] = LKI;
        }
        if (!(Pivot > PivotFloor * std::abs(DiagonalEntry)) || !std::isfinite(Pivot)) return false;
        const int32_t Slot = Filled[size_t(K)]++;
        Rows[size_t(Slot)] = K;
        Values[size_t(Slot)] = std::sqrt(Pivot);
    }
    return true;
}

// Row K's pattern lies in K's own part of the dissection, and so do the columns it writes: the two
// children of a part can be factored at the same time, then its separator after them.
bool FSparseCholesky::FactorPart(const std::vector<FDissectionNode>& Tree, int32_t Node, int32_t Depth, std::vector<int32_t>& Stack)
{
    const FDissectionNode& Part = Tree[size_t(Node)];
    if (Part.Children[0] < 0) return FactorRows(Part.Begin, Part.End, Stack);
    bool bChildOk[2] = {true, true};
    if (Depth < ParallelDepth && Part.End - Part.Begin >= ParallelPartRows)
    {
        ParallelFor("CholeskyParts", 2, 1, [&](int32_t C) {
            std::vector<int32_t> OwnStack(static_cast<size_t>(Size));
            bChildOk[C] = FactorPart(Tree, Part.Children[C], Depth + 1, OwnStack);
        });
    }
    else
        for (int32_t C = 0; C < 2; ++C) bChildOk[C] = FactorPart(Tree, Part.Children[C], Depth + 1, Stack);
    return bChildOk[0] && bChildOk[1] && FactorRows(Part.SeparatorBegin, Part.End, Stack);
}

bool FSparseCholesky::ComputeFactor(const std::vector<FDissectionNode>* Tree)
{
    Rows.assign(size_t(ColumnStart[size_t(Size)]), 0);
    Values.assign(Rows.size(), 0.0);
    Filled.assign(ColumnStart.begin(), ColumnStart.end() - 1);
    Flag.assign(size_t(Size), -1);
    Work.assign(size_t(Size), 0.0);
    std::vector<int32_t> Stack(static_cast<size_t>(Size));
    const bool bOk = Tree && !Tree->empty() ? FactorPart(*Tree, 0, 0, Stack) : FactorRows(0, Size, Stack);
    Filled = {};
    Flag = {};
    Work = {};
    return bOk;
}

ECholeskyStatus FSparseCholesky::Factor(const FSparseSymmetricMatrix& Matrix, const std::vector<int32_t>& InOrder, size_t MaxFactorEntries,
                                        const std::vector<FDissectionNode>* Tree)
{
    Size = Matrix.Size;
    Order = InOrder;
    Rank.assign(size_t(Size), 0);
    for (int32_t K = 0; K < Size; ++K) Rank[size_t(Order[size_t(K)])] = K;
    Values.clear();
    PermuteUpper(Matrix);
    BuildEliminationTree();
    if (!CountFactor(MaxFactorEntries)) return ECholeskyStatus::TooLarge;
    if (ComputeFactor(Tree)) return ECholeskyStatus::Ok;
    Values.clear();
    return ECholeskyStatus::NotPositiveDefinite;
}

void FSparseCholesky::Solve(std::vector<FVector3d>& BX) const
{
    std::vector<FVector3d> Y(static_cast<size_t>(Size));
    for (int32_t K = 0; K < Size; ++K) Y[size_t(K)] = BX[size_t(Order[size_t(K)])];
    for (int32_t J = 0; J < Size; ++J)
    {
        Y[size_t(J)] /= Values[size_t(ColumnStart[size_t(J)])];
        for (int32_t P = ColumnStart[size_t(J)] + 1; P < ColumnStart[size_t(J) + 1]; ++P) Y[size_t(Rows[size_t(P)])] -= Y[size_t(J)] * Values[size_t(P)];
    }
    for (int32_t J = Size - 1; J >= 0; --J)
    {
        FVector3d Sum = Y[size_t(J)];
        for (int32_t P = ColumnStart[size_t(J)] + 1; P < ColumnStart[size_t(J) + 1]; ++P) Sum -= Y[size_t(Rows[size_t(P)])] * Values[size_t(P)];
        Y[size_t(J)] = Sum / Values[size_t(ColumnStart[size_t(J)])];
    }
    for (int32_t K = 0; K < Size; ++K) BX[size_t(Order[size_t(K)])] = Y[size_t(K)];
}
} // namespace UE::Geometry
