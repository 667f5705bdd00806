// TRotator: a rotation as Pitch, Yaw and Roll in degrees.
// Yaw turns about +Z taking +X towards +Y; Pitch turns about Y taking +X towards +Z (nose up);
// Roll turns about X taking +Y towards -Z (the right side dips when looking along +X with Z up).
// The rotation applies Roll first, then Pitch, then Yaw.
#pragma once

#include "Containers/String.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"

#include <cstdio>
#include <string>

namespace UE::Math
{
template <typename T> struct TRotator
{
    using FReal = T;
    T Pitch = 0;
    T Yaw = 0;
    T Roll = 0;

    constexpr TRotator() = default;
    constexpr TRotator(T InPitch, T InYaw, T InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
    constexpr explicit TRotator(T All) : Pitch(All), Yaw(All), Roll(All) {}
    constexpr explicit TRotator(EForceInit) {}
    explicit TRotator(const TQuat<T>& Q) { *this = Q.Rotator(); }
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    constexpr explicit TRotator(const TRotator<U>& R) : Pitch(T(R.Pitch)), Yaw(T(R.Yaw)), Roll(T(R.Roll)) {}

    static const TRotator ZeroRotator;

    constexpr TRotator operator+(const TRotator& R) const { return {Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll}; }
    constexpr TRotator operator-(const TRotator& R) const { return {Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll}; }
    constexpr TRotator operator-() const { return {-Pitch, -Yaw, -Roll}; }
    template <typename S> constexpr TRotator operator*(S Scale) const { return {T(Pitch * Scale), T(Yaw * Scale), T(Roll * Scale)}; }
    constexpr TRotator& operator+=(const TRotator& R) { Pitch += R.Pitch; Yaw += R.Yaw; Roll += R.Roll; return *this; }
    constexpr TRotator& operator-=(const TRotator& R) { Pitch -= R.Pitch; Yaw -= R.Yaw; Roll -= R.Roll; return *this; }
    template <typename S> constexpr TRotator& operator*=(S Scale) { *this = *this * Scale; return *this; }
    constexpr bool operator==(const TRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
    constexpr bool operator!=(const TRotator& R) const { return !(*this == R); }

    // An angle brought into [0, 360).
    static T ClampAxis(T Angle)
    {
        Angle = std::fmod(Angle, T(360));
        if (Angle < T(0)) Angle += T(360);
        return Angle;
    }
    // An angle brought into (-180, 180].
    static T NormalizeAxis(T Angle)
    {
        Angle = ClampAxis(Angle);
        if (Angle > T(180)) Angle -= T(360);
        return Angle;
    }

    // Same rotation with every angle in (-180, 180].
    TRotator GetNormalized() const { return {NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll)}; }
    void Normalize() { *this = GetNormalized(); }
    // Same rotation with every angle in [0, 360).
    TRotator Clamp() const { return {ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)}; }
    TRotator GetDenormalized() const { return Clamp(); }

    constexpr bool IsZero() const { return Pitch == 0 && Yaw == 0 && Roll == 0; }
    // True when every angle is within Tolerance degrees of zero, modulo 360.
    bool IsNearlyZero(T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return FMath::Abs(NormalizeAxis(Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw)) <= Tolerance && FMath::Abs(NormalizeAxis(Roll)) <= Tolerance;
    }
    // Angle-by-angle comparison modulo 360 (not a comparison of the rotations they describe).
    bool Equals(const TRotator& R, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance &&
               FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
    }
    bool ContainsNaN() const { return !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll); }

    // The rotation as a unit quaternion.
    TQuat<T> Quaternion() const
    {
        const TQuat<T> YawQ(TVector<T>(0, 0, 1), FMath::DegreesToRadians(Yaw));
        const TQuat<T> PitchQ(TVector<T>(0, -1, 0), FMath::DegreesToRadians(Pitch));
        const TQuat<T> RollQ(TVector<T>(-1, 0, 0), FMath::DegreesToRadians(Roll));
        return YawQ * PitchQ * RollQ;
    }
    // The forward direction: +X rotated by this rotation.
    TVector<T> Vector() const
    {
        const T P = FMath::DegreesToRadians(Pitch), Y = FMath::DegreesToRadians(Yaw);
        const T CP = std::cos(P);
        return TVector<T>(CP * std::cos(Y), CP * std::sin(Y), std::sin(P));
    }
    TVector<T> RotateVector(const TVector<T>& V) const { return Quaternion().RotateVector(V); }
    TVector<T> UnrotateVector(const TVector<T>& V) const { return Quaternion().UnrotateVector(V); }
    // The rotation that undoes this one.
    TRotator GetInverse() const { return Quaternion().Inverse().Rotator(); }
    // (Roll, Pitch, Yaw) in degrees.
    constexpr TVector<T> Euler() const { return TVector<T>(Roll, Pitch, Yaw); }
    static constexpr TRotator MakeFromEuler(const TVector<T>& Euler) { return TRotator(Euler.Y, Euler.Z, Euler.X); }

    FString ToString() const
    {
        char Buffer[96];
        std::snprintf(Buffer, sizeof(Buffer), "P=%f Y=%f R=%f", double(Pitch), double(Yaw), double(Roll));
        return Buffer;
    }
};

template <typename T> inline const TRotator<T> TRotator<T>::ZeroRotator(0, 0, 0);
} // namespace UE::Math

#include "Math/Vector.h"
#include "Math/Quat.h"
