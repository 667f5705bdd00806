// TMatrix: a 4x4 matrix for row vectors: a point P maps to (P, 1) * M, so rows 0..2 are the images of the
// X, Y and Z axes and row 3 the translation. A * B applies A first, then B. Default-constructed matrices are the identity.
#pragma once

#include "Containers/String.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"
#include "Math/Plane.h"
#include "Math/Vector.h"

#include <cstdio>
#include <string>

namespace UE::Math
{
template <typename T> struct alignas(16) TMatrix
{
    using FReal = T;
    T M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    constexpr TMatrix() = default;
    // ForceInit gives the zero matrix.
    constexpr explicit TMatrix(EForceInit) : M{} {}
    constexpr TMatrix(const TPlane<T>& X, const TPlane<T>& Y, const TPlane<T>& Z, const TPlane<T>& W)
        : M{{X.X, X.Y, X.Z, X.W}, {Y.X, Y.Y, Y.Z, Y.W}, {Z.X, Z.Y, Z.Z, Z.W}, {W.X, W.Y, W.Z, W.W}}
    {
    }
    // Axes as rows 0..2 (fourth column 0) and the origin as row 3 (fourth column 1).
    constexpr TMatrix(const TVector<T>& X, const TVector<T>& Y, const TVector<T>& Z, const TVector<T>& W)
        : M{{X.X, X.Y, X.Z, 0}, {Y.X, Y.Y, Y.Z, 0}, {Z.X, Z.Y, Z.Z, 0}, {W.X, W.Y, W.Z, 1}}
    {
    }
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>> explicit TMatrix(const TMatrix<U>& O)
    {
        for (int R = 0; R < 4; ++R)
            for (int C = 0; C < 4; ++C) M[R][C] = T(O.M[R][C]);
    }

    static const TMatrix Identity;
    void SetIdentity() { *this = TMatrix(); }

    TMatrix operator*(const TMatrix& O) const
    {
        TMatrix R(ForceInit);
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J)
                R.M[I][J] = M[I][0] * O.M[0][J] + M[I][1] * O.M[1][J] + M[I][2] * O.M[2][J] + M[I][3] * O.M[3][J];
        return R;
    }
    TMatrix& operator*=(const TMatrix& O) { *this = *this * O; return *this; }
    TMatrix operator+(const TMatrix& O) const
    {
        TMatrix R(ForceInit);
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J) R.M[I][J] = M[I][J] + O.M[I][J];
        return R;
    }
    TMatrix operator*(T S) const
    {
        TMatrix R(ForceInit);
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J) R.M[I][J] = M[I][J] * S;
        return R;
    }
    bool operator==(const TMatrix& O) const
    {
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J)
                if (M[I][J] != O.M[I][J]) return false;
        return true;
    }
    bool operator!=(const TMatrix& O) const { return !(*this == O); }
    bool Equals(const TMatrix& O, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J)
                if (FMath::Abs(M[I][J] - O.M[I][J]) > Tolerance) return false;
        return true;
    }

    // V * M with all four components.
    TVector4<T> TransformFVector4(const TVector4<T>& V) const
    {
        return TVector4<T>(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0] + V.W * M[3][0], V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1] + V.W * M[3][1],
                           V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2] + V.W * M[3][2], V.X * M[0][3] + V.Y * M[1][3] + V.Z * M[2][3] + V.W * M[3][3]);
    }
    // (P, 1) * M; no division by W.
    TVector4<T> TransformPosition(const TVector<T>& P) const { return TransformFVector4(TVector4<T>(P, T(1))); }
    // (V, 0) * M: rotation and scale, no translation.
    TVector4<T> TransformVector(const TVector<T>& V) const { return TransformFVector4(TVector4<T>(V, T(0))); }
    // The point that TransformPosition maps to P (for an invertible affine matrix).
    TVector<T> InverseTransformPosition(const TVector<T>& P) const { return TVector<T>(Inverse().TransformPosition(P)); }
    TVector<T> InverseTransformVector(const TVector<T>& V) const { return TVector<T>(Inverse().TransformVector(V)); }

    TMatrix GetTransposed() const
    {
        TMatrix R(ForceInit);
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J) R.M[I][J] = M[J][I];
        return R;
    }
    T Determinant() const
    {
        return M[0][0] * Minor(0, 0) - M[0][1] * Minor(0, 1) + M[0][2] * Minor(0, 2) - M[0][3] * Minor(0, 3);
    }
    // Determinant of the upper 3x3 (negative when the matrix mirrors).
    T RotDeterminant() const
    {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[1][0] * (M[0][1] * M[2][2] - M[0][2] * M[2][1]) +
               M[2][0] * (M[0][1] * M[1][2] - M[0][2] * M[1][1]);
    }
    // The inverse; a singular matrix (|determinant| below 1e-30) gives the identity.
    TMatrix Inverse() const
    {
        const T Det = Determinant();
        if (FMath::Abs(Det) < T(1e-30)) return TMatrix();
        return InverseWithDeterminant(Det);
    }
    // The inverse without a singularity check.
    TMatrix InverseFast() const { return InverseWithDeterminant(Determinant()); }

    TVector<T> GetOrigin() const { return TVector<T>(M[3][0], M[3][1], M[3][2]); }
    void SetOrigin(const TVector<T>& V) { M[3][0] = V.X; M[3][1] = V.Y; M[3][2] = V.Z; }
    TMatrix ConcatTranslation(const TVector<T>& V) const
    {
        TMatrix R(*this);
        R.M[3][0] += V.X;
        R.M[3][1] += V.Y;
        R.M[3][2] += V.Z;
        return R;
    }
    void RemoveTranslation() { M[3][0] = M[3][1] = M[3][2] = 0; }
    // Row of an axis (EAxis::X, Y or Z), including its scale.
    TVector<T> GetScaledAxis(EAxis::Type Axis) const
    {
        const int R = Axis == EAxis::X ? 0 : (Axis == EAxis::Y ? 1 : 2);
        return TVector<T>(M[R][0], M[R][1], M[R][2]);
    }
    void GetScaledAxes(TVector<T>& X, TVector<T>& Y, TVector<T>& Z) const
    {
        X = GetScaledAxis(EAxis::X);
        Y = GetScaledAxis(EAxis::Y);
        Z = GetScaledAxis(EAxis::Z);
    }
    TVector<T> GetUnitAxis(EAxis::Type Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }
    void GetUnitAxes(TVector<T>& X, TVector<T>& Y, TVector<T>& Z) const
    {
        X = GetUnitAxis(EAxis::X);
        Y = GetUnitAxis(EAxis::Y);
        Z = GetUnitAxis(EAxis::Z);
    }
    // Sets row 0, 1 or 2.
    void SetAxis(int Index, const TVector<T>& V) { M[Index][0] = V.X; M[Index][1] = V.Y; M[Index][2] = V.Z; }
    void SetAxes(const TVector<T>& X, const TVector<T>& Y, const TVector<T>& Z, const TVector<T>& Origin = TVector<T>())
    {
        SetAxis(0, X);
        SetAxis(1, Y);
        SetAxis(2, Z);
        SetOrigin(Origin);
    }
    TVector<T> GetColumn(int I) const { return TVector<T>(M[0][I], M[1][I], M[2][I]); }
    void SetColumn(int I, const TVector<T>& V) { M[0][I] = V.X; M[1][I] = V.Y; M[2][I] = V.Z; }

    // Length of each axis row; axes shorter than Tolerance count as 0.
    TVector<T> GetScaleVector(T Tolerance = T(UE_SMALL_NUMBER)) const
    {
        TVector<T> S;
        for (int I = 0; I < 3; ++I)
        {
            const T Sq = M[I][0] * M[I][0] + M[I][1] * M[I][1] + M[I][2] * M[I][2];
            S[I] = Sq > Tolerance ? std::sqrt(Sq) : T(0);
        }
        return S;
    }
    // Makes each axis row unit length (rows shorter than Tolerance are left alone).
    void RemoveScaling(T Tolerance = T(UE_SMALL_NUMBER))
    {
        for (int I = 0; I < 3; ++I)
        {
            const T Sq = M[I][0] * M[I][0] + M[I][1] * M[I][1] + M[I][2] * M[I][2];
            if (Sq > Tolerance)
            {
                const T R = T(1) / std::sqrt(Sq);
                M[I][0] *= R;
                M[I][1] *= R;
                M[I][2] *= R;
            }
        }
    }
    TMatrix GetMatrixWithoutScale(T Tolerance = T(UE_SMALL_NUMBER)) const { TMatrix R(*this); R.RemoveScaling(Tolerance); return R; }
    // Scales the whole matrix: the point scale applies after this matrix.
    TMatrix ApplyScale(T Scale) const
    {
        TMatrix S;
        S.M[0][0] = S.M[1][1] = S.M[2][2] = Scale;
        return S * *this;
    }
    T GetMaximumAxisScale() const { return GetScaleVector().GetMax(); }

    TRotator<T> Rotator() const { return ToQuat().Rotator(); }
    TQuat<T> ToQuat() const { return TQuat<T>::FromMatrix(*this); }
    bool ContainsNaN() const
    {
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J)
                if (!std::isfinite(M[I][J])) return true;
        return false;
    }

    FString ToString() const
    {
        std::string S;
        char Buffer[128];
        for (int I = 0; I < 4; ++I)
        {
            std::snprintf(Buffer, sizeof(Buffer), "[%g %g %g %g] ", double(M[I][0]), double(M[I][1]), double(M[I][2]), double(M[I][3]));
            S += Buffer;
        }
        return S;
    }

