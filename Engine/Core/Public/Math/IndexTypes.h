// FIndex2i, FIndex3i, FIndex4i: small tuples of int32 ids (edge vertices, triangle vertices, quads).
// -1 marks "no id"; Invalid() is all -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace UE::Geometry
{
// Groups two, three or four int32 ids into value types that compare field by field and serve as
// keys in hash containers. Default construction gives zeros, which are ordinary ids, so a slot
// that must read as unset has to start from Invalid(). Equality and hashing depend on element
// order: a caller that wants (3, 7) and (7, 3) to match normalises first, with Sorted() for pairs
// or Canonical() for triples. The std::hash specialisations forward to the GetTypeHash overloads,
// so both routes give the same value.
struct FIndex2i
{
    int32_t A = 0;
    int32_t B = 0;

    constexpr FIndex2i() = default;
    constexpr FIndex2i(int32_t InA, int32_t InB) : A(InA), B(InB) {}
    static constexpr FIndex2i Zero() { return {0, 0}; }
    static constexpr FIndex2i Invalid() { return {-1, -1}; }

    // Index 0 is A, anything else B.
    constexpr int32_t& operator[](int32_t I) { return I == 0 ? A : B; }
    constexpr int32_t operator[](int32_t I) const { return I == 0 ? A : B; }
    constexpr bool operator==(const FIndex2i& O) const { return A == O.A && B == O.B; }
    constexpr bool operator!=(const FIndex2i& O) const { return !(*this == O); }
    // Lexicographic: A decides and B only breaks ties, so (1, 9) < (2, 0) < (2, 3). This is a
    // strict ordering, as std::map and std::sort require.
    constexpr bool operator<(const FIndex2i& O) const { return A != O.A ? A < O.A : B < O.B; }
    constexpr bool Contains(int32_t V) const { return A == V || B == V; }
    // Position of V (0 or 1), or -1.
    constexpr int32_t IndexOf(int32_t V) const { return A == V ? 0 : (B == V ? 1 : -1); }
    // The other element of the pair, or -1 when V is not in it.
    constexpr int32_t OtherElement(int32_t V) const { return A == V ? B : (B == V ? A : -1); }
    constexpr void Swap() { std::swap(A, B); }
    constexpr FIndex2i GetSwap() const { return {B, A}; }
    // Gives both directions of an edge one key: (7, 3) and (3, 7) both become (3, 7). The
    // direction is lost, so keep the original where it matters.
    constexpr FIndex2i Sorted() const { return A <= B ? FIndex2i(A, B) : FIndex2i(B, A); }
};

struct FIndex3i
{
    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;

    constexpr FIndex3i() = default;
    constexpr FIndex3i(int32_t InA, int32_t InB, int32_t InC) : A(InA), B(InB), C(InC) {}
    static constexpr FIndex3i Zero() { return {0, 0, 0}; }
    static constexpr FIndex3i Invalid() { return {-1, -1, -1}; }

    // Index 0 is A, 1 is B, anything else C.
    constexpr int32_t& operator[](int32_t I) { return I == 0 ? A : (I == 1 ? B : C); }
    constexpr int32_t operator[](int32_t I) const { return I == 0 ? A : (I == 1 ? B : C); }
    constexpr bool operator==(const FIndex3i& O) const { return A == O.A && B == O.B && C == O.C; }
    constexpr bool operator!=(const FIndex3i& O) const { return !(*this == O); }
    constexpr bool Contains(int32_t V) const { return A == V || B == V || C == V; }
    // Position of V (0..2), or -1.
    constexpr int32_t IndexOf(int32_t V) const { return A == V ? 0 : (B == V ? 1 : (C == V ? 2 : -1)); }
    // Same cyclic orientation, rotated so the smallest id comes first (a key for unordered duplicate tests).
    constexpr FIndex3i Canonical() const
    {
        if (A <= B && A <= C) return *this;
        if (B <= A && B <= C) return {B, C, A};
        return {C, A, B};
    }
    // Flips the winding by swapping B and C while A stays first: (1, 2, 3) becomes (1, 3, 2).
    // Canonical() keeps the winding, so a triangle and its reverse still get different keys when
    // the three ids differ.
    constexpr FIndex3i Reversed() const { return {A, C, B}; }
};

struct FIndex4i
{
    int32_t A = 0;
    int32_t B = 0;
    int32_t C = 0;
    int32_t D = 0;

    constexpr FIndex4i() = default;
    constexpr FIndex4i(int32_t InA, int32_t InB, int32_t InC, int32_t InD) : A(InA), B(InB), C(InC), D(InD) {}
    static constexpr FIndex4i Zero() { return {0, 0, 0, 0}; }
    static constexpr FIndex4i Invalid() { return {-1, -1, -1, -1}; }

    // Index 0..2 are A..C, anything else D.
    constexpr int32_t& operator[](int32_t I) { return I == 0 ? A : (I == 1 ? B : (I == 2 ? C : D)); }
    constexpr int32_t operator[](int32_t I) const { return I == 0 ? A : (I == 1 ? B : (I == 2 ? C : D)); }
    constexpr bool operator==(const FIndex4i& O) const { return A == O.A && B == O.B && C == O.C && D == O.D; }
    constexpr bool operator!=(const FIndex4i& O) const { return !(*this == O); }
    constexpr bool Contains(int32_t V) const { return A == V || B == V || C == V || D == V; }
    // The first match wins, so a quad with a repeated id reports the lower position. Searching for
    // -1 finds the first unset slot.
    constexpr int32_t IndexOf(int32_t V) const { return A == V ? 0 : (B == V ? 1 : (C == V ? 2 : (D == V ? 3 : -1))); }
};

// The casts come first so that the products wrap as unsigned; -1 enters as 0xFFFFFFFF. Each field
// has its own multiplier, which makes the hash depend on order.
inline uint32_t GetTypeHash(const FIndex2i& I) { return uint32_t(I.A) * 0x9E3779B1u ^ (uint32_t(I.B) * 0x85EBCA77u + 0x165667B1u); }
inline uint32_t GetTypeHash(const FIndex3i& I)
{
    // XOR alone ignores order, so the separate multipliers are what tell (1, 2, 3) from (2, 3, 1).
    // Equal hashes do not imply equal triples; containers still need operator==.
    return (uint32_t(I.A) * 0x9E3779B1u) ^ (uint32_t(I.B) * 0x85EBCA77u) ^ (uint32_t(I.C) * 0xC2B2AE3Du);
}
inline uint32_t GetTypeHash(const FIndex4i& I)
{
    return (uint32_t(I.A) * 0x9E3779B1u) ^ (uint32_t(I.B) * 0x85EBCA77u) ^ (uint32_t(I.C) * 0xC2B2AE3Du) ^ (uint32_t(I.D) * 0x27D4EB2Fu);
}
} // namespace UE::Geometry

template <> struct std::hash<UE::Geometry::FIndex2i>
{
    // The 32-bit hash is widened to size_t, so where size_t has 64 bits the upper half is zero.
    size_t operator()(const UE::Geometry::FIndex2i& I) const noexcept { return UE::Geometry::GetTypeHash(I); }
};
template <> struct std::hash<UE::Geometry::FIndex3i>
{
    size_t operator()(const UE::Geometry::FIndex3i& I) const noexcept { return UE::Geometry::GetTypeHash(I); }
};
template <> struct std::hash<UE::Geometry::FIndex4i>
{
    size_t operator()(const UE::Geometry::FIndex4i& I) const noexcept { return UE::Geometry::GetTypeHash(I); }
};
