// The fairing solve with a kept factor (see FairingSolver.h).
#include "FairingSolver.h"

#include "FairingSystem.h"
#include "NestedDissectionOrder.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// Factors this large (entries of L) take a hundred megabytes and more: such systems are left to
// the iterative solver, which needs only the matrix.
constexpr size_t MaxFactorEntries = size_t(8) << 20;
// With an earlier factor as preconditioner a solve needs a handful of steps; this many means the
// matrix has moved too far from the factored one, and a new factor is cheaper than going on.
constexpr int32_t ReusedFactorIterations = 24;

bool AllFinite(const std::vector<FVector3d>& X)
{
    return std::all_of(X.begin(), X.end(), [](const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); });
}

// A solve that claims convergence on positions that are not finite has not converged.
ESolveOutcome Checked(ESolveOutcome Outcome, const std::vector<FVector3d>& X)
{
    return Outcome == ESolveOutcome::Converged && !AllFinite(X) ? ESolveOutcome::NotConverged : Outcome;
}
} // namespace

bool FFairingSolver::Refactor(const FSparseSymmetricMatrix& M, const std::vector<FVector3d>& Points)
{
    std::vector<int32_t> Order;
    std::vector<FDissectionNode> Tree;
    ComputeNestedDissectionOrder(M, Points, Order, &Tree);
    bHasFactor = Factor.Factor(M, Order, MaxFactorEntries, &Tree) == ECholeskyStatus::Ok;
    return bHasFactor;
}

ESolveOutcome FFairingSolver::Solve(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Rows, const std::vector<int32_t>& FreeIndex,
                                    std::vector<FVector3d>& X, int32_t& IterationsOut)
{
    FLaplacianWeights L;
    L.Build(Mesh, Rows, Options.WeightType);
    FFairingSystem S;
    BuildFairingSystem(Mesh, L, FreeIndex, int32_t(X.size()), Options.Order, S);
    FSparseSymmetricMatrix M;
    std::vector<FVector3d> B;
    AssembleNormalEquations(S, Anchor, X, M, B);
    if (Progress && Progress->Cancelled()) return ESolveOutcome::Cancelled;

    const FVectorProduct3 Multiply = [&M](const std::vector<FVector3d>& In, std::vector<FVector3d>& Out) { M.Multiply(In, Out); };
    const FVectorProduct3 UseFactor = [this](const std::vector<FVector3d>& In, std::vector<FVector3d>& Out) {
        Out = In;
        Factor.Solve(Out);
    };
    const std::vector<FVector3d> Start = X;
    if (bHasFactor)
    {
        const ESolveOutcome Reused = SolveConjugateGradient3(Multiply, UseFactor, B, X, std::min(ReusedFactorIterations, Options.MaxIterations),
                                                             Options.Tolerance, Progress, IterationsOut);
        if (Reused != ESolveOutcome::NotConverged) return Checked(Reused, X);
        X = Start;
    }
    if (Refactor(M, X))
    {
        // The factor's own solution, then conjugate gradients against rounding (none needed as a rule).
        std::vector<FVector3d> Solution = B;
        Factor.Solve(Solution);
        if (AllFinite(Solution)) X = std::move(Solution);
        const ESolveOutcome Outcome = SolveConjugateGradient3(Multiply, UseFactor, B, X, Options.MaxIterations, Options.Tolerance, Progress, IterationsOut);
        if (Outcome != ESolveOutcome::NotConverged) return Checked(Outcome, X);
        X = Start;
    }
    std::vector<double> Diagonal(static_cast<size_t>(M.Size));
    for (int32_t F = 0; F < M.Size; ++F) Diagonal[size_t(F)] = M.Diagonal(F);
    const ESolveOutcome Outcome =
        SolveConjugateGradient3(Multiply, JacobiPreconditioner(Diagonal), B, X, Options.MaxIterations, Options.Tolerance, Progress, IterationsOut);
    return Checked(Outcome, X);
}
} // namespace UE::Geometry
