#pragma once

// FGuid: a 128-bit identifier in four 32-bit words; all zero means invalid.

#include "Containers/String.h"

#include <functional>

enum class EGuidFormats : uint8
{
    /** 32 upper-case hexadecimal digits. */
    Digits,
    /** 8-4-4-4-12 digits with hyphens. */
    DigitsWithHyphens,
    DigitsWithHyphensLower,
};

struct FGuid
{
    uint32 A = 0;
    uint32 B = 0;
    uint32 C = 0;
    uint32 D = 0;

    FGuid() = default;
    FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

    /** A random (version 4) identifier. */
    static FGuid NewGuid();
    /** Reads any of the EGuidFormats forms; false (Out untouched) otherwise. */
    static bool Parse(std::string_view Text, FGuid& Out);

    bool IsValid() const { return (A | B | C | D) != 0; }
    void Invalidate() { A = B = C = D = 0; }
    FString ToString(EGuidFormats Format = EGuidFormats::Digits) const;
    auto operator<=>(const FGuid&) const = default;
};

template <>
struct std::hash<FGuid>
{
    size_t operator()(const FGuid& Guid) const noexcept
    {
        return (size_t(Guid.A) << 32 | Guid.B) ^ ((size_t(Guid.C) << 32 | Guid.D) * 0x9E3779B97F4A7C15ull);
    }
};
