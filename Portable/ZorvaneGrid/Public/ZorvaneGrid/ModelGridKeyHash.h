#pragma once

#include "ZorvaneCore/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace ZV
{

// hash_combine(s, v) = s ^ (v + 0x9E3779B9 + (s << 6) + (s >> 2)) on unsigned 32-bit values.
constexpr std::uint32_t CombineModelGridHash(std::uint32_t seed, std::uint32_t value)
{
    return seed ^ (value + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

// Hash of a cell or block key: hash_combine(x, hash_combine(y, z)).
struct ModelGridKeyHash
{
    std::size_t operator()(const Vector3i& key) const noexcept
    {
        return CombineModelGridHash(std::uint32_t(key.x), CombineModelGridHash(std::uint32_t(key.y), std::uint32_t(key.z)));
    }
};

} // namespace ZV
