// FIntVector: three int32 (cell keys, integer extents); FIntVector4: four int32.
#pragma once

#include "Containers/String.h"
#include "Math/MathUtility.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Provides three- and four-component int32 tuples that start at zero and compare exactly. The
// three-component type also has per-axis arithmetic, minimum and maximum, and a hash that makes it
// usable as a key in standard unordered containers. The four-component type is plain storage with
// indexing and equality, and can be built from a triple plus W. Arithmetic stays in int32, so
// results must fit that range.
struct FIntVector
{
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;

    constexpr FIntVector() = default;
    constexpr FIntVector(int32_t InX, int32_t InY, int32_t InZ) : X(InX), Y(InY), Z(InZ) {}
    constexpr explicit FIntVector(int32_t XYZ) : X(XYZ), Y(XYZ), Z(XYZ) {}
    constexpr explicit FIntVector(EForceInit) {}

    static constexpr FIntVector ZeroValue() { return FIntVector(0, 0, 0); }
    // (-1, -1, -1) is also an ordinary coordinate, so it works as a marker only where negative
    // cells do not occur.
    static constexpr FIntVector NoneValue() { return FIntVector(-1, -1, -1); }

    // Index 0 is X, 1 is Y, anything else Z.
    int32_t& operator[](int32_t Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
    int32_t operator[](int32_t Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

    constexpr bool operator==(const FIntVector& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
    constexpr bool operator!=(const FIntVector& O) const { return !(*this == O); }
    constexpr FIntVector operator+(const FIntVector& O) const { return {X + O.X, Y + O.Y, Z + O.Z}; }
    constexpr FIntVector operator-(const FIntVector& O) const { return {X - O.X, Y - O.Y, Z - O.Z}; }
    // Multiplies per axis and is not a dot product: (1, 2, 3) * (4, 5, 6) is (4, 10, 18).
    constexpr FIntVector operator*(const FIntVector& O) const { return {X * O.X, Y * O.Y, Z * O.Z}; }
    constexpr FIntVector operator*(int32_t S) const { return {X * S, Y * S, Z * S}; }
    // Truncates toward zero on each axis, so -1 / 2 and 1 / 2 both give 0. Mapping positions to
    // cells this way merges the cells on either side of zero. S must not be 0.
    constexpr FIntVector operator/(int32_t S) const { return {X / S, Y / S, Z / S}; }
    constexpr FIntVector operator-() const { return {-X, -Y, -Z}; }
    FIntVector& operator+=(const FIntVector& O) { X += O.X; Y += O.Y; Z += O.Z; return *this; }
    FIntVector& operator-=(const FIntVector& O) { X -= O.X; Y -= O.Y; Z -= O.Z; return *this; }
    FIntVector& operator*=(int32_t S) { X *= S; Y *= S; Z *= S; return *this; }
    FIntVector& operator/=(int32_t S) { X /= S; Y /= S; Z /= S; return *this; }

    constexpr int32_t GetMax() const { return FMath::Max3(X, Y, Z); }
    constexpr int32_t GetMin() const { return FMath::Min3(X, Y, Z); }
    constexpr bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
    // Taken per axis; together with ComponentMax it grows integer bounds one point at a time.
    constexpr FIntVector ComponentMin(const FIntVector& O) const { return {FMath::Min(X, O.X), FMath::Min(Y, O.Y), FMath::Min(Z, O.Z)}; }
    constexpr FIntVector ComponentMax(const FIntVector& O) const { return {FMath::Max(X, O.X), FMath::Max(Y, O.Y), FMath::Max(Z, O.Z)}; }

    FString ToString() const { return "X=" + std::to_string(X) + " Y=" + std::to_string(Y) + " Z=" + std::to_string(Z); }
};

using FIntVector3 = FIntVector;

// Has no ordering, arithmetic or GetTypeHash overload in this header, so using it as a hash key
// needs a hasher from elsewhere.
struct FIntVector4
{
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;
    int32_t W = 0;

    constexpr FIntVector4() = default;
    constexpr FIntVector4(int32_t InX, int32_t InY, int32_t InZ, int32_t InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    constexpr FIntVector4(const FIntVector& V, int32_t InW) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}

    // An index other than 0, 1 or 2 selects W, including negative ones; there is no range check.
    int32_t& operator[](int32_t Index) { return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W)); }
    int32_t operator[](int32_t Index) const { return Index == 0 ? X : (Index == 1 ? Y : (Index == 2 ? Z : W)); }
    constexpr bool operator==(const FIntVector4& O) const { return X == O.X && Y == O.Y && Z == O.Z && W == O.W; }
    constexpr bool operator!=(const FIntVector4& O) const { return !(*this == O); }
};

inline uint32_t GetTypeHash(const FIntVector& V)
{
    // The cast precedes the multiplication so that negative coordinates wrap as unsigned instead
    // of overflowing a signed int.
    uint32_t H = uint32_t(V.X) * 73856093u;
    H ^= uint32_t(V.Y) * 19349663u;
    // Distinct multipliers keep the axes apart under XOR: (1, 0, 0) hashes to 73856093 and (0, 1,
    // 0) to 19349663.
    H ^= uint32_t(V.Z) * 83492791u;
    return H;
}

template <> struct std::hash<FIntVector>
{
    size_t operator()(const FIntVector& V) const noexcept { return GetTypeHash(V); }
};