private:
    // Determinant of the 3x3 left after deleting row R and column C.
    T Minor(int R, int C) const
    {
        T Sub[3][3];
        for (int I = 0, SI = 0; I < 4; ++I)
        {
            if (I == R) continue;
            for (int J = 0, SJ = 0; J < 4; ++J)
            {
                if (J == C) continue;
                Sub[SI][SJ++] = M[I][J];
            }
            ++SI;
        }
        return Sub[0][0] * (Sub[1][1] * Sub[2][2] - Sub[1][2] * Sub[2][1]) - Sub[0][1] * (Sub[1][0] * Sub[2][2] - Sub[1][2] * Sub[2][0]) +
               Sub[0][2] * (Sub[1][0] * Sub[2][1] - Sub[1][1] * Sub[2][0]);
    }
    TMatrix InverseWithDeterminant(T Det) const
    {
        TMatrix R(ForceInit);
        const T InvDet = T(1) / Det;
        for (int I = 0; I < 4; ++I)
            for (int J = 0; J < 4; ++J)
            {
                const T Cofactor = ((I + J) % 2 == 0 ? T(1) : T(-1)) * Minor(J, I);
                R.M[I][J] = Cofactor * InvDet;
            }
        return R;
    }
};

template <typename T> inline const TMatrix<T> TMatrix<T>::Identity{};
} // namespace UE::Math

#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/RotationMatrix.h"
#include "Math/PerspectiveMatrix.h"
