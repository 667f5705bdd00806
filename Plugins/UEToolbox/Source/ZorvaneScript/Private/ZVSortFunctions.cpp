// The script sorts: (value, input index) pairs sorted stably, reversed as a whole when decreasing,
// appended to the outputs. Case-sensitive string order is that of UTF-16 code units, which differs
// from code-point order only between supplementary characters and U+E000..U+FFFF.

#include "ZVSortFunctions.h"

#include "UObject/Reflection.h"

#include <algorithm>
#include <string_view>
#include <utility>

// Sorts script arrays and reports which input index each sorted element came from. The entry
// points differ only in the comparison they hand to SortWithOrder, which does the sorting and
// fills both outputs. Case-sensitive strings go through Utf16Less, which decodes both texts step
// by step and compares keys that order like UTF-16.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_SortFunctions, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(SortDoubleArray)
    OBJECT_STATIC_FUNCTION(SortFloatArray)
    OBJECT_STATIC_FUNCTION(SortIntArray)
    OBJECT_STATIC_FUNCTION(SortFNameArray)
    OBJECT_STATIC_FUNCTION(SortStringArray)
END_OBJECT_CLASS()

namespace
{
// Outputs are appended to and not cleared, so earlier content stays in front. Sorted must not be
// the same vector as Input, since growing it could invalidate the pointers held in Pairs. Input
// {3,1,3} gives {1,3,3} with order {1,0,2}, or when decreasing {3,3,1} with order {2,0,1}.
template <typename T, typename Less>
void SortWithOrder(const std::vector<T>& Input, std::vector<T>& Sorted, std::vector<int32>& Order, bool bDecreasing, Less&& IsLess)
{
    if (Input.empty())
        return;
    // Pointers keep strings and names from being copied each time the sort moves a pair.
    std::vector<std::pair<const T*, int32>> Pairs;
    Pairs.reserve(Input.size());
    for (size_t i = 0; i < Input.size(); ++i)
        Pairs.emplace_back(&Input[i], int32(i));
    std::stable_sort(Pairs.begin(), Pairs.end(), [&](const auto& A, const auto& B) { return IsLess(*A.first, *B.first); });
    // Reversing the whole list also reverses ties, so equal values come out with the highest input
    // index first; sorting with a swapped comparison would keep them in input order instead.
    if (bDecreasing)
        std::reverse(Pairs.begin(), Pairs.end());
    for (const auto& [Value, Index] : Pairs)
    {
        Sorted.push_back(*Value);
        Order.push_back(Index);
    }
}

/** Decodes one code point at Text[Pos] and advances Pos; a byte that does not start a valid
    sequence stands for itself. */
uint32_t NextCodePoint(std::string_view Text, size_t& Pos)
{
    const unsigned char Lead = static_cast<unsigned char>(Text[Pos]);
    // The lead byte's high bits give the sequence length: 110 means 2, 1110 means 3, 11110 means
    // 4. ASCII and stray continuation bytes count as 1.
    const int Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short by the end of the text is taken as a single byte, so the loop below
    // does not read past the end. Pos must be below the size on entry.
    if (Length == 1 || Pos + Length > Text.size())
    {
        ++Pos;
        return Lead;
    }
    // The mask keeps the lead byte's payload bits, 0x0F for length 3. Bytes E2 82 AC build up as
    // 0x2, 0x82, 0x20AC.
    uint32_t Code = Lead & (0x7F >> Length);
    for (int i = 1; i < Length; ++i)
        Code = (Code << 6) | (static_cast<unsigned char>(Text[Pos + i]) & 0x3F);
    Pos += Length;
    return Code;
}

/** The UTF-16 code units of a code point, as one number that orders like the unit sequence. */
uint32_t Utf16OrderKey(uint32_t Code)
{
    // A lone unit sits in the upper half, where it is compared with the first unit of a surrogate
    // pair.
    if (Code < 0x10000)
        return Code << 16;
    // U+1F600 has offset 0xF600, giving units D83D and DE00 and the key 0xD83DDE00, which sorts
    // below U+E000 with its key 0xE0000000.
    const uint32_t Offset = Code - 0x10000;
    return ((0xD800 + (Offset >> 10)) << 16) | (0xDC00 + (Offset & 0x3FF));
}

bool Utf16Less(std::string_view A, std::string_view B)
{
    size_t PosA = 0, PosB = 0;
    while (PosA < A.size() && PosB < B.size())
    {
        const uint32_t KeyA = Utf16OrderKey(NextCodePoint(A, PosA)), KeyB = Utf16OrderKey(NextCodePoint(B, PosB));
        if (KeyA != KeyB)
            return KeyA < KeyB;
    }
    // With no difference found, a proper prefix sorts first; equal texts give false, as a strict
    // ordering for stable_sort requires.
    return PosA >= A.size() && PosB < B.size();
}
} // namespace

void UZVScriptLibrary_SortFunctions::SortDoubleArray(const std::vector<double>& DoubleArray, std::vector<double>& SortedArray,
                                                     std::vector<int32>& SortingOrder, bool bDecreasing)
{
    SortWithOrder(DoubleArray, SortedArray, SortingOrder, bDecreasing, std::less<double>());
}

void UZVScriptLibrary_SortFunctions::SortFloatArray(const std::vector<float>& FloatArray, std::vector<float>& SortedArray,
                                                    std::vector<int32>& SortingOrder, bool bDecreasing)
{
    SortWithOrder(FloatArray, SortedArray, SortingOrder, bDecreasing, std::less<float>());
}

void UZVScriptLibrary_SortFunctions::SortIntArray(const std::vector<int32>& IntArray, std::vector<int32>& SortedArray,
                                                  std::vector<int32>& SortingOrder, bool bDecreasing)
{
    SortWithOrder(IntArray, SortedArray, SortingOrder, bDecreasing, std::less<int32>());
}

void UZVScriptLibrary_SortFunctions::SortFNameArray(const std::vector<FName>& NameArray, std::vector<FName>& SortedArray,
                                                    std::vector<int32>& SortingOrder, bool bDecreasing)
{
    // Names are ordered by their text, so names differing only in case tie and, when increasing,
    // keep their input order.
    SortWithOrder(NameArray, SortedArray, SortingOrder, bDecreasing, [](const FName& A, const FName& B) {
        return A.ToString().Compare(B.ToString(), ESearchCase::IgnoreCase) < 0;
    });
}

void UZVScriptLibrary_SortFunctions::SortStringArray(const std::vector<FString>& StringArray, std::vector<FString>& SortedArray,
                                                     std::vector<int32>& SortingOrder, bool bDecreasing, bool bIgnoreCase)
{
    if (bIgnoreCase)
        SortWithOrder(StringArray, SortedArray, SortingOrder, bDecreasing,
                      [](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
    else
        SortWithOrder(StringArray, SortedArray, SortingOrder, bDecreasing,
                      [](const FString& A, const FString& B) { return Utf16Less(A, B); });
}
