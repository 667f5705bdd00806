#pragma once

#include "ZorvaneCore/UnsafeVector.h"

#include <cstdint>
#include <span>

namespace ZV
{

// Per-key lists of integers in one flat array. Offsets holds one entry per key (-1: no list); a key's
// list sits at its offset in Data as its count followed by its entries.
class IndexListSet
{
public:
    // Prepares `keyCount` keys without lists and reserves room for `entryCount` entries plus one count
    // per key. Negative counts are taken as 0.
    void Initialize(std::int32_t keyCount, std::int64_t entryCount);

    // Stores the list of `key`; an empty list stores nothing. Returns false, changing nothing, for a key
    // outside [0, NumKeys()), a negative count, a key whose list was already stored, or
    // when the data has grown past what a 32-bit offset can address.
    bool SetList(std::int32_t key, const std::int32_t* entries, std::int32_t count);

    std::int32_t NumKeys() const { return static_cast<std::int32_t>(Offsets.size()); }
    // Number of entries of `key`'s list (0 without a list); the key must be in range.
    std::int32_t Count(std::int32_t key) const;
    // Entries of `key`'s list (empty without a list); the key must be in range.
    std::span<const std::int32_t> List(std::int32_t key) const;

    unsafe_vector<std::int32_t> Offsets;
    unsafe_vector<std::int32_t> Data;
};

} // namespace ZV
