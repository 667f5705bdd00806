#pragma once

#include "DigitRuns.h"

#include <cstdint>
#include <vector>

namespace ZV
{

// ParseOBJFaceIndices for a line whose end (its NUL) is known, so digits can be read a word at a time.
void ParseOBJFaceIndices(char* line, const char* lineEnd, std::vector<int>& positions, std::vector<int>& normals,
                         std::vector<int>& uvs);

// The corners of a face line of at most four plain corners, 1-based as written. `uvs` and `normals`
// hold as many entries as corners carried them (counted in order, as ParseOBJFaceIndices collects them).
struct OBJPlainFace
{
    std::int32_t positions[4];
    std::int32_t uvs[4];
    std::int32_t normals[4];
    int numUVs;
    int numNormals;
};

namespace Detail
{
inline bool EndsFaceToken(char c)
{
    return c == '\0' || c == ' ' || c == '\t';
}

// A sign and up to 18 digits (the values the general reading takes from them); false when no digit
// follows the sign or the digits run on past 18.
[[gnu::always_inline]] inline bool ReadPlainIndex(const char*& p, const char* limit, std::int32_t& value)
{
    const bool negative = *p == '-';
    const char* digits = negative ? p + 1 : p;
    std::uint64_t magnitude = 0;
    const int count = DigitRuns::Read(digits, limit, magnitude);
    if (count == 0 || count > 18)
        return false;
    const std::uint64_t written = negative ? 0 - magnitude : magnitude;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(written));
    p = digits;
    return true;
}
} // namespace Detail

// Reads the face line `line` (keyword first, NUL-terminated, readable up to `limit`, which may lie
// beyond the NUL) when each corner is "a", "a/b", "a//c" or "a/b/c" with an optional '-' and at most
// 18 digits per index, and there are at most four: returns the number of corners (0 to 4) with the
// values ParseOBJFaceIndices reads. Returns -1 for any other line, which is left to
// ParseOBJFaceIndices. Never writes into the line. Inline: it runs once per face line.
inline int ParsePlainOBJFace(const char* line, const char* limit, OBJPlainFace& face)
{
    using Detail::EndsFaceToken;
    using Detail::ReadPlainIndex;
    face.numUVs = 0;
    face.numNormals = 0;
    const char* p = line;
    while (!EndsFaceToken(*p)) // the keyword
        ++p;
    for (int corners = 0;; ++corners)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            return corners;
        if (corners == 4 || !ReadPlainIndex(p, limit, face.positions[corners]))
            return -1;
        if (*p == '/')
        {
            ++p;
            if (*p != '/')
            {
                if (!ReadPlainIndex(p, limit, face.uvs[face.numUVs]))
                    return -1;
                ++face.numUVs;
            }
            if (*p == '/')
            {
                ++p;
                if (!ReadPlainIndex(p, limit, face.normals[face.numNormals]))
                    return -1;
                ++face.numNormals;
            }
        }
        if (!EndsFaceToken(*p))
            return -1;
    }
}

} // namespace ZV
