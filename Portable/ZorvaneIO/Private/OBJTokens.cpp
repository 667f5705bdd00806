#include "ZorvaneIO/OBJReader.h"

#include "DigitRuns.h"
#include "OBJFaceTokens.h"

#include <cstdint>
#include <cstring>

namespace ZV
{
namespace
{
bool EndsToken(char c)
{
    return c == '\0' || c == ' ' || c == '\t';
}

// The blanks that can occur inside a token (tokens are split at spaces and tabs only).
bool IsOtherBlank(char c)
{
    return c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// atoi confined to one token: leading blanks, a sign, then digits. Tokens hold no spaces or tabs,
// so skipping the other blanks is what atoi's skipping of white space amounts to inside a token;
// `end` receives the position after the digits. Inlined: a face line holds up to nine of these.
[[gnu::always_inline]] inline int TokenInt(const char* p, const char* limit, const char** end)
{
    while (IsOtherBlank(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const char* digitsStart = p;
    std::uint64_t magnitude = 0;
    const int digits = DigitRuns::Read(p, limit, magnitude);
    std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (digits > 18)
    {
        // strtol saturates at the 64-bit range.
        constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
        const std::uint64_t bound = negative ? kMax + 1 : kMax;
        magnitude = 0;
        bool saturated = false;
        for (p = digitsStart; DigitRuns::IsDigit(*p); ++p)
        {
            const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
            saturated = saturated || magnitude > (bound - digit) / 10;
            if (!saturated)
                magnitude = magnitude * 10 + digit;
        }
        if (saturated)
            value = negative ? INT64_MIN : INT64_MAX;
        else
            value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    }
    *end = p;
    // atoi keeps the low 32 bits of the long it gets.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// One corner "a", "a/b", "a//c" or "a/b/c" starting at `token`; returns the end of the token.
char* ParseCorner(char* token, const char* limit, std::vector<int>& positions, std::vector<int>& normals,
                  std::vector<int>& uvs)
{
    const char* p = token;
    positions.push_back(TokenInt(token, limit, &p));
    // The corner is split at its first '/'; a blank inside the token before any '/' makes it a
    // plain index. Only a sign and digits lie between the token start and `p`, unless blanks led.
    bool plain = IsOtherBlank(*token);
    while (!plain && !EndsToken(*p) && *p != '/')
    {
        plain = IsOtherBlank(*p);
        ++p;
    }
    if (!plain && *p == '/')
    {
        const char* uv = p + 1;
        const char* second = uv;
        while (!EndsToken(*second) && *second != '/')
            ++second;
        const char* ignored = nullptr;
        if (second != uv)
            uvs.push_back(TokenInt(uv, limit, &ignored));
        if (*second == '/')
            normals.push_back(TokenInt(second + 1, limit, &ignored));
        p = second;
    }
    while (!EndsToken(*p))
        ++p;
    return const_cast<char*>(p);
}
} // namespace

const char* NextToken(const char* text, int* tokenLength)
{
    const char* end = text;
    while (!EndsToken(*end))
        ++end;
    if (tokenLength)
        *tokenLength = static_cast<int>(end - text);
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0' ? nullptr : end;
}

char* NextToken(char* text, int* tokenLength)
{
    return const_cast<char*>(NextToken(static_cast<const char*>(text), tokenLength));
}

void ParseOBJFaceIndices(char* line, std::vector<int>& positions, std::vector<int>& normals, std::vector<int>& uvs)
{
    ParseOBJFaceIndices(line, line + std::strlen(line), positions, normals, uvs);
}

void ParseOBJFaceIndices(char* line, const char* lineEnd, std::vector<int>& positions, std::vector<int>& normals,
                         std::vector<int>& uvs)
{
    positions.clear();
    normals.clear();
    uvs.clear();
    for (char* token = NextToken(line, nullptr); token != nullptr;)
    {
        char* end = ParseCorner(token, lineEnd, positions, normals, uvs);
        const bool lineEnds = *end == '\0';
        *end = '\0'; // each token ends in a NUL, as callers may rely on
        if (lineEnds)
            break;
        token = end + 1;
        while (*token == ' ' || *token == '\t')
            ++token;
        if (*token == '\0')
            break;
    }
    if (normals.size() != positions.size())
        normals.clear();
    if (uvs.size() != positions.size())
        uvs.clear();
}

} // namespace ZV
