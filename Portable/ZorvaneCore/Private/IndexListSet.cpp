/*
 * Packs many integer lists into one array, each stored as its count followed by its entries, with
 * a per-key offset that is -1 until a nonempty list is set.
 */
#include "ZorvaneCore/IndexListSet.h"

#include <climits>
#include <cstring>

namespace ZV
{

void IndexListSet::Initialize(std::int32_t keyCount, std::int64_t entryCount)
{
    const std::size_t keys = static_cast<std::size_t>(keyCount < 0 ? 0 : keyCount);
    Offsets.assign(keys, -1);
    Data.clear();
    Data.reserve(static_cast<std::size_t>(entryCount < 0 ? 0 : entryCount) + keys);
}

bool IndexListSet::SetList(std::int32_t key, const std::int32_t* entries, std::int32_t count)
{
    // A key with stored entries is refused; a key given an empty list still has offset -1 and can
    // be set later.
    if (key < 0 || key >= NumKeys() || count < 0 || Offsets[static_cast<std::size_t>(key)] != -1)
        return false;
    if (count == 0)
        return true;
    // Offsets are 32-bit, so a list must start where one can point.
    if (Data.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    const std::size_t offset = Data.append_n(static_cast<std::size_t>(count) + 1);
    // With entries {7, 9} stored at offset 5, slot 5 holds 2 and slots 6 and 7 hold the entries.
    Data[offset] = count;
    std::memcpy(Data.data() + offset + 1, entries, static_cast<std::size_t>(count) * sizeof(std::int32_t));
    Offsets[static_cast<std::size_t>(key)] = static_cast<std::int32_t>(offset);
    return true;
}

std::int32_t IndexListSet::Count(std::int32_t key) const
{
    const std::int32_t offset = Offsets[static_cast<std::size_t>(key)];
    return offset < 0 ? 0 : Data[static_cast<std::size_t>(offset)];
}

// The key must be below NumKeys(), as for Count. The span points into Data, so a later SetList may
// move the storage it views.
std::span<const std::int32_t> IndexListSet::List(std::int32_t key) const
{
    const std::int32_t offset = Offsets[static_cast<std::size_t>(key)];
    if (offset < 0)
        return {};
    const std::size_t start = static_cast<std::size_t>(offset);
    return {Data.data() + start + 1, static_cast<std::size_t>(Data[start])};
}

} // namespace ZV
