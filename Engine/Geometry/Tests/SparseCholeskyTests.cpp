// The fairing solve's sparse Cholesky factorisation and its nested-dissection order: solutions are
// exact to rounding in any elimination order, the order cuts the factor's size, and singular or
// oversized factors are refused rather than returned wrong.
#include "Operations/Smoothing/NestedDissectionOrder.h"
#include "Operations/Smoothing/SparseCholesky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace
{
using namespace UE::Geometry;

// The 5-point Laplacian of a W x H grid. Dirichlet: every diagonal 4 (as if held neighbours lay
// beyond the border), so positive definite; otherwise each diagonal is its neighbour count, which
// leaves the constants in the null space.
FSparseSymmetricMatrix GridLaplacian(int32_t W, int32_t H, bool bDirichlet, std::vector<FVector3d>* Points = nullptr)
{
    FSparseSymmetricMatrix M;
    M.Size = W * H;
    M.RowStart.push_back(0);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
        {
            // The diagonal's slot is reserved before the neighbours are known and then counts them
            // up as they are added. A corner row becomes 2, -1, -1, which sums to zero; with
            // bDirichlet the 2 is overwritten by 4.
            const size_t DiagonalSlot = M.Value.size();
            M.Column.push_back(Y * W + X);
            M.Value.push_back(0.0);
            for (const auto& [DX, DY] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            {
                if (X + DX < 0 || X + DX >= W || Y + DY < 0 || Y + DY >= H) continue;
                M.Column.push_back((Y + DY) * W + X + DX);
                M.Value.push_back(-1.0);
                M.Value[DiagonalSlot] += 1.0;
            }
            if (bDirichlet) M.Value[DiagonalSlot] = 4.0;
            M.RowStart.push_back(int32_t(M.Column.size()));
            if (Points) Points->push_back(FVector3d(X, Y, 0));
        }
    return M;
}

// Computes |B - MX| / |B| over all three components at once, since one FVector3d per unknown
// carries three right-hand sides. B must not be all zero, or the division fails.
double RelativeResidual(const FSparseSymmetricMatrix& M, const std::vector<FVector3d>& B, const std::vector<FVector3d>& X)
{
    std::vector<FVector3d> MX(B.size());
    M.Multiply(X, MX);
    double R = 0, N = 0;
    for (size_t I = 0; I < B.size(); ++I)
    {
        R += (B[I] - MX[I]).SquaredLength();
        N += B[I].SquaredLength();
    }
    return std::sqrt(R / N);
}

// Takes the order by value because it sorts it. Equality with 0 to Size - 1 rules out duplicates,
// gaps, ids out of range and a wrong length in one comparison.
bool IsPermutation(std::vector<int32_t> Order, int32_t Size)
{
    std::sort(Order.begin(), Order.end());
    std::vector<int32_t> Identity(size_t(Size), 0);
    std::iota(Identity.begin(), Identity.end(), 0);
    return Order == Identity;
}

enum class EOrderKind
{
    Natural,
    Shuffled,
    NestedDissection,
    NestedDissectionInParallel // the dissection's parts factored at the same time
};

struct FOrderCase
{
    EOrderKind Kind;
    int32_t Width, Height;
};

TEST(SparseCholesky, SolvesGridSystemsInAnyOrder)
{
    for (const FOrderCase& Case : {FOrderCase{EOrderKind::Natural, 37, 23}, FOrderCase{EOrderKind::Shuffled, 37, 23},
                                   FOrderCase{EOrderKind::NestedDissection, 37, 23}, FOrderCase{EOrderKind::NestedDissectionInParallel, 120, 90}})
    {
        SCOPED_TRACE(int(Case.Kind));
        std::vector<FVector3d> Points;
        const FSparseSymmetricMatrix M = GridLaplacian(Case.Width, Case.Height, true, &Points);
        std::vector<int32_t> Order(size_t(M.Size));
        std::iota(Order.begin(), Order.end(), 0);
        std::vector<FDissectionNode> Tree;
        // A fixed seed makes the shuffle and the right-hand sides the same sequence in each run
        // with the same library.
        std::mt19937 Random(3);
        if (Case.Kind == EOrderKind::Shuffled) std::shuffle(Order.begin(), Order.end(), Random);
        if (Case.Kind == EOrderKind::NestedDissection) ComputeNestedDissectionOrder(M, Points, Order);
        if (Case.Kind == EOrderKind::NestedDissectionInParallel) ComputeNestedDissectionOrder(M, Points, Order, &Tree);
        ASSERT_TRUE(IsPermutation(Order, M.Size));

        FSparseCholesky Factor;
        // The third argument caps the factor's entries, here at 16,777,216, far above what these
        // grids need. Tree is filled in the parallel case alone; elsewhere it is empty and a null
        // pointer is passed.
        ASSERT_EQ(Factor.Factor(M, Order, size_t(1) << 24, Tree.empty() ? nullptr : &Tree), ECholeskyStatus::Ok);
        std::uniform_real_distribution<double> Value(-1.0, 1.0);
        std::vector<FVector3d> B(size_t(M.Size));
        for (FVector3d& V : B) V = FVector3d(Value(Random), Value(Random), Value(Random));
        // Solve works in place, so X starts as a copy of B and B survives for the residual.
        std::vector<FVector3d> X = B;
        Factor.Solve(X);
        EXPECT_LT(RelativeResidual(M, B, X), 1e-12);
    }
}

TEST(SparseCholesky, NestedDissectionCutsTheFill)
{
    std::vector<FVector3d> Points;
    const FSparseSymmetricMatrix M = GridLaplacian(80, 80, true, &Points);
    std::vector<int32_t> Natural(size_t(M.Size)), Dissected;
    std::iota(Natural.begin(), Natural.end(), 0);
    ComputeNestedDissectionOrder(M, Points, Dissected);
    FSparseCholesky ByNatural, ByDissection;
    ASSERT_EQ(ByNatural.Factor(M, Natural, size_t(1) << 24), ECholeskyStatus::Ok);
    ASSERT_EQ(ByDissection.Factor(M, Dissected, size_t(1) << 24), ECholeskyStatus::Ok);
    // The grid has 6400 unknowns. In natural order elimination fills in the band between a row and
    // the one 80 unknowns before it; dissection must need less than half of those entries.
    EXPECT_LT(ByDissection.FactorEntries() * 2, ByNatural.FactorEntries());

    // Points that do not tell the unknowns apart still give a complete order.
    const std::vector<FVector3d> Coincident(size_t(M.Size), FVector3d(1, 1, 1));
    ComputeNestedDissectionOrder(M, Coincident, Dissected);
    EXPECT_TRUE(IsPermutation(Dissected, M.Size));
}

TEST(SparseCholesky, RefusesSingularAndOversizedFactors)
{
    std::vector<FVector3d> Points;
    const FSparseSymmetricMatrix Singular = GridLaplacian(12, 9, false, &Points);
    std::vector<int32_t> Order;
    ComputeNestedDissectionOrder(Singular, Points, Order);
    FSparseCholesky Factor;
    // Without held borders each row sums to zero, so a constant vector is mapped to zero and the
    // last pivot has nothing left but rounding. The factorisation must notice this instead of
    // dividing by it.
    EXPECT_EQ(Factor.Factor(Singular, Order, size_t(1) << 24), ECholeskyStatus::NotPositiveDefinite);

    const FSparseSymmetricMatrix Definite = GridLaplacian(12, 9, true);
    // The limit is 12 * 9 = 108 entries, room for the diagonal and nothing else, while the factor
    // of a connected grid also has entries off the diagonal. Order can be reused because both
    // matrices number the same grid alike.
    EXPECT_EQ(Factor.Factor(Definite, Order, size_t(Definite.Size)), ECholeskyStatus::TooLarge);
    // A refused factorisation must not leave a partial factor behind.
    EXPECT_EQ(Factor.FactorEntries(), 0u);
}
} // namespace
