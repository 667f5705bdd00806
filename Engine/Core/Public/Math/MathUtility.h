// Scalar maths shared by every engine type: constants, FMath, EForceInit and EAxis.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Math/MathFwd.h"

// Supplies tolerances, tag enums and stateless static helpers that build on one another. Clamp,
// built from plain comparisons, limits the input of Acos and Asin and the blend factor in the
// interpolation and segment helpers. The angle functions reduce through fmod and then correct by a
// single turn, and ClampAngle relies on that reduction at each of its steps. Range mapping runs
// from GetRangePct through an optional Clamp into Lerp. The vector templates need complete vector
// and plane types only when instantiated, and the random functions are the part that shares state
// between calls.
#define UE_PI 3.1415926535897932f
#define UE_DOUBLE_PI 3.141592653589793238462643383279502884197169399
#define UE_TWO_PI 6.28318530717959f
#define UE_DOUBLE_TWO_PI 6.283185307179586476925286766559
#define UE_HALF_PI 1.57079632679f
#define UE_DOUBLE_HALF_PI 1.570796326794896619231321691639751442
#define UE_SMALL_NUMBER 1.e-8f
#define UE_KINDA_SMALL_NUMBER 1.e-4f
#define UE_BIG_NUMBER 3.4e+38f
#define UE_DOUBLE_SMALL_NUMBER 1.e-8
#define UE_DOUBLE_KINDA_SMALL_NUMBER 1.e-4
// Same magnitude as the float constant, far below the limit of double, so it stays finite when
// narrowed to float.
#define UE_DOUBLE_BIG_NUMBER 3.4e+38
#define UE_THRESH_POINT_ON_PLANE 0.10f
#define UE_THRESH_NORMALS_ARE_PARALLEL 0.999845f
#define UE_THRESH_NORMALS_ARE_ORTHOGONAL 0.017455f
#define UE_THRESH_VECTOR_NORMALIZED 0.01f
#define UE_THRESH_QUAT_NORMALIZED 0.01f

// Explicit request to initialise a value type (ForceInit: its natural empty value; ForceInitToZero: all zero).
enum EForceInit { ForceInit, ForceInitToZero };
// Tag for constructors that deliberately leave members at their defaults.
enum ENoInit { NoInit };

namespace EAxis
{
// TMatrix::GetScaledAxis tests for X and Y and takes any other value as row 2, so None yields the
// Z axis there. Rule out None before calling it.
enum Type { None = 0, X = 1, Y = 2, Z = 3 };
}

