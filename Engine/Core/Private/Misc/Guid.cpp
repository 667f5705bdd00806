/*
 * Creates, formats and parses 128-bit identifiers held as four 32-bit words. New ones are drawn
 * from one random generator per process, then marked as version 4. Parse takes the bare 32-digit
 * form or the hyphenated 36-character form, in either letter case, so it reads back what ToString
 * writes.
 */
#include "Misc/Guid.h"

#include <mutex>
#include <random>

FGuid FGuid::NewGuid()
{
    static std::mutex Mutex;
    static std::mt19937_64 Engine{std::random_device{}()};
    // Each draw changes the generator's state, so one lock covers both.
    std::lock_guard Lock(Mutex);
    const uint64 High = Engine();
    const uint64 Low = Engine();
    FGuid Guid(uint32(High >> 32), uint32(High), uint32(Low >> 32), uint32(Low));
    Guid.B = (Guid.B & 0xFFFF0FFFu) | 0x00004000u;  // version 4
    Guid.C = (Guid.C & 0x3FFFFFFFu) | 0x80000000u;  // variant 1
    return Guid;
}

FString FGuid::ToString(EGuidFormats Format) const
{
    switch (Format)
    {
    case EGuidFormats::DigitsWithHyphens:
        // B and C are split into halves to fit the grouping: B = 0x12344567 prints as "1234-4567".
        return FString::Printf("%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensLower:
        return FString::Printf("%08x-%04x-%04x-%04x-%04x%08x", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    default:
        return FString::Printf("%08X%08X%08X%08X", A, B, C, D);
    }
}

bool FGuid::Parse(std::string_view Text, FGuid& Out)
{
    FString Digits;
    for (const char C : Text)
    {
        if (C != '-')
        {
            Digits.push_back(C);
        }
    }
    const bool bHyphenated = Text.size() == 36;
    // Both lengths matter: 33 characters with one hyphen also leave 32 digits, but are refused.
    if (Digits.size() != 32 || (Text.size() != 32 && !bHyphenated))
    {
        return false;
    }
    // 36 characters with 32 digits leave exactly four hyphens, so checking these four positions
    // settles them all.
    if (bHyphenated && (Text[8] != '-' || Text[13] != '-' || Text[18] != '-' || Text[23] != '-'))
    {
        return false;
    }
    uint32 Words[4];
    for (int Word = 0; Word < 4; ++Word)
    {
        uint32 Value = 0;
        for (int Index = 0; Index < 8; ++Index)
        {
            const char C = Digits[size_t(Word * 8 + Index)];
            const int Nibble = (C >= '0' && C <= '9') ? C - '0'
                               : (C >= 'a' && C <= 'f') ? C - 'a' + 10
                               : (C >= 'A' && C <= 'F') ? C - 'A' + 10
                                                        : -1;
            if (Nibble < 0)
            {
                return false;
            }
            Value = (Value << 4) | uint32(Nibble);
        }
        Words[Word] = Value;
    }
    // Out is assigned only after all digits have parsed, so a failure leaves it untouched.
    Out = FGuid(Words[0], Words[1], Words[2], Words[3]);
    return true;
}
