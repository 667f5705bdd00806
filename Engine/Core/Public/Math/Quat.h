// TQuat: a rotation as a unit quaternion (X, Y, Z, W). FQuat holds doubles.
// A * B is the rotation that applies B first, then A. Default-constructed quaternions are the identity.
#pragma once

#include "Containers/String.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"

#include <cstdio>
#include <string>

namespace UE::Math
{
template <typename T> struct TQuat
{
    using FReal = T;
    T X = 0;
    T Y = 0;
    T Z = 0;
    T W = 1;

    constexpr TQuat() = default;
    constexpr TQuat(T InX, T InY, T InZ, T InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // ForceInit gives the identity, ForceInitToZero all zero.
    constexpr explicit TQuat(EForceInit Init) : W(Init == ForceInitToZero ? T(0) : T(1)) {}
    // Rotation by AngleRad radians about the unit vector Axis (a positive angle about +Z takes +X towards +Y).
    TQuat(const TVector<T>& Axis, T AngleRad)
    {
        const T S = std::sin(AngleRad * T(0.5));
        X = Axis.X * S;
        Y = Axis.Y * S;
        Z = Axis.Z * S;
        W = std::cos(AngleRad * T(0.5));
    }
    explicit TQuat(const TRotator<T>& R) { *this = R.Quaternion(); }
    // The rotation part of a matrix (its axes must be orthogonal; scale is removed first).
    explicit TQuat(const TMatrix<T>& M) { *this = FromMatrix(M); }
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    constexpr explicit TQuat(const TQuat<U>& Q) : X(T(Q.X)), Y(T(Q.Y)), Z(T(Q.Z)), W(T(Q.W)) {}

    static const TQuat Identity;
    static TQuat MakeFromRotator(const TRotator<T>& R) { return R.Quaternion(); }
    // From (Roll, Pitch, Yaw) in degrees.
    static TQuat MakeFromEuler(const TVector<T>& Euler) { return TRotator<T>::MakeFromEuler(Euler).Quaternion(); }

    // Hamilton product: the rotation Q followed by this one.
    constexpr TQuat operator*(const TQuat& Q) const
    {
        return {W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X, W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W,
                W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z};
    }
    TQuat& operator*=(const TQuat& Q) { *this = *this * Q; return *this; }
    TVector<T> operator*(const TVector<T>& V) const { return RotateVector(V); }
    constexpr TQuat operator*(T Scale) const { return {X * Scale, Y * Scale, Z * Scale, W * Scale}; }
    constexpr TQuat operator/(T Scale) const { return {X / Scale, Y / Scale, Z / Scale, W / Scale}; }
    constexpr TQuat operator+(const TQuat& Q) const { return {X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W}; }
    constexpr TQuat operator-(const TQuat& Q) const { return {X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W}; }
    constexpr TQuat operator-() const { return {-X, -Y, -Z, -W}; }
    constexpr T operator|(const TQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }
    constexpr bool operator==(const TQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
    constexpr bool operator!=(const TQuat& Q) const { return !(*this == Q); }

    // True when both describe the same rotation within Tolerance per component (q and -q are equal).
    bool Equals(const TQuat& Q, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        const auto Near = [Tolerance](const TQuat& A, const TQuat& B) {
            return FMath::Abs(A.X - B.X) <= Tolerance && FMath::Abs(A.Y - B.Y) <= Tolerance && FMath::Abs(A.Z - B.Z) <= Tolerance &&
                   FMath::Abs(A.W - B.W) <= Tolerance;
        };
        return Near(*this, Q) || Near(*this, -Q);
    }
    bool IsIdentity(T Tolerance = T(UE_SMALL_NUMBER)) const { return Equals(Identity, Tolerance); }
    constexpr T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    T Size() const { return std::sqrt(SizeSquared()); }
    bool IsNormalized() const { return FMath::Abs(T(1) - SizeSquared()) < T(UE_THRESH_QUAT_NORMALIZED); }
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z) || !std::isfinite(W); }
    // Normalises in place; a quaternion shorter than Tolerance becomes the identity.
    void Normalize(T Tolerance = T(UE_SMALL_NUMBER))
    {
        const T S = SizeSquared();
        if (S >= Tolerance) *this = *this * (T(1) / std::sqrt(S));
        else *this = Identity;
    }
    TQuat GetNormalized(T Tolerance = T(UE_SMALL_NUMBER)) const { TQuat Q(*this); Q.Normalize(Tolerance); return Q; }
    // The inverse of a unit quaternion (its conjugate).
    constexpr TQuat Inverse() const { return {-X, -Y, -Z, W}; }

    TVector<T> RotateVector(const TVector<T>& V) const
    {
        const TVector<T> Q(X, Y, Z);
        const TVector<T> TT = (Q ^ V) * T(2);
        return V + TT * W + (Q ^ TT);
    }
    TVector<T> UnrotateVector(const TVector<T>& V) const { return Inverse().RotateVector(V); }
    TVector<T> GetAxisX() const { return RotateVector(TVector<T>(1, 0, 0)); }
    TVector<T> GetAxisY() const { return RotateVector(TVector<T>(0, 1, 0)); }
    TVector<T> GetAxisZ() const { return RotateVector(TVector<T>(0, 0, 1)); }
    TVector<T> GetForwardVector() const { return GetAxisX(); }
    TVector<T> GetRightVector() const { return GetAxisY(); }
    TVector<T> GetUpVector() const { return GetAxisZ(); }
    TVector<T> Vector() const { return GetAxisX(); }

    // Angle of rotation in radians, in [0, 2 pi].
    T GetAngle() const { return T(2) * std::acos(FMath::Clamp(W, T(-1), T(1))); }
    // Unit rotation axis; +X for (near) identity rotations.
    TVector<T> GetRotationAxis() const
    {
        const T S = std::sqrt(FMath::Max(T(1) - W * W, T(0)));
        if (S < T(1e-4)) return TVector<T>(1, 0, 0);
        return TVector<T>(X / S, Y / S, Z / S);
    }
    void ToAxisAndAngle(TVector<T>& Axis, T& AngleRad) const { Axis = GetRotationAxis(); AngleRad = GetAngle(); }
    // The same rotation with W >= 0 (rotation angle at most pi).
    TQuat GetShortestArcWith() const { return W < 0 ? -*this : *this; }
    // Flips this quaternion's sign when it lies in the other hemisphere from Other, so blends take the short way.
    void EnforceShortestArcWith(const TQuat& Other)
    {
        if ((*this | Other) < 0) *this = -*this;
    }
    // Angle in radians between two rotations.
    T AngularDistance(const TQuat& Q) const
    {
        const T InnerProd = FMath::Abs(*this | Q);
        return T(2) * std::acos(FMath::Clamp(InnerProd, T(0), T(1)));
    }

    TRotator<T> Rotator() const;
    // (Roll, Pitch, Yaw) in degrees.
    TVector<T> Euler() const { return Rotator().Euler(); }

    // The shortest rotation taking unit vector A to unit vector B.
    static TQuat FindBetweenNormals(const TVector<T>& A, const TVector<T>& B)
    {
        const T NormAB = T(1);
        T Wq = NormAB + (A | B);
        TQuat Result;
        if (Wq >= T(1e-6) * NormAB)
        {
            const TVector<T> C = A ^ B;
            Result = TQuat(C.X, C.Y, C.Z, Wq);
        }
        else
        {
            // Opposite vectors: turn half a circle about any axis perpendicular to A.
            Result = FMath::Abs(A.X) > FMath::Abs(A.Y) ? TQuat(-A.Z, 0, A.X, 0) : TQuat(0, -A.Z, A.Y, 0);
        }
        Result.Normalize();
        return Result;
    }
    // The shortest rotation taking the direction of A to the direction of B (any lengths; zero gives identity).
    static TQuat FindBetweenVectors(const TVector<T>& A, const TVector<T>& B)
    {
        const TVector<T> NA = A.GetSafeNormal(), NB = B.GetSafeNormal();
        if (NA.IsZero() || NB.IsZero()) return Identity;
        return FindBetweenNormals(NA, NB);
    }
    static TQuat FindBetween(const TVector<T>& A, const TVector<T>& B) { return FindBetweenVectors(A, B); }

    // Spherical interpolation along the shorter arc, result normalised.
    static TQuat Slerp(const TQuat& A, const TQuat& B, T Alpha)
    {
        T CosOmega = A | B;
        const T Sign = CosOmega < 0 ? T(-1) : T(1);
        CosOmega *= Sign;
        T ScaleA = T(1) - Alpha, ScaleB = Alpha * Sign;
        if (CosOmega < T(0.9999))
        {
            const T Omega = std::acos(CosOmega);
            const T InvSin = T(1) / std::sin(Omega);
            ScaleA = std::sin((T(1) - Alpha) * Omega) * InvSin;
            ScaleB = Sign * std::sin(Alpha * Omega) * InvSin;
        }
        return (A * ScaleA + B * ScaleB).GetNormalized();
    }
    static TQuat FastLerp(const TQuat& A, const TQuat& B, T Alpha)
    {
        const T Bias = (A | B) >= 0 ? T(1) : T(-1);
        return B * (Alpha * Bias) + A * (T(1) - Alpha);
    }

    static TQuat FromMatrix(const TMatrix<T>& InM);

    FString ToString() const
    {
        char Buffer[128];
        std::snprintf(Buffer, sizeof(Buffer), "X=%.9f Y=%.9f Z=%.9f W=%.9f", double(X), double(Y), double(Z), double(W));
        return Buffer;
    }
};

template <typename T> inline const TQuat<T> TQuat<T>::Identity(0, 0, 0, 1);

template <typename T> TRotator<T> TQuat<T>::Rotator() const
{
    // Read the angles off the rotated axes; see TRotator for the order Roll, Pitch, Yaw.
    const TVector<T> AX = GetAxisX(), AY = GetAxisY(), AZ = GetAxisZ();
    const T CosPitch = std::sqrt(AX.X * AX.X + AX.Y * AX.Y);
    const T Pitch = FMath::RadiansToDegrees(std::atan2(AX.Z, CosPitch));
    if (CosPitch < T(1e-7))
    {
        // Looking straight up or down: yaw and roll turn about the same axis, so put it all in yaw.
        return TRotator<T>(Pitch, FMath::RadiansToDegrees(std::atan2(-AY.X, AY.Y)), T(0));
    }
    return TRotator<T>(Pitch, FMath::RadiansToDegrees(std::atan2(AX.Y, AX.X)), FMath::RadiansToDegrees(std::atan2(-AY.Z, AZ.Z)));
}

template <typename T> TQuat<T> TQuat<T>::FromMatrix(const TMatrix<T>& InM)
{
    const TMatrix<T> Unscaled = InM.GetMatrixWithoutScale();
    const auto& M = Unscaled.M;
    const T Trace = M[0][0] + M[1][1] + M[2][2];
    TQuat Q;
    if (Trace > 0)
    {
        const T S = T(0.5) / std::sqrt(Trace + T(1));
        Q = TQuat((M[1][2] - M[2][1]) * S, (M[2][0] - M[0][2]) * S, (M[0][1] - M[1][0]) * S, T(0.25) / S);
    }
    else if (M[0][0] > M[1][1] && M[0][0] > M[2][2])
    {
        const T S = T(2) * std::sqrt(T(1) + M[0][0] - M[1][1] - M[2][2]);
        Q = TQuat(T(0.25) * S, (M[0][1] + M[1][0]) / S, (M[0][2] + M[2][0]) / S, (M[1][2] - M[2][1]) / S);
    }
    else if (M[1][1] > M[2][2])
    {
        const T S = T(2) * std::sqrt(T(1) + M[1][1] - M[0][0] - M[2][2]);
        Q = TQuat((M[0][1] + M[1][0]) / S, T(0.25) * S, (M[1][2] + M[2][1]) / S, (M[2][0] - M[0][2]) / S);
    }
    else
    {
        const T S = T(2) * std::sqrt(T(1) + M[2][2] - M[0][0] - M[1][1]);
        Q = TQuat((M[0][2] + M[2][0]) / S, (M[1][2] + M[2][1]) / S, T(0.25) * S, (M[0][1] - M[1][0]) / S);
    }
    Q.Normalize();
    return Q;
}
} // namespace UE::Math

#include "Math/Vector.h"
#include "Math/Rotator.h"
#include "Math/Matrix.h"
