#pragma once

#include "ZorvaneCore/Serializer.h"

#include <cstdint>
#include <vector>

namespace ZV
{

// Archive kept in a byte buffer. Each record is: key length K (8 bytes, little-endian, 1 to 127),
// the K key bytes, a zero byte, data length N (8 bytes, little-endian), the N data bytes; the buffer
// is nothing but records, so a record takes K + N + 17 bytes.
//
// Writing: construct (or BeginWrite), write records, take the bytes with GetBuffer.
// Reading: construct, ResizeBuffer to the stored length, copy the bytes in, BeginRead, read the
// records in the order they were written. A stored buffer is outside input: every field is checked
// against the end of the buffer before it is read.
class MemorySerializer : public ISerializer
{
public:
    MemorySerializer() = default;

    // Empties the buffer and switches to writing.
    void BeginWrite();
    // Switches to reading from the first record; the buffer is kept.
    void BeginRead();

    // Pointer to the first byte (null when empty); `outByteCount` receives the buffer size.
    std::uint8_t* GetBuffer(std::uint64_t& outByteCount);
    const std::uint8_t* GetBuffer(std::uint64_t& outByteCount) const;
    // Resizes the buffer to `byteCount` bytes (new bytes zero) to receive a stored buffer.
    // Returns false, leaving the buffer as it was, when that much memory cannot be had.
    bool ResizeBuffer(std::uint64_t byteCount);

    // Whether reads check the stored key against the caller's (on after construction). With it off
    // the stored key is skipped.
    void SetVerifyKeys(bool verify) { m_verifyKeys = verify; }
    bool GetVerifyKeys() const { return m_verifyKeys; }
    bool IsReading() const { return m_reading; }

    // The buffer size while writing; 0 while reading.
    std::uint64_t GetStoredSize() const override;
    // Fails, writing nothing, for a null key or data pointer, a key of 0 or 128+ characters, or while reading.
    bool WriteBytes(const char* key, const void* data, std::uint64_t byteCount) override;
    // Fails while writing, for a null destination, or when the next record is malformed, truncated,
    // stored under another key (when verifying) or holds another byte count. On failure neither the
    // destination nor the read position changes.
    bool ReadBytes(const char* key, std::uint64_t byteCount, void* destination) override;

private:
    std::vector<std::uint8_t> m_buffer;
    bool m_verifyKeys = true;
    bool m_reading = false;
    std::uint64_t m_readPosition = 0;
};

} // namespace ZV
