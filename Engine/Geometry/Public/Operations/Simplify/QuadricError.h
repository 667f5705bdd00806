// FQuadricErrord: the symmetric quadric of the squared distances to a set of weighted planes, as the
// simplifier accumulates it per vertex. Evaluate(P) is the weighted sum of squared plane distances at
// P; SolveMinimum finds the point where that sum is least, when the planes pin one down.
#pragma once

#include "Math/Vector.h"

#include <cmath>

namespace UE::Geometry
{
struct FQuadricErrord
{
    // The upper triangle of A (xx, xy, xz, yy, yz, zz), the vector b and the constant c of
    // Q(P) = P'AP + 2 b'P + c.
    double Axx = 0, Axy = 0, Axz = 0, Ayy = 0, Ayz = 0, Azz = 0;
    double Bx = 0, By = 0, Bz = 0;
    double C = 0;

    // The quadric of the plane N.P + D = 0 (N unit length), scaled by Weight.
    static FQuadricErrord FromPlane(const FVector3d& N, double D, double Weight)
    {
        FQuadricErrord Q;
        Q.Axx = Weight * N.X * N.X;
        Q.Axy = Weight * N.X * N.Y;
        Q.Axz = Weight * N.X * N.Z;
        Q.Ayy = Weight * N.Y * N.Y;
        Q.Ayz = Weight * N.Y * N.Z;
        Q.Azz = Weight * N.Z * N.Z;
        Q.Bx = Weight * N.X * D;
        Q.By = Weight * N.Y * D;
        Q.Bz = Weight * N.Z * D;
        Q.C = Weight * D * D;
        return Q;
    }

    FQuadricErrord& operator+=(const FQuadricErrord& O)
    {
        Axx += O.Axx; Axy += O.Axy; Axz += O.Axz; Ayy += O.Ayy; Ayz += O.Ayz; Azz += O.Azz;
        Bx += O.Bx; By += O.By; Bz += O.Bz;
        C += O.C;
        return *this;
    }
    FQuadricErrord operator+(const FQuadricErrord& O) const
    {
        FQuadricErrord R = *this;
        R += O;
        return R;
    }

    double Evaluate(const FVector3d& P) const
    {
        const double X = P.X, Y = P.Y, Z = P.Z;
        return X * (Axx * X + 2 * (Axy * Y + Axz * Z + Bx)) + Y * (Ayy * Y + 2 * (Ayz * Z + By)) + Z * (Azz * Z + 2 * Bz) + C;
    }

    // The minimiser of Q, when A is well conditioned relative to its own scale; false otherwise.
    bool SolveMinimum(FVector3d& PointOut, double RelativeDeterminantTolerance = 1e-10) const
    {
        const double C00 = Ayy * Azz - Ayz * Ayz;
        const double C01 = Axz * Ayz - Axy * Azz;
        const double C02 = Axy * Ayz - Axz * Ayy;
        const double Det = Axx * C00 + Axy * C01 + Axz * C02;
        const double Scale = Axx + Ayy + Azz;
        if (!(Scale > 0) || !(std::abs(Det) > RelativeDeterminantTolerance * Scale * Scale * Scale)) return false;
        const double C11 = Axx * Azz - Axz * Axz;
        const double C12 = Axy * Axz - Axx * Ayz;
        const double C22 = Axx * Ayy - Axy * Axy;
        const double InvDet = 1.0 / Det;
        PointOut.X = -(C00 * Bx + C01 * By + C02 * Bz) * InvDet;
        PointOut.Y = -(C01 * Bx + C11 * By + C12 * Bz) * InvDet;
        PointOut.Z = -(C02 * Bx + C12 * By + C22 * Bz) * InvDet;
        return true;
    }
};
} // namespace UE::Geometry
