// TMathUtil: the constants and clamped scalar helpers of the geometry code. FMathd for doubles, FMathf for floats.
#pragma once

#include "Math/MathUtility.h"

#include <cmath>
#include <limits>

namespace UE::Geometry
{
// Collects scalar constants and stateless helpers in one template, so geometry code written over T
// gets values and overloads of matching precision. TFrame3, for example, takes its degenerate-case
// thresholds from here.
template <typename T> struct TMathUtil
{
    static constexpr T Epsilon = std::numeric_limits<T>::epsilon();
    // An absolute threshold, unlike Epsilon, which is relative to 1. Compared with a squared
    // length, as in TFrame3::ConstrainedAlignAxis, the double value 1e-8 means a length of 1e-4.
    static constexpr T ZeroTolerance = std::is_same_v<T, float> ? T(1e-6) : T(1e-8);
    static constexpr T MaxReal = std::numeric_limits<T>::max();
    static constexpr T Pi = T(UE_DOUBLE_PI);
    static constexpr T FourPi = T(4 * UE_DOUBLE_PI);
    static constexpr T TwoPi = T(2 * UE_DOUBLE_PI);
    static constexpr T HalfPi = T(UE_DOUBLE_PI / 2);
    static constexpr T InvPi = T(1 / UE_DOUBLE_PI);
    static constexpr T InvTwoPi = T(1 / (2 * UE_DOUBLE_PI));
    static constexpr T DegToRad = T(UE_DOUBLE_PI / 180);
    static constexpr T RadToDeg = T(180 / UE_DOUBLE_PI);
    static constexpr T Sqrt2 = T(1.4142135623730950488);
    static constexpr T Sqrt3 = T(1.7320508075688772935);

    static constexpr T Abs(T V) { return V < T(0) ? -V : V; }
    // Expects Lo <= Hi. A NaN fails both comparisons and is returned unchanged.
    static constexpr T Clamp(T V, T Lo, T Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
    static constexpr T Sign(T V) { return V > T(0) ? T(1) : (V < T(0) ? T(-1) : T(0)); }
    // Zero counts as positive, so multiplying by the result never wipes out a value as Sign(0)
    // would.
    static constexpr T SignNonZero(T V) { return V < T(0) ? T(-1) : T(1); }
    static constexpr T Min(T A, T B) { return A < B ? A : B; }
    static constexpr T Max(T A, T B) { return A > B ? A : B; }
    static constexpr T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
    static constexpr T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
    // Index (0..2) of the largest or smallest of three values.
    static constexpr int Max3Index(T A, T B, T C) { return A >= B ? (A >= C ? 0 : 2) : (B >= C ? 1 : 2); }
    // Ties go to the lowest index: (4, 1, 1) gives 1.
    static constexpr int Min3Index(T A, T B, T C) { return A <= B ? (A <= C ? 0 : 2) : (B <= C ? 1 : 2); }
    // The argument is not clamped, so a slightly negative value from rounding gives NaN.
    static T Sqrt(T V) { return std::sqrt(V); }
    static T Atan2(T Y, T X) { return std::atan2(Y, X); }
    static T Sin(T V) { return std::sin(V); }
    static T Cos(T V) { return std::cos(V); }
    static T Tan(T V) { return std::tan(V); }
    static T Pow(T A, T B) { return std::pow(A, B); }
    // Clamped to [-1, 1] first, so rounding never gives NaN.
    static T ACos(T V) { return std::acos(Clamp(V, T(-1), T(1))); }
    static T ASin(T V) { return std::asin(Clamp(V, T(-1), T(1))); }
    static T Atan(T V) { return std::atan(V); }
    static T Floor(T V) { return std::floor(V); }
    static T Ceil(T V) { return std::ceil(V); }
    static T Round(T V) { return std::round(V); }
    // This form returns exactly B at Alpha 1 for finite inputs. Alpha is not clamped: Lerp(2, 6,
    // 1.5) is 8.
    static T Lerp(T A, T B, T Alpha) { return (T(1) - Alpha) * A + Alpha * B; }
    static bool IsFinite(T V) { return std::isfinite(V); }
    static bool IsNaN(T V) { return std::isnan(V); }
};

using FMathf = TMathUtil<float>;
using FMathd = TMathUtil<double>;
} // namespace UE::Geometry
