// Text helpers of the stamp files.

#include "QKStampText.h"

namespace QK::StampText
{
// Compares, trims and decodes text without regard to the locale: only ASCII letters are folded,
// and other bytes are left as they are. The comparisons fold byte by byte and make no copies.
// DecodeDescription picks the encoding from the byte-order mark and sends UTF-16 through
// DecodeUtf16, which validates surrogates and emits UTF-8 through AppendUtf8.
char FoldAscii(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B)
{
    // Folding never changes the length, so texts of different sizes cannot match.
    if (A.size() != B.size())
        return false;
    for (size_t Index = 0; Index < A.size(); ++Index)
        if (FoldAscii(A[Index]) != FoldAscii(B[Index]))
            return false;
    return true;
}

// "Leaf" and "leaf" are equivalent here, as neither is less than the other; a prefix sorts before
// the longer text.
bool LessIgnoringAsciiCase(std::string_view A, std::string_view B)
{
    const size_t Common = std::min(A.size(), B.size());
    for (size_t Index = 0; Index < Common; ++Index)
    {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        const unsigned char X = static_cast<unsigned char>(FoldAscii(A[Index]));
        const unsigned char Y = static_cast<unsigned char>(FoldAscii(B[Index]));
        if (X != Y)
            return X < Y;
    }
    return A.size() < B.size();
}

// The result is a view into the same characters and must not outlive them. Text made only of
// blanks gives an empty view.
std::string_view TrimBlanks(std::string_view Text)
{
    auto IsBlank = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; };
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

namespace
{
// Expects a valid code point, which DecodeUtf16 ensures by rejecting lone surrogates. U+00E9
// becomes C3 A9 and U+20AC becomes E2 82 AC.
void AppendUtf8(FString& Out, uint32 CodePoint)
{
    if (CodePoint < 0x80)
        Out += char(CodePoint);
    else if (CodePoint < 0x800)
    {
        Out += char(0xC0 | (CodePoint >> 6));
        Out += char(0x80 | (CodePoint & 0x3F));
    }
    else if (CodePoint < 0x10000)
    {
        Out += char(0xE0 | (CodePoint >> 12));
        Out += char(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += char(0x80 | (CodePoint & 0x3F));
    }
    else
    {
        Out += char(0xF0 | (CodePoint >> 18));
        Out += char(0x80 | ((CodePoint >> 12) & 0x3F));
        Out += char(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += char(0x80 | (CodePoint & 0x3F));
    }
}

std::optional<FString> DecodeUtf16(const std::vector<uint8>& Bytes, bool bBigEndian)
{
    if (Bytes.size() % 2 != 0)
        return std::nullopt;
    auto Unit = [&](size_t Index) {
        const uint32 A = Bytes[Index * 2], B = Bytes[Index * 2 + 1];
        return bBigEndian ? (A << 8) | B : (B << 8) | A;
    };
    FString Out;
    const size_t Units = Bytes.size() / 2;
    for (size_t Index = 1; Index < Units; ++Index) // unit 0 is the byte-order mark
    {
        uint32 CodePoint = Unit(Index);
        if (CodePoint >= 0xD800 && CodePoint < 0xDC00)
        {
            // A high surrogate must be followed by a low one; the bounds test comes first so that
            // the end of the text is not overrun.
            if (Index + 1 >= Units || Unit(Index + 1) < 0xDC00 || Unit(Index + 1) >= 0xE000)
                return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The highest pair gives
            // 0x10FFFF, which still fits four UTF-8 bytes.
            CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Unit(Index + 1) - 0xDC00);
            ++Index;
        }
        else if (CodePoint >= 0xDC00 && CodePoint < 0xE000)
            return std::nullopt;
        AppendUtf8(Out, CodePoint);
    }
    return Out;
}
} // namespace

std::optional<FString> DecodeDescription(const std::vector<uint8>& Bytes)
{
    if (Bytes.size() >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE)
        return DecodeUtf16(Bytes, false);
    if (Bytes.size() >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF)
        return DecodeUtf16(Bytes, true);
    // Without a UTF-16 mark the bytes are taken as UTF-8 and passed on unchecked, less their own
    // mark if present. Empty input gives empty text, not nothing.
    const size_t Skip = Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF ? 3 : 0;
    return FString(std::string(Bytes.begin() + std::ptrdiff_t(Skip), Bytes.end()));
}
} // namespace QK::StampText
