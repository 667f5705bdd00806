// Preconditioned conjugate gradients for a symmetric positive definite system with three right-hand
// sides at once (the x, y and z of positions), each with its own step lengths. The matrix and the
// preconditioner are given as product functions, so that a diagonal (Jacobi) preconditioner and an
// earlier Cholesky factor serve alike; Cancelled is polled every few iterations.
#pragma once

#include "Math/Vector.h"
#include "Util/ProgressCancel.h"

#include <cmath>
#include <functional>
#include <vector>

namespace UE::Geometry
{
enum class ESolveOutcome : uint8_t
{
    Converged,
    NotConverged,
    Cancelled
};

using FVectorProduct3 = std::function<void(const std::vector<FVector3d>&, std::vector<FVector3d>&)>;

/** The inverse of the matrix's diagonal as a preconditioner; zero entries pass through. */
inline FVectorProduct3 JacobiPreconditioner(const std::vector<double>& Diagonal)
{
    return [&Diagonal](const std::vector<FVector3d>& In, std::vector<FVector3d>& Out) {
        for (size_t I = 0; I < In.size(); ++I) Out[I] = Diagonal[I] > 0 ? In[I] / Diagonal[I] : In[I];
    };
}

// X holds the start on entry and the solution on return. Converged when the residual is at most
// Tolerance times the right-hand side (both as Euclidean norms over all three coordinates).
inline ESolveOutcome SolveConjugateGradient3(const FVectorProduct3& Multiply, const FVectorProduct3& Precondition, const std::vector<FVector3d>& B,
                                             std::vector<FVector3d>& X, int32_t MaxIterations, double Tolerance, FProgressCancel* Progress,
                                             int32_t& IterationsOut)
{
    const size_t N = B.size();
    std::vector<FVector3d> R(N), Z(N), P(N), AP(N);
    Multiply(X, AP);
    FVector3d BNorm(0, 0, 0);
    for (size_t I = 0; I < N; ++I)
    {
        R[I] = B[I] - AP[I];
        BNorm += B[I] * B[I];
    }
    const auto Dot3 = [N](const std::vector<FVector3d>& A, const std::vector<FVector3d>& C) {
        FVector3d Sum(0, 0, 0);
        for (size_t I = 0; I < N; ++I) Sum += A[I] * C[I];
        return Sum;
    };
    const double Threshold = Tolerance * Tolerance * std::max(BNorm.X + BNorm.Y + BNorm.Z, 1e-300);
    IterationsOut = 0;
    FVector3d RR = Dot3(R, R);
    if (RR.X + RR.Y + RR.Z <= Threshold) return ESolveOutcome::Converged;
    Precondition(R, Z);
    P = Z;
    FVector3d RZ = Dot3(R, Z);
    for (; IterationsOut < MaxIterations; ++IterationsOut)
    {
        if (Progress && IterationsOut % 32 == 0 && Progress->Cancelled()) return ESolveOutcome::Cancelled;
        Multiply(P, AP);
        const FVector3d PAP = Dot3(P, AP);
        FVector3d Alpha;
        for (int32_t C = 0; C < 3; ++C) Alpha[C] = PAP[C] > 0 ? RZ[C] / PAP[C] : 0.0;
        for (size_t I = 0; I < N; ++I)
        {
            X[I] += Alpha * P[I];
            R[I] -= Alpha * AP[I];
        }
        RR = Dot3(R, R);
        if (RR.X + RR.Y + RR.Z <= Threshold)
        {
            ++IterationsOut;
            return ESolveOutcome::Converged;
        }
        Precondition(R, Z);
        const FVector3d RZNew = Dot3(R, Z);
        FVector3d Beta;
        for (int32_t C = 0; C < 3; ++C) Beta[C] = RZ[C] > 0 ? RZNew[C] / RZ[C] : 0.0;
        RZ = RZNew;
        for (size_t I = 0; I < N; ++I) P[I] = Z[I] + Beta * P[I];
    }
    return ESolveOutcome::NotConverged;
}
} // namespace UE::Geometry
