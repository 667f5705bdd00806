// The stamp file-name sanitiser.

#include "Tools/Stamps/QKStampFileName.h"

#include "QKStampText.h"

#include <array>
#include <cctype>
#include <cwctype>
#include <string_view>

#include <locale.h>
#include <wctype.h>

namespace
{
// Counted in code points, not bytes: a full-length name can take up to 256 bytes in UTF-8.
constexpr size_t MaxNameCharacters = 64;

/** Decodes UTF-8 into code points; a malformed byte becomes U+FFFD (not alphanumeric, so dropped). */
std::u32string DecodeUtf8(std::string_view Text)
{
    std::u32string Out;
    for (size_t Index = 0; Index < Text.size();)
    {
        const unsigned char Lead = static_cast<unsigned char>(Text[Index]);
        // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x80 matches no case and gives 0.
        const int Length = Lead < 0x80 ? 1 : (Lead >> 5) == 6 ? 2 : (Lead >> 4) == 14 ? 3 : (Lead >> 3) == 30 ? 4 : 0;
        if (Length == 0 || Index + size_t(Length) > Text.size())
        {
            Out += U'\uFFFD';
            ++Index;
            continue;
        }
        // The mask strips the length bits. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives
        // U+00E9.
        char32_t CodePoint = Length == 1 ? Lead : Lead & (0x7F >> Length);
        bool bValid = true;
        for (int Part = 1; Part < Length; ++Part)
        {
            const unsigned char Next = static_cast<unsigned char>(Text[Index + size_t(Part)]);
            bValid = bValid && (Next >> 6) == 2;
            CodePoint = (CodePoint << 6) | (Next & 0x3F);
        }
        Out += bValid ? CodePoint : U'\uFFFD';
        // A broken sequence advances by one byte only, so a good character after it survives: C3
        // 41 gives U+FFFD and then "A".
        Index += bValid ? size_t(Length) : 1;
    }
    return Out;
}

// The inverse of DecodeUtf8: U+00E9 becomes C3 A9 again.
std::string EncodeUtf8(const std::u32string& Text)
{
    std::string Out;
    for (char32_t C : Text)
    {
        if (C < 0x80)
            Out += char(C);
        else if (C < 0x800)
            Out += {char(0xC0 | (C >> 6)), char(0x80 | (C & 0x3F))};
        else if (C < 0x10000)
            Out += {char(0xE0 | (C >> 12)), char(0x80 | ((C >> 6) & 0x3F)), char(0x80 | (C & 0x3F))};
        else
            Out += {char(0xF0 | (C >> 18)), char(0x80 | ((C >> 12) & 0x3F)), char(0x80 | ((C >> 6) & 0x3F)), char(0x80 | (C & 0x3F))};
    }
    return Out;
}

/** Letters and digits of every script, whatever locale the process runs in: the C locale that a
    program starts in knows only ASCII, which would strip every other letter from a name. */
bool IsAlphanumeric(char32_t C)
{
    if (C < 0x80)
        return std::isalnum(int(C)) != 0;
    // Created once and kept for the life of the process. If the system lacks this locale, the test
    // falls back to the process's current one.
    static const locale_t Unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return Unicode ? iswalnum_l(wint_t(C), Unicode) != 0 : std::iswalnum(wint_t(C)) != 0;
}

bool IsBlank(char32_t C) { return C < 0x80 ? C == ' ' || (C >= 0x09 && C <= 0x0D) : std::iswspace(wint_t(C)) != 0; }

std::u32string Trim(std::u32string Text)
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.erase(Text.begin());
    while (!Text.empty() && IsBlank(Text.back()))
        Text.pop_back();
    return Text;
}

/** Names a file system may treat as a device wherever the stamp folder is shared. */
bool IsReservedDeviceName(std::string_view Name)
{
    static const std::array<std::string_view, 4> Plain = {"con", "prn", "aux", "nul"};
    using QK::StampText::EqualsIgnoringAsciiCase;
    for (std::string_view Reserved : Plain)
        if (EqualsIgnoringAsciiCase(Name, Reserved))
            return true;
    // Covers com1 to com9 and lpt1 to lpt9; "com0" and "com10" pass.
    if (Name.size() == 4 && Name[3] >= '1' && Name[3] <= '9')
        return EqualsIgnoringAsciiCase(Name.substr(0, 3), "com") || EqualsIgnoringAsciiCase(Name.substr(0, 3), "lpt");
    return false;
}
} // namespace

namespace QK
{
// Works on code points throughout, so neither the filter nor the length cut can split a UTF-8
// sequence. An empty result means that no usable name is left.
FString SanitizeStampFileName(const FString& Text)
{
    std::u32string Name = Trim(DecodeUtf8(Text));
    auto IsQuote = [](char32_t C) { return C == U'"' || C == U'\'' || C == U'`'; };
    // Peels nested pairs, so "'Leaf'" inside double quotes becomes Leaf. The size test keeps a
    // lone quote from counting as its own partner.
    while (Name.size() >= 2 && IsQuote(Name.front()) && Name.front() == Name.back())
        Name = Trim(Name.substr(1, Name.size() - 2));
    // Keeps what follows the last colon, so "Name: Leaf" gives Leaf and a text ending in a colon
    // gives nothing.
    if (const size_t Colon = Name.find_last_of(U':'); Colon != std::u32string::npos)
        Name = Name.substr(Colon + 1);
    std::u32string Kept;
    // Spaces, dots and slashes go too: "../My Leaf.png" becomes "MyLeafpng", which can't name
    // another folder.
    for (char32_t C : Trim(Name))
        if (IsAlphanumeric(C))
            Kept += C;
    if (Kept.size() > MaxNameCharacters)
        Kept.resize(MaxNameCharacters);
    FString Result = EncodeUtf8(Kept);
    // Tested on the final text because the filter can produce a reserved name: "c-o-n" becomes
    // "con".
    return IsReservedDeviceName(Result) ? FString() : Result;
}
} // namespace QK
