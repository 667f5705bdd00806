#include "ZorvaneUI/Utf8Text.h"

#include <cstring>

namespace ZV
{
namespace
{

bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0u) == 0x80u;
}

// Number of bytes the sequence led by byte claims, or 1 for ASCII and malformed lead bytes.
std::size_t SequenceLength(unsigned char byte)
{
    if ((byte & 0xE0u) == 0xC0u)
        return 2;
    if ((byte & 0xF0u) == 0xE0u)
        return 3;
    if ((byte & 0xF8u) == 0xF0u)
        return 4;
    return 1;
}

} // namespace

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    const std::size_t cut = maxBytes;
    if (!IsContinuationByte(static_cast<unsigned char>(text[cut])))
        return cut;

    // A sequence is at most four bytes, so its lead byte lies at most three bytes back.
    std::size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && IsContinuationByte(static_cast<unsigned char>(text[lead - 1])))
        --lead;
    if (lead == 0)
        return cut;
    --lead;
    const bool straddles = lead + SequenceLength(static_cast<unsigned char>(text[lead])) > cut;
    return straddles ? lead : cut;
}

std::size_t CopyUtf8Truncated(std::string_view text, char* buffer, std::size_t bufferSize)
{
    if (bufferSize == 0)
        return 0;
    const std::size_t length = Utf8PrefixLength(text, bufferSize - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

} // namespace ZV
