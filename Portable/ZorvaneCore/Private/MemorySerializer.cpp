/*
 * Stores keyed byte blocks one after another in a single buffer and reads them back in the order
 * they were written. A record is an 8-byte key length, the key, a zero byte, an 8-byte data length
 * and the data. BeginWrite empties the buffer for WriteBytes, while BeginRead keeps its contents
 * and rewinds the position that ReadBytes advances. ResizeBuffer and the writable GetBuffer let a
 * caller fill the buffer directly before reading.
 */
#include "ZorvaneCore/MemorySerializer.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace ZV
{
namespace
{
constexpr std::uint64_t kMaxKeyLength = 127;
constexpr std::uint64_t kLengthFieldSize = 8;
// Two length fields and the key terminator.
constexpr std::uint64_t kRecordOverhead = 2 * kLengthFieldSize + 1;

// Writes the lowest byte first whatever the machine's byte order; 300 (0x12C) is stored as 2C 01
// followed by six zeros.
void StoreLength(std::uint8_t* at, std::uint64_t value)
{
    for (std::uint64_t i = 0; i < kLengthFieldSize; ++i)
        at[i] = std::uint8_t(value >> (8 * i));
}

std::uint64_t LoadLength(const std::uint8_t* at)
{
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < kLengthFieldSize; ++i)
        value |= std::uint64_t(at[i]) << (8 * i);
    return value;
}

// Key length of a zero-terminated key, stopping past the longest allowed key.
std::uint64_t BoundedKeyLength(const char* key)
{
    std::uint64_t length = 0;
    while (length <= kMaxKeyLength && key[length] != '\0')
        ++length;
    return length;
}
} // namespace

void MemorySerializer::BeginWrite()
{
    m_buffer.clear();
    m_reading = false;
    m_readPosition = 0;
}

void MemorySerializer::BeginRead()
{
    m_readPosition = 0;
    m_reading = true;
}

std::uint8_t* MemorySerializer::GetBuffer(std::uint64_t& outByteCount)
{
    outByteCount = m_buffer.size();
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

const std::uint8_t* MemorySerializer::GetBuffer(std::uint64_t& outByteCount) const
{
    outByteCount = m_buffer.size();
    return m_buffer.empty() ? nullptr : m_buffer.data();
}

bool MemorySerializer::ResizeBuffer(std::uint64_t byteCount)
{
    if (byteCount > m_buffer.max_size())
        return false;
    try
    {
        m_buffer.resize(std::size_t(byteCount), 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }
    return true;
}

std::uint64_t MemorySerializer::GetStoredSize() const { return m_reading ? 0 : m_buffer.size(); }

bool MemorySerializer::WriteBytes(const char* key, const void* data, std::uint64_t byteCount)
{
    if (key == nullptr || data == nullptr || m_reading)
        return false;
    const std::uint64_t keyLength = BoundedKeyLength(key);
    if (keyLength == 0 || keyLength > kMaxKeyLength)
        return false;
    const std::uint64_t oldSize = m_buffer.size();
    const std::uint64_t recordSize = keyLength + kRecordOverhead;
    // Compares with the room left, since adding a huge byteCount first would wrap. Key "ab" with 4
    // data bytes takes 2 + 17 + 4 = 23 bytes.
    if (byteCount > m_buffer.max_size() - oldSize - recordSize)
        return false;
    if (!ResizeBuffer(oldSize + recordSize + byteCount))
        return false;

    // Taken after the resize, which may move the storage.
    std::uint8_t* at = m_buffer.data() + oldSize;
    StoreLength(at, keyLength);
    at += kLengthFieldSize;
    std::memcpy(at, key, keyLength);
    at += keyLength;
    *at++ = 0;
    StoreLength(at, byteCount);
    at += kLengthFieldSize;
    if (byteCount != 0)
        std::memcpy(at, data, byteCount);
    return true;
}

bool MemorySerializer::ReadBytes(const char* key, std::uint64_t byteCount, void* destination)
{
    if (!m_reading || destination == nullptr)
        return false;
    const std::uint64_t size = m_buffer.size();
    const std::uint8_t* bytes = m_buffer.data();
    // Every bound below is a comparison against what is left, so no sum can overflow.
    std::uint64_t at = m_readPosition;
    // ResizeBuffer can shrink the buffer below the read position, and size - at would then wrap,
    // so at > size is tested first.
    if (at > size || size - at < kLengthFieldSize)
        return false;
    const std::uint64_t keyLength = LoadLength(bytes + at);
    at += kLengthFieldSize;
    // The length limit is tested before keyLength is used in a sum, so a corrupt length cannot
    // wrap it.
    if (keyLength == 0 || keyLength > kMaxKeyLength || size - at < keyLength + 1 + kLengthFieldSize)
        return false;
    if (m_verifyKeys)
    {
        if (key == nullptr || BoundedKeyLength(key) != keyLength || std::memcmp(key, bytes + at, keyLength) != 0)
            return false;
    }
    at += keyLength;
    if (bytes[at] != 0)
        return false;
    at += 1;
    const std::uint64_t dataLength = LoadLength(bytes + at);
    at += kLengthFieldSize;
    // The size must match exactly; a shorter or longer request fails rather than reading part of
    // the record.
    if (dataLength != byteCount || size - at < dataLength)
        return false;
    if (dataLength != 0)
        std::memcpy(destination, bytes + at, dataLength);
    // Moves on only after success, so a failed read leaves the position at the same record.
    m_readPosition = at + dataLength;
    return true;
}

} // namespace ZV
