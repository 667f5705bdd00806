#pragma once

#include <cstdint>

namespace ZV
{

// Versioned key/value archive: each value is one record under a text key, and reading replays the
// records in the order they were written, checking each key. Failures are false results; a reader
// stops at the first one. Types that store themselves write their format version first, as a UInt64
// under "<TypeName>_Version".
class ISerializer
{
public:
    virtual ~ISerializer() = default;

    // Number of bytes written so far.
    virtual std::uint64_t GetStoredSize() const = 0;
    // Appends one record of `byteCount` bytes from `data` under `key` (1 to 127 characters).
    virtual bool WriteBytes(const char* key, const void* data, std::uint64_t byteCount) = 0;
    // Reads the next record, which must be stored under `key` and hold exactly `byteCount` bytes, into
    // `destination`. On failure the destination is left untouched.
    virtual bool ReadBytes(const char* key, std::uint64_t byteCount, void* destination) = 0;

    // One byte, 1 or 0.
    virtual bool WriteBool(const char* key, bool value);
    // Reads a one-byte record; on success `value` becomes whether the byte is non-zero, on failure it is unchanged.
    virtual bool ReadBool(const char* key, bool& value);
    // Eight bytes, little-endian.
    virtual bool WriteUInt64(const char* key, const std::uint64_t& value);
    // Reads an eight-byte record; on failure `value` is unchanged.
    virtual bool ReadUInt64(const char* key, std::uint64_t& value);
};

} // namespace ZV
