#pragma once

#include <cstddef>
#include <string_view>

namespace ZV
{

// Length of the longest prefix of text that holds at most maxBytes bytes and does not end
// inside a UTF-8 sequence. Texts shorter than maxBytes are returned whole. Malformed bytes
// are treated as single characters, so the result never drops more than a straddling sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// Copies text into buffer, cut with Utf8PrefixLength to at most bufferSize - 1 bytes, and
// terminates it with a zero. Returns the number of text bytes written. Writes nothing when
// bufferSize is 0.
std::size_t CopyUtf8Truncated(std::string_view text, char* buffer, std::size_t bufferSize);

} // namespace ZV
