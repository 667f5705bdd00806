#include "ZorvaneGrid/BufferSerializers.h"

#include "ZorvaneGrid/ModelGrid.h"

#include "ZorvaneCore/Serializer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ZV
{

static_assert(std::endian::native == std::endian::little, "buffers are stored as their in-memory bytes, little-endian");

namespace
{
constexpr uint64_t RleVersion = 1;
constexpr uint64_t PlainVersion = 1;
constexpr int32_t PlainEncoding = 0;
constexpr int32_t RunEncoding = 1;
constexpr uint16_t MaxRunLength = 0xFFFF;

const char* PayloadKey(const char* key, const char* fallback)
{
    return key != nullptr ? key : fallback;
}

bool WriteUInt64Bytes(ISerializer& archive, const char* key, uint64_t value)
{
    return archive.WriteBytes(key, &value, sizeof(value));
}

// Reads a record of `byteCount` bytes; a zero-length record still needs a valid destination.
bool ReadPayload(ISerializer& archive, const char* key, uint64_t byteCount, void* destination)
{
    uint8_t none = 0;
    return archive.ReadBytes(key, byteCount, byteCount == 0 ? &none : destination);
}

template <typename T>
bool WritePlain(std::span<const T> elements, ISerializer& archive, const char* key)
{
    const int32_t encoding = PlainEncoding;
    if (!archive.WriteBytes("Encoding", &encoding, sizeof(encoding)) || !WriteUInt64Bytes(archive, "Length", elements.size()))
        return false;
    return elements.empty() || archive.WriteBytes(PayloadKey(key, "Data"), elements.data(), elements.size_bytes());
}

// Splits the elements into runs unless runs stop paying off; false means "store plainly".
template <typename T>
bool CollectRuns(std::span<const T> elements, unsafe_vector<uint16_t>& counts, unsafe_vector<T>& values)
{
    const uint64_t runCost = sizeof(uint16_t) + sizeof(T);
    const uint64_t plainCost = uint64_t(elements.size()) * sizeof(T);
    const size_t initialRuns = elements.size() / 8 > 2 ? elements.size() / 8 : 2;
    counts.reserve(initialRuns);
    values.reserve(initialRuns);
    counts.push_back(1);
    values.push_back(elements[0]);
    uint64_t cost = runCost;
    for (size_t i = 1; i < elements.size(); ++i)
    {
        if (elements[i] == values.back() && counts.back() < MaxRunLength)
        {
            ++counts.back();
            continue;
        }
        counts.push_back(1);
        values.push_back(elements[i]);
        cost += runCost;
        if (cost >= plainCost)
            return false;
    }
    return true;
}

template <typename T>
bool ReadRuns(dynamic_buffer<T>& result, ISerializer& archive, const char* key, uint64_t length)
{
    uint64_t numRuns = 0;
    if (!archive.ReadBytes("NumItems", sizeof(numRuns), &numRuns))
        return false;
    // Every run covers at least one element, so more runs than elements cannot be a stored buffer;
    // this also bounds the work lists by the caller's limit.
    if (numRuns > length)
        return false;
    std::vector<uint16_t> counts(numRuns);
    std::vector<T> values(numRuns);
    if (!ReadPayload(archive, "ItemCounts", numRuns * sizeof(uint16_t), counts.data()) ||
        !ReadPayload(archive, PayloadKey(key, "Items"), numRuns * sizeof(T), values.data()))
        return false;
    uint64_t total = 0;
    for (uint16_t count : counts)
        total += count;
    if (total != length)
        return false;
    result.resize(length);
    T* out = result.data();
    for (size_t run = 0; run < numRuns; ++run)
        out = std::fill_n(out, counts[run], values[run]);
    return true;
}
} // namespace

template <typename T>
bool store_buffer_rle(std::span<const T> elements, ISerializer& archive, const char* key)
{
    static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint64_t>);
    if (!archive.WriteUInt64("store_buffer_rle_Version", RleVersion))
        return false;
    if (elements.empty())
        return WritePlain(elements, archive, key);

    unsafe_vector<uint16_t> counts;
    unsafe_vector<T> values;
    if (!CollectRuns(elements, counts, values))
        return WritePlain(elements, archive, key);

    const int32_t encoding = RunEncoding;
    return archive.WriteBytes("Encoding", &encoding, sizeof(encoding)) && WriteUInt64Bytes(archive, "Length", elements.size()) &&
           WriteUInt64Bytes(archive, "NumItems", counts.size()) &&
           archive.WriteBytes("ItemCounts", counts.data(), counts.size() * sizeof(uint16_t)) &&
           archive.WriteBytes(PayloadKey(key, "Items"), values.data(), values.size() * sizeof(T));
}

