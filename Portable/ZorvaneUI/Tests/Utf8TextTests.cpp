/*
 * Checks cutting UTF-8 text to a byte limit without splitting a character, first as a pure length
 * calculation and then as a copy into a fixed buffer. Results count bytes, not characters.
 */
#include "ZorvaneUI/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct PrefixCase
{
    const char* Name;
    std::string Text;
    std::size_t MaxBytes;
    std::size_t Expected;
};

class Utf8PrefixLengthTest : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(Utf8PrefixLengthTest, CutsOnlyBetweenCharacters)
{
    const PrefixCase& c = GetParam();
    // With limit 2, "a" plus a two-byte character would be cut after its first byte, so the result
    // drops to 1. Malformed text made of stray continuation bytes has no character start to go
    // back to, and the limit itself is kept.
    EXPECT_EQ(ZV::Utf8PrefixLength(c.Text, c.MaxBytes), c.Expected);
}

// "é" is C3 A9, "€" is E2 82 AC, "😀" is F0 9F 98 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8PrefixLengthTest,
    testing::Values(PrefixCase{"ShortTextWhole", "abc", 8, 3}, PrefixCase{"AsciiCutAtLimit", "abcdef", 4, 4},
                    PrefixCase{"TwoByteStraddlingDropped", "a\xC3\xA9", 2, 1},
                    PrefixCase{"TwoByteEndingAtLimitKept", "a\xC3\xA9z", 3, 3},
                    PrefixCase{"ThreeByteAfterFirstByte", "ab\xE2\x82\xAC", 3, 2},
                    PrefixCase{"ThreeByteAfterSecondByte", "ab\xE2\x82\xAC", 4, 2},
                    PrefixCase{"FourByteAfterThirdByte", "\xF0\x9F\x98\x80!", 3, 0},
                    PrefixCase{"FourByteWholeKept", "\xF0\x9F\x98\x80!", 4, 4},
                    PrefixCase{"StrayContinuationBytesKeepTheCut", "a\x80\x80\x80\x80\x80", 4, 4},
                    PrefixCase{"TextOfOnlyContinuationBytes", "\x80\x80\x80", 2, 2}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return info.param.Name; });

TEST(CopyUtf8TruncatedTest, TerminatesAndNeverSplitsACharacter)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // One of the 4 bytes is reserved for the terminator. The remaining 3 would hold only half of
    // the last character, so 2 are copied.
    EXPECT_EQ(ZV::CopyUtf8Truncated("ab\xC3\xA9", buffer, sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "ab");

    EXPECT_EQ(ZV::CopyUtf8Truncated("abc", buffer, sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "abc");

    // Size 1 leaves room for the terminator alone.
    EXPECT_EQ(ZV::CopyUtf8Truncated("abc", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(CopyUtf8TruncatedTest, ZeroSizedBufferIsLeftUntouched)
{
    char buffer[1] = {'x'};
    // With size 0 not even a terminator may be written.
    EXPECT_EQ(ZV::CopyUtf8Truncated("abc", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace
