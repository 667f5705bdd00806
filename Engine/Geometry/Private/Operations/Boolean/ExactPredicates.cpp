#include "Operations/Boolean/ExactPredicates.h"

#include <cmath>
#include <cstdint>

namespace UE::Geometry::BooleanPredicates
{
namespace
{
// A non-overlapping expansion: the exact value is the sum of its components, smallest first, zeros
// dropped. It lives on the stack with room for the largest one the 3D determinant can make (each
// product of expansions of sizes m and n has at most 2mn components), so that the exact path, which
// flat and structured meshes (boxes, CAD faces, grid-like scans) reach often, never allocates.
template <int32_t Capacity> struct TExpansion
{
    double C[Capacity];
    int32_t N = 0;
};

void TwoSum(double A, double B, double& Sum, double& Err)
{
    Sum = A + B;
    const double BVirtual = Sum - A;
    const double AVirtual = Sum - BVirtual;
    Err = (A - AVirtual) + (B - BVirtual);
}

TExpansion<2> Difference(double A, double B)
{
    TExpansion<2> E;
    double Hi, Lo;
    TwoSum(A, -B, Hi, Lo);
    if (Lo != 0.0) E.C[E.N++] = Lo;
    E.C[E.N++] = Hi;
    return E;
}

// Adds one double to an expansion, exactly and in place (each component is written at or before the
// slot it was read from).
template <int32_t Cap> void Grow(TExpansion<Cap>& E, double B)
{
    double Q = B;
    int32_t Out = 0;
    for (int32_t I = 0; I < E.N; ++I)
    {
        double Sum, Err;
        TwoSum(Q, E.C[I], Sum, Err);
        if (Err != 0.0) E.C[Out++] = Err;
        Q = Sum;
    }
    E.C[Out++] = Q;
    E.N = Out;
}

template <int32_t Cap, int32_t CapF> void AddTo(TExpansion<Cap>& E, const TExpansion<CapF>& F, double Sign = 1.0)
{
    for (int32_t I = 0; I < F.N; ++I) Grow(E, Sign * F.C[I]);
}

// H += E * F, exactly.
template <int32_t Cap, int32_t CapE, int32_t CapF> void AddProduct(TExpansion<Cap>& H, const TExpansion<CapE>& E, const TExpansion<CapF>& F, double Sign = 1.0)
{
    for (int32_t J = 0; J < F.N; ++J)
        for (int32_t I = 0; I < E.N; ++I)
        {
            const double Product = E.C[I] * F.C[J];
            const double Err = std::fma(E.C[I], F.C[J], -Product);
            if (Err != 0.0) Grow(H, Sign * Err);
            Grow(H, Sign * Product);
        }
}

template <int32_t Cap> int Sign(const TExpansion<Cap>& E)
{
    // Components never overlap, so the largest non-zero one carries the sign.
    for (int32_t I = E.N; I-- > 0;)
    {
        if (E.C[I] > 0.0) return 1;
        if (E.C[I] < 0.0) return -1;
    }
    return 0;
}

// Relative error bounds of the filters, a little above the worst case of the plain evaluation.
constexpr double Orient2DBound = 4.0e-16;
constexpr double Orient3DBound = 1.0e-15;

int Orient2DExact(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    const TExpansion<2> Ux = Difference(B.X, A.X), Uy = Difference(B.Y, A.Y);
    const TExpansion<2> Vx = Difference(C.X, A.X), Vy = Difference(C.Y, A.Y);
    TExpansion<20> Det;
    AddProduct(Det, Ux, Vy);
    AddProduct(Det, Uy, Vx, -1.0);
    return Sign(Det);
}

// One component of U x V: A1 * B2 - A2 * B1.
TExpansion<20> CrossComponent(const TExpansion<2>& A1, const TExpansion<2>& B2, const TExpansion<2>& A2, const TExpansion<2>& B1)
{
    TExpansion<20> Out;
    AddProduct(Out, A1, B2);
    AddProduct(Out, A2, B1, -1.0);
    return Out;
}

int Orient3DExact(const FVector3d& A, const FVector3d& B, const FVector3d& C, const FVector3d& D)
{
    const TExpansion<2> Ux = Difference(B.X, A.X), Uy = Difference(B.Y, A.Y), Uz = Difference(B.Z, A.Z);
    const TExpansion<2> Vx = Difference(C.X, A.X), Vy = Difference(C.Y, A.Y), Vz = Difference(C.Z, A.Z);
    const TExpansion<2> Wx = Difference(D.X, A.X), Wy = Difference(D.Y, A.Y), Wz = Difference(D.Z, A.Z);
    // (U x V) . W
    const TExpansion<20> Nx = CrossComponent(Uy, Vz, Uz, Vy);
    const TExpansion<20> Ny = CrossComponent(Uz, Vx, Ux, Vz);
    const TExpansion<20> Nz = CrossComponent(Ux, Vy, Uy, Vx);
    TExpansion<200> Det;
    AddProduct(Det, Nx, Wx);
    AddProduct(Det, Ny, Wy);
    AddProduct(Det, Nz, Wz);
    return Sign(Det);
}
} // namespace

int Orient2D(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    const double L = (B.X - A.X) * (C.Y - A.Y);
    const double R = (B.Y - A.Y) * (C.X - A.X);
    const double Det = L - R;
    const double Bound = Orient2DBound * (std::fabs(L) + std::fabs(R));
    if (Det > Bound) return 1;
    if (-Det > Bound) return -1;
    if (L == 0.0 && R == 0.0) return 0;
    // Two equal points make the determinant exactly zero: common for neighbours sharing corners.
    if (A == B || B == C || C == A) return 0;
    return Orient2DExact(A, B, C);
}

int Orient2DProjected(const FVector3d& A, const FVector3d& B, const FVector3d& C, int Axis)
{
    const int I = (Axis + 1) % 3, J = (Axis + 2) % 3;
    return Orient2D(FVector2d(A[I], A[J]), FVector2d(B[I], B[J]), FVector2d(C[I], C[J]));
}

int Orient3D(const FVector3d& A, const FVector3d& B, const FVector3d& C, const FVector3d& D)
{
    const double Ux = B.X - A.X, Uy = B.Y - A.Y, Uz = B.Z - A.Z;
    const double Vx = C.X - A.X, Vy = C.Y - A.Y, Vz = C.Z - A.Z;
    const double Wx = D.X - A.X, Wy = D.Y - A.Y, Wz = D.Z - A.Z;
    const double Det = Wx * (Uy * Vz - Uz * Vy) + Wy * (Uz * Vx - Ux * Vz) + Wz * (Ux * Vy - Uy * Vx);
    const double Permanent = std::fabs(Wx) * (std::fabs(Uy * Vz) + std::fabs(Uz * Vy)) +
                             std::fabs(Wy) * (std::fabs(Uz * Vx) + std::fabs(Ux * Vz)) +
                             std::fabs(Wz) * (std::fabs(Ux * Vy) + std::fabs(Uy * Vx));
    const double Bound = Orient3DBound * Permanent;
    if (Det > Bound) return 1;
    if (-Det > Bound) return -1;
    if (Permanent == 0.0) return 0;
    if (A == B || A == C || A == D || B == C || B == D || C == D) return 0;
    return Orient3DExact(A, B, C, D);
}
} // namespace UE::Geometry::BooleanPredicates
