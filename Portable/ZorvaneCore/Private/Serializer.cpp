/*
 * Builds bool and 64-bit values on the byte-level WriteBytes and ReadBytes, independent of the
 * host's byte order.
 */
#include "ZorvaneCore/Serializer.h"

namespace ZV
{

bool ISerializer::WriteBool(const char* key, bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    return WriteBytes(key, &byte, 1);
}

bool ISerializer::ReadBool(const char* key, bool& value)
{
    std::uint8_t byte = 0;
    if (!ReadBytes(key, 1, &byte))
        return false;
    // Any non-zero byte reads as true; a failed read leaves `value` unchanged.
    value = byte != 0;
    return true;
}

bool ISerializer::WriteUInt64(const char* key, const std::uint64_t& value)
{
    std::uint8_t bytes[8];
    // Lowest byte first: 0x0102 is stored as 02 01 followed by six zeros. ReadUInt64 must mirror
    // this.
    for (int i = 0; i < 8; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
    return WriteBytes(key, bytes, 8);
}

bool ISerializer::ReadUInt64(const char* key, std::uint64_t& value)
{
    std::uint8_t bytes[8];
    if (!ReadBytes(key, 8, bytes))
        return false;
    std::uint64_t decoded = 0;
    for (int i = 0; i < 8; ++i)
        decoded |= std::uint64_t(bytes[i]) << (8 * i);
    value = decoded;
    return true;
}

} // namespace ZV