template <typename T>
bool restore_buffer_rle(dynamic_buffer<T>& target, ISerializer& archive, const char* key, uint64_t maxLength)
{
    static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint64_t>);
    uint64_t version = 0;
    int32_t encoding = 0;
    uint64_t length = 0;
    if (!archive.ReadUInt64("store_buffer_rle_Version", version) || version != RleVersion ||
        !archive.ReadBytes("Encoding", sizeof(encoding), &encoding) || !archive.ReadBytes("Length", sizeof(length), &length) ||
        length > maxLength)
        return false;

    dynamic_buffer<T> result(target.allocator());
    if (encoding == PlainEncoding)
    {
        result.resize(length);
        if (length > 0 && !archive.ReadBytes(PayloadKey(key, "Data"), length * sizeof(T), result.data()))
            return false;
    }
    else if (!ReadRuns(result, archive, key, length))
    {
        return false;
    }
    target = std::move(result);
    return true;
}

template <typename T>
bool restore_dynamic_buffer(dynamic_buffer<T>& target, ISerializer& archive, const char* key, uint64_t maxLength)
{
    static_assert(std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>);
    uint64_t version = 0;
    uint64_t length = 0;
    if (!archive.ReadUInt64("dynamic_buffer_Version", version) || !archive.ReadBytes("Length", sizeof(length), &length) ||
        length > maxLength)
        return false;
    if (length == 0)
    {
        target.clear();
        return true;
    }
    dynamic_buffer<T> result(target.allocator());
    result.resize(length);
    if (!archive.ReadBytes(PayloadKey(key, "Data"), length * sizeof(T), result.data()))
        return false;
    target = std::move(result);
    return true;
}

template <typename T>
bool store_unsafe_vector(const unsafe_vector<T>& vector, ISerializer& archive, const char* key)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (!archive.WriteUInt64("unsafe_vector_Version", PlainVersion) || !WriteUInt64Bytes(archive, "Length", vector.size()))
        return false;
    return vector.empty() || archive.WriteBytes(PayloadKey(key, "Data"), vector.data(), vector.size() * sizeof(T));
}

template <typename T>
bool restore_unsafe_vector(unsafe_vector<T>& target, ISerializer& archive, const char* key, uint64_t maxLength)
{
    static_assert(std::is_trivially_copyable_v<T>);
    uint64_t version = 0;
    uint64_t length = 0;
    if (!archive.ReadUInt64("unsafe_vector_Version", version) || !archive.ReadBytes("Length", sizeof(length), &length) ||
        length > maxLength)
        return false;
    if (length == 0)
    {
        target.free_memory();
        return true;
    }
    std::vector<T> read(length);
    if (!archive.ReadBytes(PayloadKey(key, "Data"), length * sizeof(T), read.data()))
        return false;
    target.reserve(length);
    target.resize(length);
    std::memcpy(static_cast<void*>(target.data()), read.data(), length * sizeof(T));
    return true;
}

template bool store_buffer_rle<uint16_t>(std::span<const uint16_t>, ISerializer&, const char*);
template bool store_buffer_rle<uint64_t>(std::span<const uint64_t>, ISerializer&, const char*);
template bool restore_buffer_rle<uint16_t>(dynamic_buffer<uint16_t>&, ISerializer&, const char*, uint64_t);
template bool restore_buffer_rle<uint64_t>(dynamic_buffer<uint64_t>&, ISerializer&, const char*, uint64_t);
template bool restore_dynamic_buffer<uint16_t>(dynamic_buffer<uint16_t>&, ISerializer&, const char*, uint64_t);
template bool restore_dynamic_buffer<uint32_t>(dynamic_buffer<uint32_t>&, ISerializer&, const char*, uint64_t);
template bool restore_dynamic_buffer<uint64_t>(dynamic_buffer<uint64_t>&, ISerializer&, const char*, uint64_t);
template bool store_unsafe_vector<ModelGridFaceColorsEntry>(const unsafe_vector<ModelGridFaceColorsEntry>&, ISerializer&, const char*);
template bool restore_unsafe_vector<ModelGridFaceColorsEntry>(unsafe_vector<ModelGridFaceColorsEntry>&, ISerializer&, const char*, uint64_t);

} // namespace ZV
