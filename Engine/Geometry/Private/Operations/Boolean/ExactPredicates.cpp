#include "Operations/Boolean/ExactPredicates.h"

#include <cmath>
#include <vector>

namespace UE::Geometry::BooleanPredicates
{
namespace
{
// A non-overlapping expansion: the exact value is the sum of its components, smallest first.
using FExpansion = std::vector<double>;

void TwoSum(double A, double B, double& Sum, double& Err)
{
    Sum = A + B;
    const double BVirtual = Sum - A;
    const double AVirtual = Sum - BVirtual;
    Err = (A - AVirtual) + (B - BVirtual);
}

FExpansion Difference(double A, double B)
{
    double Hi, Lo;
    TwoSum(A, -B, Hi, Lo);
    return FExpansion{Lo, Hi};
}

// Adds one double to an expansion (exactly).
FExpansion Grow(const FExpansion& E, double B)
{
    FExpansion H;
    H.reserve(E.size() + 1);
    double Q = B;
    for (double Component : E)
    {
        double Sum, Err;
        TwoSum(Q, Component, Sum, Err);
        if (Err != 0.0) H.push_back(Err);
        Q = Sum;
    }
    H.push_back(Q);
    return H;
}

FExpansion Add(const FExpansion& E, const FExpansion& F)
{
    FExpansion H = E;
    for (double Component : F) H = Grow(H, Component);
    return H;
}

FExpansion Negate(FExpansion E)
{
    for (double& Component : E) Component = -Component;
    return E;
}

FExpansion Scale(const FExpansion& E, double B)
{
    FExpansion H;
    for (double Component : E)
    {
        const double Product = Component * B;
        const double Err = std::fma(Component, B, -Product);
        if (Err != 0.0) H = Grow(H, Err);
        H = Grow(H, Product);
    }
    return H;
}

FExpansion Multiply(const FExpansion& E, const FExpansion& F)
{
    FExpansion H;
    for (double Component : F) H = Add(H, Scale(E, Component));
    return H;
}

int Sign(const FExpansion& E)
{
    // Components never overlap, so the largest non-zero one carries the sign.
    for (size_t I = E.size(); I-- > 0;)
    {
        if (E[I] > 0.0) return 1;
        if (E[I] < 0.0) return -1;
    }
    return 0;
}

// Relative error bounds of the filters, a little above the worst case of the plain evaluation.
constexpr double Orient2DBound = 4.0e-16;
constexpr double Orient3DBound = 1.0e-15;

int Orient2DExact(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    const FExpansion Ux = Difference(B.X, A.X), Uy = Difference(B.Y, A.Y);
    const FExpansion Vx = Difference(C.X, A.X), Vy = Difference(C.Y, A.Y);
    return Sign(Add(Multiply(Ux, Vy), Negate(Multiply(Uy, Vx))));
}

int Orient3DExact(const FVector3d& A, const FVector3d& B, const FVector3d& C, const FVector3d& D)
{
    const FExpansion Ux = Difference(B.X, A.X), Uy = Difference(B.Y, A.Y), Uz = Difference(B.Z, A.Z);
    const FExpansion Vx = Difference(C.X, A.X), Vy = Difference(C.Y, A.Y), Vz = Difference(C.Z, A.Z);
    const FExpansion Wx = Difference(D.X, A.X), Wy = Difference(D.Y, A.Y), Wz = Difference(D.Z, A.Z);
    // (U x V) . W
    const FExpansion Nx = Add(Multiply(Uy, Vz), Negate(Multiply(Uz, Vy)));
    const FExpansion Ny = Add(Multiply(Uz, Vx), Negate(Multiply(Ux, Vz)));
    const FExpansion Nz = Add(Multiply(Ux, Vy), Negate(Multiply(Uy, Vx)));
    return Sign(Add(Add(Multiply(Nx, Wx), Multiply(Ny, Wy)), Multiply(Nz, Wz)));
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
    return Orient3DExact(A, B, C, D);
}
} // namespace UE::Geometry::BooleanPredicates
