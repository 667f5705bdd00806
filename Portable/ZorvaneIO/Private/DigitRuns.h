#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Reading runs of decimal digits eight at a time. Every load stays below `limit`, so these are safe
// on any text whose end is known; near the end the digits are read one by one.
namespace ZV::DigitRuns
{

static_assert(std::endian::native == std::endian::little, "digit runs are decoded from little-endian words");

inline constexpr std::uint64_t kPowersOf10[] = {1ull,
                                                10ull,
                                                100ull,
                                                1000ull,
                                                10000ull,
                                                100000ull,
                                                1000000ull,
                                                10000000ull,
                                                100000000ull,
                                                1000000000ull,
                                                10000000000ull,
                                                100000000000ull,
                                                1000000000000ull,
                                                10000000000000ull,
                                                100000000000000ull,
                                                1000000000000000ull,
                                                10000000000000000ull,
                                                100000000000000000ull,
                                                1000000000000000000ull,
                                                10000000000000000000ull};

inline bool IsDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// The value of eight digits (already less '0'), the first in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t EightDigitsValue(std::uint64_t digits)
{
    constexpr std::uint64_t kMask = 0x000000FF000000FFull;
    constexpr std::uint64_t kMul1 = 100ull + (1000000ull << 32);
    constexpr std::uint64_t kMul2 = 1ull + (10000ull << 32);
    digits = digits * 10 + (digits >> 8);
    return (((digits & kMask) * kMul1) + (((digits >> 16) & kMask) * kMul2)) >> 32;
}

// The number of digits that open the eight bytes of `word` (0 to 8), with `digits` set to the word
// less '0' in every byte.
[[gnu::always_inline]] inline int LeadingDigitCount(std::uint64_t word, std::uint64_t& digits)
{
    digits = word - 0x3030303030303030ull;
    // A byte is no digit when it was below '0' (wrapped, top bit set) or is 10 or more after the
    // subtraction (adding 0x76 sets its top bit). Borrows and carries only start at such bytes,
    // so the bytes before the first of them are judged correctly.
    const std::uint64_t nonDigits = (digits | (digits + 0x7676767676767676ull)) & 0x8080808080808080ull;
    return nonDigits == 0 ? 8 : std::countr_zero(nonDigits) / 8;
}

// Read from the point where `count` digits of value `result` have been read: word by word while
// eight bytes remain before `limit`, then byte by byte. Kept out of line: runs this long are rare.
[[gnu::noinline]] inline int ReadOn(const char*& p, const char* limit, std::uint64_t result, int count, std::uint64_t& value)
{
    while (limit - p >= 8 && count <= 19)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        std::uint64_t digits = 0;
        const int run = LeadingDigitCount(word, digits);
        if (run == 0)
            break;
        const std::uint64_t aligned = run == 8 ? digits : digits << (8 * (8 - run)); // leading zeros
        result = result * kPowersOf10[run] + EightDigitsValue(aligned);
        count += run;
        p += run;
        if (run < 8)
        {
            value = result;
            return count;
        }
    }
    for (; p < limit && IsDigit(*p) && count <= 19; ++p, ++count)
        result = result * 10 + static_cast<std::uint64_t>(*p - '0');
    value = result;
    return count;
}

// Reads the digits at `p` (advancing it past them) into `value` and returns how many there were.
// Stops after the first 20 or more digits: when the result exceeds 19 the value is not meaningful.
[[gnu::always_inline]] inline int Read(const char*& p, const char* limit, std::uint64_t& value)
{
    if (limit - p < 8)
        return ReadOn(p, limit, 0, 0, value);
    // Most runs (indices, fractions) are shorter than a word: one load, no loop.
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    std::uint64_t digits = 0;
    const int run = LeadingDigitCount(word, digits);
    if (run == 8)
    {
        p += 8;
        return ReadOn(p, limit, EightDigitsValue(digits), 8, value);
    }
    // The digits move to the top bytes, behind zeros; two shifts keep a run of 0 defined.
    value = EightDigitsValue((digits << (8 * (7 - run))) << 8);
    p += run;
    return run;
}

} // namespace ZV::DigitRuns