// The float and double overload pairs keep float callers in single precision. An integer argument
// to such a pair, as in Sqrt(2), is ambiguous and needs a cast.
struct FMath
{
    template <typename T> static constexpr T Abs(T A) { return A < T(0) ? -A : A; }
    // Ties and unordered comparisons return A, so a NaN survives as the first argument but is
    // dropped as the second: Min(1.0, NaN) is 1.0. Max behaves the same way.
    template <typename T> static constexpr T Min(T A, T B) { return B < A ? B : A; }
    template <typename T> static constexpr T Max(T A, T B) { return A < B ? B : A; }
    template <typename T> static constexpr T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
    template <typename T> static constexpr T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
    // Lo is tested first and wins when the bounds are crossed: Clamp(5, 10, 0) gives 10. A NaN
    // fails both comparisons and comes back unchanged.
    template <typename T> static constexpr T Clamp(T X, T Lo, T Hi) { return X < Lo ? Lo : (Hi < X ? Hi : X); }
    // Mixed arithmetic types (Clamp(DoubleValue, 0, 1)) work in their common type, as callers expect.
    template <typename A, typename B, typename = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && !std::is_same_v<A, B>>>
    static constexpr std::common_type_t<A, B> Min(A X, B Y)
    {
        using C = std::common_type_t<A, B>;
        // Both arguments now have type C, which selects the single-type overload instead of
        // recursing. Mixing signed and unsigned follows the usual conversions: Min(-1, 1u)
        // compares 4294967295 with 1 and returns 1.
        return Min(C(X), C(Y));
    }
    template <typename A, typename B, typename = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && !std::is_same_v<A, B>>>
    static constexpr std::common_type_t<A, B> Max(A X, B Y)
    {
        using C = std::common_type_t<A, B>;
        return Max(C(X), C(Y));
    }
    template <typename A, typename B, typename C,
              typename = std::enable_if_t<std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && std::is_arithmetic_v<C> &&
                                          !(std::is_same_v<A, B> && std::is_same_v<B, C>)>>
    static constexpr std::common_type_t<A, B, C> Clamp(A X, B Lo, C Hi)
    {
        using T = std::common_type_t<A, B, C>;
        return Clamp(T(X), T(Lo), T(Hi));
    }
    template <typename T> static constexpr T Square(T A) { return A * A; }
    template <typename T> static constexpr T Cube(T A) { return A * A * A; }
    template <typename T> static constexpr T Sign(T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
    // Alpha is not limited, so Lerp(10.0, 20.0, 1.5) extrapolates to 25. The result is converted
    // back to T, so an integer T truncates: Lerp(0, 10, 0.25) gives 2.
    template <typename T, typename U> static constexpr T Lerp(const T& A, const T& B, const U& Alpha) { return T(A + Alpha * (B - A)); }
    // The upper bound is excluded, so adjoining ranges such as [0, 10) and [10, 20) never both
    // claim 10.
    template <typename T> static constexpr bool IsWithin(T V, T Lo, T Hi) { return V >= Lo && V < Hi; }
    template <typename T> static constexpr bool IsWithinInclusive(T V, T Lo, T Hi) { return V >= Lo && V <= Hi; }

    static double Sqrt(double A) { return std::sqrt(A); }
    static float Sqrt(float A) { return std::sqrt(A); }
    static double InvSqrt(double A) { return 1.0 / std::sqrt(A); }
    static float InvSqrt(float A) { return 1.0f / std::sqrt(A); }
    static double Sin(double A) { return std::sin(A); }
    static float Sin(float A) { return std::sin(A); }
    static double Cos(double A) { return std::cos(A); }
    static float Cos(float A) { return std::cos(A); }
    static double Tan(double A) { return std::tan(A); }
    static float Tan(float A) { return std::tan(A); }
    // Acos and Asin clamp their argument to [-1, 1] so rounding never produces NaN.
    static double Acos(double A) { return std::acos(Clamp(A, -1.0, 1.0)); }
    static float Acos(float A) { return std::acos(Clamp(A, -1.0f, 1.0f)); }
    static double Asin(double A) { return std::asin(Clamp(A, -1.0, 1.0)); }
    static float Asin(float A) { return std::asin(Clamp(A, -1.0f, 1.0f)); }
    static double Atan(double A) { return std::atan(A); }
    static float Atan(float A) { return std::atan(A); }
    static double Atan2(double Y, double X) { return std::atan2(Y, X); }
    static float Atan2(float Y, float X) { return std::atan2(Y, X); }
    template <typename T> static void SinCos(T* OutSin, T* OutCos, T A) { *OutSin = std::sin(A); *OutCos = std::cos(A); }
    static double Pow(double A, double B) { return std::pow(A, B); }
    static float Pow(float A, float B) { return std::pow(A, B); }
    static double Exp(double A) { return std::exp(A); }
    static float Exp(float A) { return std::exp(A); }
    static double Loge(double A) { return std::log(A); }
    static float Loge(float A) { return std::log(A); }
    static double Log2(double A) { return std::log2(A); }
    static float Log2(float A) { return std::log2(A); }
    // A zero divisor gives 0 where std::fmod would give NaN. Otherwise the result keeps the sign
    // of X: Fmod(-7.0, 3.0) is -1.
    static double Fmod(double X, double Y) { return Y == 0.0 ? 0.0 : std::fmod(X, Y); }
    static float Fmod(float X, float Y) { return Y == 0.0f ? 0.0f : std::fmod(X, Y); }
    // Measured up from the floor, so negative input gives a positive fraction: Frac(-1.25) is
    // -1.25 + 2 = 0.75.
    static double Frac(double A) { return A - std::floor(A); }
    static float Frac(float A) { return A - std::floor(A); }

    static double FloorToDouble(double A) { return std::floor(A); }
    static float FloorToFloat(float A) { return std::floor(A); }
    static double CeilToDouble(double A) { return std::ceil(A); }
    static float CeilToFloat(float A) { return std::ceil(A); }
    static double RoundToDouble(double A) { return std::floor(A + 0.5); }
    static float RoundToFloat(float A) { return std::floor(A + 0.5f); }
    // Goes down for negatives, -1.5 to -2, where TruncToInt gives -1. The rounded value must fit
    // in int32_t, because an out-of-range cast is undefined; larger values need the Int64 forms.
    static int32_t FloorToInt(double A) { return static_cast<int32_t>(std::floor(A)); }
    static int32_t CeilToInt(double A) { return static_cast<int32_t>(std::ceil(A)); }
    // Rounds halves towards positive infinity.
    static int32_t RoundToInt(double A) { return static_cast<int32_t>(std::floor(A + 0.5)); }
    static int32_t TruncToInt(double A) { return static_cast<int32_t>(A); }
    static int64_t FloorToInt64(double A) { return static_cast<int64_t>(std::floor(A)); }
    static int64_t RoundToInt64(double A) { return static_cast<int64_t>(std::floor(A + 0.5)); }

    static bool IsNaN(double A) { return std::isnan(A); }
    static bool IsFinite(double A) { return std::isfinite(A); }
    // The tolerance is absolute and does not grow with the operands. Near 1e9 adjacent doubles lie
    // about 1e-7 apart, so the default accepts only equal values there; pass a tolerance suited to
    // the magnitude.
    static bool IsNearlyEqual(double A, double B, double Tolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(A - B) <= Tolerance; }
    static bool IsNearlyEqual(float A, float B, float Tolerance = UE_SMALL_NUMBER) { return Abs(A - B) <= Tolerance; }
    static bool IsNearlyZero(double A, double Tolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(A) <= Tolerance; }
    static bool IsNearlyZero(float A, float Tolerance = UE_SMALL_NUMBER) { return Abs(A) <= Tolerance; }
    // A & (A - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 leaves 8. The A > 0 test is
    // needed because zero would also pass the bit test.
    template <typename T> static constexpr bool IsPowerOfTwo(T A) { return A > 0 && (A & (A - 1)) == 0; }
    static uint32_t RoundUpToPowerOfTwo(uint32_t A)
    {
        // Doubles until it reaches A: 5 passes through 1, 2, 4 and ends at 8, while 0 and 1 both
        // give 1. The loop stops at 0x80000000 because another shift would make P zero and never
        // end, so larger inputs also return 0x80000000.
        uint32_t P = 1;
        while (P < A && P != 0x80000000u) P <<= 1;
        return P;
    }
    // Meant for non-negative integers with a positive divisor: (10 + 3) / 4 is 3 and (8 + 3) / 4
    // is 2. The sum before the division must fit in T.
    template <typename T> static constexpr T DivideAndRoundUp(T Dividend, T Divisor) { return (Dividend + Divisor - 1) / Divisor; }

    // The factor is converted to T before multiplying, so T must be a floating type; as an int it
    // would be 0.
    template <typename T> static constexpr T DegreesToRadians(T Deg) { return Deg * T(UE_DOUBLE_PI / 180.0); }
    template <typename T> static constexpr T RadiansToDegrees(T Rad) { return Rad * T(180.0 / UE_DOUBLE_PI); }
    // Brings an angle in degrees into (-180, 180].
    template <typename T> static T UnwindDegrees(T A)
    {
        A = std::fmod(A, T(360));
        // After fmod the angle lies strictly between -360 and 360, so one turn is enough: 270
        // becomes -90, and -180 becomes 180.
        if (A > T(180)) A -= T(360);
        else if (A <= T(-180)) A += T(360);
        return A;
    }
    // Brings an angle in radians into (-pi, pi].
    template <typename T> static T UnwindRadians(T A)
    {
        const T TwoPi = T(UE_DOUBLE_TWO_PI);
        A = std::fmod(A, TwoPi);
        if (A > T(UE_DOUBLE_PI)) A -= TwoPi;
        else if (A <= T(-UE_DOUBLE_PI)) A += TwoPi;
        return A;
    }
    // Clamps an angle in degrees to [MinDeg, MaxDeg] going the short way round the circle.
    template <typename T> static T ClampAngle(T AngleDeg, T MinDeg, T MaxDeg)
    {
        // Half the width of the arc running up from MinDeg to MaxDeg, for arcs of up to 180
        // degrees. Unwinding lets the arc cross zero: from 350 to 10 the difference -340 becomes
        // 20, giving a half width of 10 and a centre of 0.
        const T MaxDelta = UnwindDegrees(MaxDeg - MinDeg) * T(0.5);
        const T RangeCenter = UnwindDegrees(MinDeg + MaxDelta);
        const T DeltaFromCenter = UnwindDegrees(AngleDeg - RangeCenter);
        // The sign of the offset picks the nearer end. With the arc 350 to 10, an angle of 30
        // returns 10, while 355 is inside and returns -5.
        if (DeltaFromCenter > MaxDelta) return UnwindDegrees(RangeCenter + MaxDelta);
        if (DeltaFromCenter < -MaxDelta) return UnwindDegrees(RangeCenter - MaxDelta);
        return UnwindDegrees(AngleDeg);
    }

    // Fraction of Value between Min and Max (0 when the range is empty).
    template <typename T> static T GetRangePct(T Min, T Max, T Value)
    {
        const T Divisor = Max - Min;
        // A range narrower than 1e-8 acts as a step at Max, which avoids dividing by almost zero.
        // Otherwise the fraction is unclamped, and reversed ranges work: Min 10, Max 0, Value 2.5
        // gives 0.75.
        return Abs(Divisor) < T(UE_DOUBLE_SMALL_NUMBER) ? (Value >= Max ? T(1) : T(0)) : (Value - Min) / Divisor;
    }
    template <typename T> static T GetMappedRangeValueClamped(T InMin, T InMax, T OutMin, T OutMax, T Value)
    {
        // Clamping the fraction, not the output, also works when OutMin exceeds OutMax. Mapping 15
        // from 0..10 to 100..200 gives 200, where the unclamped form gives 250.
        return Lerp(OutMin, OutMax, Clamp(GetRangePct(InMin, InMax, Value), T(0), T(1)));
    }
    template <typename T> static T GetMappedRangeValueUnclamped(T InMin, T InMax, T OutMin, T OutMax, T Value)
    {
        return Lerp(OutMin, OutMax, GetRangePct(InMin, InMax, Value));
    }
    template <typename T> static T GridSnap(T Location, T Grid)
    {
        // Adding half a cell before the floor picks the nearest multiple, with halves going up: on
        // a grid of 5, 7 gives 5 and 7.5 gives 10.
        return Grid == T(0) ? Location : std::floor((Location + Grid / T(2)) / Grid) * Grid;
    }
    template <typename T> static T Wrap(T X, T Min, T Max)
    {
        const T Size = Max - Min;
        if (Size == T(0)) return Max;
        T R = std::fmod(X - Min, Size);
        // fmod keeps the sign of its first argument, so values below Min need one more Size:
        // Wrap(-10, 0, 360) goes from -10 to 350. X equal to Max comes back as Min.
        if (R < T(0)) R += Size;
        return Min + R;
    }
    template <typename T> static T SmoothStep(T A, T B, T X)
    {
        if (X < A) return T(0);
        // Together with the test above, this catches A == B as a hard step, so the division below
        // does not meet a zero width.
        if (X >= B) return T(1);
        const T F = (X - A) / (B - A);
        return F * F * (T(3) - T(2) * F);
    }
    // Moves Current towards Target at InterpSpeed per second; InterpSpeed <= 0 jumps to Target.
    template <typename T> static T FInterpTo(T Current, T Target, T DeltaTime, T InterpSpeed)
    {
        if (InterpSpeed <= T(0)) return Target;
        const T Dist = Target - Current;
        // Snaps once within 1e-4 of the target; each step covers only a fraction of what remains,
        // so the approach would otherwise tail off.
        if (Dist * Dist < T(UE_DOUBLE_SMALL_NUMBER)) return Target;
        // Capping the fraction at 1 prevents overshoot on long frames. From 0 to 100 at speed 5, a
        // 0.1 s step reaches 50 and a 1 s step lands on 100.
        return Current + Dist * Clamp(DeltaTime * InterpSpeed, T(0), T(1));
    }

    // Vector helpers (defined here so callers need only FMath; the vector headers make the types complete).
    template <typename T> using TVec = UE::Math::TVector<T>;
    // Point where the ray from Origin along Direction meets the plane (Direction need not be unit; not parallel).
    template <typename T> static TVec<T> RayPlaneIntersection(const TVec<T>& Origin, const TVec<T>& Direction, const UE::Math::TPlane<T>& Plane)
    {
        const TVec<T> N(Plane.X, Plane.Y, Plane.Z);
        // Solves (Origin + Direction * t) | N = W for t, counted in lengths of Direction. For the
        // plane Z = 10, origin Z = 4 and direction (0, 0, 2), t is 3. A negative t means the plane
        // lies behind the origin.
        const T Distance = (Plane.W - (Origin | N)) / (Direction | N);
        return Origin + Direction * Distance;
    }
    template <typename T> static T RayPlaneIntersectionParam(const TVec<T>& Origin, const TVec<T>& Direction, const UE::Math::TPlane<T>& Plane)
    {
        const TVec<T> N(Plane.X, Plane.Y, Plane.Z);
        return (Plane.W - (Origin | N)) / (Direction | N);
    }
    template <typename T> static TVec<T> LinePlaneIntersection(const TVec<T>& Point1, const TVec<T>& Point2, const TVec<T>& PlaneOrigin, const TVec<T>& PlaneNormal)
    {
        const TVec<T> D = Point2 - Point1;
        // The normal appears in both numerator and denominator, so its length cancels. The result
        // may lie beyond either point, and the line must not be parallel to the plane.
        return Point1 + D * (((PlaneOrigin - Point1) | PlaneNormal) / (D | PlaneNormal));
    }
    // Closest point to Point on the segment from A to B.
    template <typename T> static TVec<T> ClosestPointOnSegment(const TVec<T>& Point, const TVec<T>& A, const TVec<T>& B)
    {
        const TVec<T> D = B - A;
        const T DD = D | D;
        // Coincident endpoints have no direction to project on; returning A avoids dividing zero
        // by zero.
        if (DD <= T(0)) return A;
        // The projection is a fraction of the segment, and clamping it holds the result between
        // the ends. For A at 0 and B at 10 on X, a point at X = 15 gives 1.5, capped to 1, hence
        // B.
        return A + D * Clamp(((Point - A) | D) / DD, T(0), T(1));
    }
    template <typename T> static T PointDistToSegment(const TVec<T>& Point, const TVec<T>& A, const TVec<T>& B)
    {
        return (Point - ClosestPointOnSegment(Point, A, B)).Size();
    }
    // Distance from Point to the infinite line through Origin along unit Direction.
    template <typename T> static T PointDistToLine(const TVec<T>& Point, const TVec<T>& Direction, const TVec<T>& Origin)
    {
        const TVec<T> SafeDir = Direction.GetSafeNormal();
        const TVec<T> Rel = Point - Origin;
        // Removes the part of Rel along the line and measures the rest: Rel (3, 4, 0) against the
        // X axis leaves (0, 4, 0), a distance of 4.
        return (Rel - SafeDir * (Rel | SafeDir)).Size();
    }
    // Direction reflected about the plane with unit normal SurfaceNormal.
    template <typename T> static TVec<T> GetReflectionVector(const TVec<T>& Direction, const TVec<T>& SurfaceNormal)
    {
        // Flips only the component along the normal: (1, -1, 0) against (0, 1, 0) becomes (1, 1,
        // 0).
        return Direction - SurfaceNormal * (T(2) * (Direction | SurfaceNormal));
    }
    template <typename T> static TVec<T> VInterpTo(const TVec<T>& Current, const TVec<T>& Target, T DeltaTime, T InterpSpeed)
    {
        if (InterpSpeed <= T(0)) return Target;
        const TVec<T> Dist = Target - Current;
        // Compares squared length, so the snap distance is 0.01 units, wider than the 1e-4 of
        // FInterpTo.
        if (Dist.SizeSquared() < T(UE_KINDA_SMALL_NUMBER)) return Target;
        return Current + Dist * Clamp(DeltaTime * InterpSpeed, T(0), T(1));
    }

    // Process-wide random numbers (a seeded generator, not thread-safe across threads).
    static void RandInit(int32_t Seed);
    static void SRandInit(int32_t Seed) { RandInit(Seed); }
    static int32_t Rand();                          // [0, RAND_MAX]
    static float FRand();                           // [0, 1)
    // Forwards to FRand, as SRandInit does to RandInit, so there is no separate stream to seed or
    // replay.
    static float SRand() { return FRand(); }
    static int32_t RandRange(int32_t Min, int32_t Max); // [Min, Max] inclusive
    static double FRandRange(double Min, double Max); // [Min, Max)
    // Depends on Rand being non-negative; a negative odd value would leave remainder -1 and count
    // as false.
    static bool RandBool() { return Rand() % 2 == 1; }
};
