// FIntPoint: a pair of int32 (pixel positions, sizes, 2D cell keys). FIntVector2 is the same type.
#pragma once

#include "Containers/String.h"
#include "Math/MathUtility.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Holds two int32 coordinates with per-axis arithmetic, plus the equality and hash that let it act
// as a container key. Sums, differences and products stay in int32, so callers must keep results
// within that range; only the squared length is widened. FIntRect builds its corners from this
// type and relies on the per-axis minimum and maximum for clipping.
struct FIntPoint
{
    int32_t X = 0;
    int32_t Y = 0;

    constexpr FIntPoint() = default;
    constexpr FIntPoint(int32_t InX, int32_t InY) : X(InX), Y(InY) {}
    // Explicit, so a bare integer does not silently turn into a point; FIntPoint(5) is (5, 5).
    constexpr explicit FIntPoint(int32_t XY) : X(XY), Y(XY) {}
    constexpr explicit FIntPoint(EForceInit) {}

    static constexpr FIntPoint ZeroValue() { return FIntPoint(0, 0); }
    static constexpr FIntPoint NoneValue() { return FIntPoint(-1, -1); }

    // Index 0 is X, anything else Y.
    int32_t& operator[](int32_t Index) { return Index == 0 ? X : Y; }
    int32_t operator[](int32_t Index) const { return Index == 0 ? X : Y; }

    constexpr bool operator==(const FIntPoint& O) const { return X == O.X && Y == O.Y; }
    constexpr bool operator!=(const FIntPoint& O) const { return !(*this == O); }
    constexpr FIntPoint operator+(const FIntPoint& O) const { return {X + O.X, Y + O.Y}; }
    constexpr FIntPoint operator-(const FIntPoint& O) const { return {X - O.X, Y - O.Y}; }
    constexpr FIntPoint operator*(int32_t S) const { return {X * S, Y * S}; }
    // Integer division truncates toward zero: (-7, 7) / 2 is (-3, 3), not (-4, 3). S must not be
    // 0.
    constexpr FIntPoint operator/(int32_t S) const { return {X / S, Y / S}; }
    constexpr FIntPoint operator-() const { return {-X, -Y}; }
    FIntPoint& operator+=(const FIntPoint& O) { X += O.X; Y += O.Y; return *this; }
    FIntPoint& operator-=(const FIntPoint& O) { X -= O.X; Y -= O.Y; return *this; }
    FIntPoint& operator*=(int32_t S) { X *= S; Y *= S; return *this; }
    FIntPoint& operator/=(int32_t S) { X /= S; Y /= S; return *this; }

    constexpr int32_t GetMax() const { return X > Y ? X : Y; }
    constexpr int32_t GetMin() const { return X < Y ? X : Y; }
    // Widening before the multiplication matters: X = 50000 squares to 2500000000, which is above
    // the int32 maximum of 2147483647.
    constexpr int64_t SizeSquared() const { return int64_t(X) * X + int64_t(Y) * Y; }
    double Size() const { return std::sqrt(double(SizeSquared())); }
    // Works per axis, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
    constexpr FIntPoint ComponentMin(const FIntPoint& O) const { return {X < O.X ? X : O.X, Y < O.Y ? Y : O.Y}; }
    constexpr FIntPoint ComponentMax(const FIntPoint& O) const { return {X > O.X ? X : O.X, Y > O.Y ? Y : O.Y}; }

    FString ToString() const { return "X=" + std::to_string(X) + " Y=" + std::to_string(Y); }
};

using FIntVector2 = FIntPoint;

inline uint32_t GetTypeHash(const FIntPoint& P)
{
    // X also feeds the second half through its shifts, so swapping X and Y generally changes the
    // hash. The arithmetic is unsigned and wraps for negative coordinates.
    return uint32_t(P.X) * 0x9E3779B1u ^ (uint32_t(P.Y) + 0x7F4A7C15u + (uint32_t(P.X) << 6) + (uint32_t(P.X) >> 2));
}

template <> struct std::hash<FIntPoint>
{
    size_t operator()(const FIntPoint& P) const noexcept { return GetTypeHash(P); }
};
