#pragma once

#include <cstdint>

namespace ZV
{

// Three signed 32-bit indices (triangle corners, per-corner elements, triangle neighbours).
struct Index3i
{
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;

    constexpr Index3i() = default;
    constexpr Index3i(std::int32_t inA, std::int32_t inB, std::int32_t inC) : a(inA), b(inB), c(inC) {}
    static constexpr Index3i Invalid() { return {-1, -1, -1}; }

    // Corner 0 to 2; other values are a usage error.
    constexpr std::int32_t& operator[](int i) { return i == 0 ? a : (i == 1 ? b : c); }
    constexpr const std::int32_t& operator[](int i) const { return i == 0 ? a : (i == 1 ? b : c); }
    constexpr bool operator==(const Index3i& o) const { return a == o.a && b == o.b && c == o.c; }
    constexpr bool operator!=(const Index3i& o) const { return !(*this == o); }
};

// Four signed 32-bit indices (quad corners and their per-corner elements).
struct Index4i
{
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;

    constexpr Index4i() = default;
    constexpr Index4i(std::int32_t inA, std::int32_t inB, std::int32_t inC, std::int32_t inD) : a(inA), b(inB), c(inC), d(inD) {}
    static constexpr Index4i Invalid() { return {-1, -1, -1, -1}; }

    // Corner 0 to 3; other values are a usage error.
    constexpr std::int32_t& operator[](int i) { return i == 0 ? a : (i == 1 ? b : (i == 2 ? c : d)); }
    constexpr const std::int32_t& operator[](int i) const { return i == 0 ? a : (i == 1 ? b : (i == 2 ? c : d)); }
    constexpr bool operator==(const Index4i& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
    constexpr bool operator!=(const Index4i& o) const { return !(*this == o); }
};

} // namespace ZV
