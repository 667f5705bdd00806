#pragma once

// Test helpers that read and write the raw records of a memory archive, so tests can check stored
// bytes exactly and build archives of older or malformed layouts by hand.

#include "ZorvaneCore/MemorySerializer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ZV::Testing
{

struct ArchiveRecord
{
    std::string Key;
    std::vector<uint8_t> Data;

    template <typename T>
    T As(size_t index = 0) const
    {
        T value{};
        if ((index + 1) * sizeof(T) <= Data.size())
            std::memcpy(&value, Data.data() + index * sizeof(T), sizeof(T));
        return value;
    }
    size_t Count(size_t elementSize) const { return Data.size() / elementSize; }
};

// Splits a written archive into its records (key length, key, 0, data length, data).
inline std::vector<ArchiveRecord> ReadRecords(MemorySerializer& archive)
{
    uint64_t size = 0;
    const uint8_t* bytes = archive.GetBuffer(size);
    std::vector<ArchiveRecord> records;
    uint64_t at = 0;
    while (at + 8 <= size)
    {
        uint64_t keyLength = 0;
        std::memcpy(&keyLength, bytes + at, 8);
        ArchiveRecord record;
        record.Key.assign(reinterpret_cast<const char*>(bytes + at + 8), keyLength);
        uint64_t dataLength = 0;
        std::memcpy(&dataLength, bytes + at + 9 + keyLength, 8);
        const uint8_t* data = bytes + at + 17 + keyLength;
        record.Data.assign(data, data + dataLength);
        records.push_back(std::move(record));
        at += 17 + keyLength + dataLength;
    }
    return records;
}

// Writes records by hand: values of fixed-size types as their bytes.
class ArchiveBuilder
{
public:
    MemorySerializer Archive;

    template <typename T>
    ArchiveBuilder& Value(const char* key, const T& value)
    {
        Archive.WriteBytes(key, &value, sizeof(T));
        return *this;
    }
    template <typename T>
    ArchiveBuilder& Array(const char* key, const std::vector<T>& values)
    {
        uint8_t none = 0;
        Archive.WriteBytes(key, values.empty() ? static_cast<const void*>(&none) : values.data(), values.size() * sizeof(T));
        return *this;
    }
    ArchiveBuilder& Ints(const char* key, std::vector<int32_t> values) { return Array(key, values); }

    // Ends writing and rewinds for reading.
    MemorySerializer& ForReading()
    {
        Archive.BeginRead();
        return Archive;
    }
};

// Copies the first `byteCount` bytes of a written archive into a fresh archive ready for reading.
inline void CopyPrefix(MemorySerializer& source, uint64_t byteCount, MemorySerializer& target)
{
    uint64_t size = 0;
    const uint8_t* bytes = source.GetBuffer(size);
    target.ResizeBuffer(byteCount);
    uint64_t targetSize = 0;
    if (byteCount > 0)
        std::memcpy(target.GetBuffer(targetSize), bytes, byteCount);
    target.BeginRead();
}

} // namespace ZV::Testing

namespace ZV::Testing
{

// Writes records back into an archive (the inverse of ReadRecords), ready for reading.
inline void WriteRecords(const std::vector<ArchiveRecord>& records, MemorySerializer& archive)
{
    archive.BeginWrite();
    uint8_t none = 0;
    for (const ArchiveRecord& record : records)
        archive.WriteBytes(record.Key.c_str(), record.Data.empty() ? static_cast<const void*>(&none) : record.Data.data(), record.Data.size());
    archive.BeginRead();
}

// Index of the `occurrence`-th record under `key`, or -1.
inline int FindRecord(const std::vector<ArchiveRecord>& records, const std::string& key, int occurrence = 0)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].Key == key && occurrence-- == 0)
            return static_cast<int>(i);
    return -1;
}

template <typename T>
void SetRecordValues(ArchiveRecord& record, const std::vector<T>& values)
{
    record.Data.resize(values.size() * sizeof(T));
    if (!values.empty())
        std::memcpy(record.Data.data(), values.data(), values.size() * sizeof(T));
}

} // namespace ZV::Testing
