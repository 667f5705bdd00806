/*
 * Implements FString's searching, cutting, replacing and number conversion on single bytes. Case
 * folding touches ASCII letters only, so the bytes of multi-byte UTF-8 characters are never
 * altered by it. Searches run through FindForward or FindBackward, which report npos; Find turns
 * that into INDEX_NONE for Contains and Split. The cutting methods clamp their counts to the
 * string, so an out-of-range request gives a shorter or empty result instead of an exception.
 */
#include "Containers/String.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace StringUtil
{
char ToLowerAscii(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

FString ToLowerAscii(std::string_view Text)
{
    FString Result(Text);
    for (char& C : Result)
    {
        C = ToLowerAscii(C);
    }
    return Result;
}

// Compares folded bytes over the shorter length; if they all match, the shorter string sorts
// first, so "ab" against "ABC" gives -1.
int32 CompareIgnoreCase(std::string_view A, std::string_view B)
{
    const size_t Count = std::min(A.size(), B.size());
    for (size_t Index = 0; Index < Count; ++Index)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and sort
        // before ASCII. The case-sensitive path of FString::Compare also orders bytes as unsigned.
        const unsigned char CA = static_cast<unsigned char>(ToLowerAscii(A[Index]));
        const unsigned char CB = static_cast<unsigned char>(ToLowerAscii(B[Index]));
        if (CA != CB)
        {
            return CA < CB ? -1 : 1;
        }
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && CompareIgnoreCase(A, B) == 0;
}
}

namespace
{
bool CharsEqual(char A, char B, ESearchCase::Type Case)
{
    return Case == ESearchCase::CaseSensitive ? A == B : StringUtil::ToLowerAscii(A) == StringUtil::ToLowerAscii(B);
}

bool SpanEquals(std::string_view A, std::string_view B, ESearchCase::Type Case)
{
    return Case == ESearchCase::CaseSensitive ? A == B : StringUtil::EqualsIgnoreCase(A, B);
}

bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f';
}

// Returns the first match at or after Start, or npos. An empty Sub matches at Start itself unless
// Start lies past the end of Text.
size_t FindForward(std::string_view Text, std::string_view Sub, ESearchCase::Type Case, size_t Start)
{
    if (Sub.size() > Text.size())
    {
        return std::string::npos;
    }
    for (size_t Index = Start; Index + Sub.size() <= Text.size(); ++Index)
    {
        size_t Matched = 0;
        while (Matched < Sub.size() && CharsEqual(Text[Index + Matched], Sub[Matched], Case))
        {
            ++Matched;
        }
        if (Matched == Sub.size())
        {
            return Index;
        }
    }
    return std::string::npos;
}

size_t FindBackward(std::string_view Text, std::string_view Sub, ESearchCase::Type Case, size_t LastStart)
{
    if (Sub.size() > Text.size())
    {
        return std::string::npos;
    }
    // The size check above keeps the subtraction from wrapping. The search begins no later than
    // the last place where Sub fits: with 5 characters of text and a Sub of 2, that is index 3.
    size_t Index = std::min(LastStart, Text.size() - Sub.size());
    while (true)
    {
        if (SpanEquals(Text.substr(Index, Sub.size()), Sub, Case))
        {
            return Index;
        }
        // Index is unsigned, so zero has to be caught before the decrement, which would otherwise
        // wrap to a huge value.
        if (Index == 0)
        {
            return std::string::npos;
        }
        --Index;
    }
}
}

FString FString::Printf(const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    va_list Copy;
    // The measuring call uses up the va_list it is given, so it gets a copy and Args stays fresh
    // for the call that writes.
    va_copy(Copy, Args);
    const int Needed = std::vsnprintf(nullptr, 0, Format, Copy);
    va_end(Copy);
    FString Result;
    // A negative count means a formatting error; like zero, it leaves the result empty.
    if (Needed > 0)
    {
        Result.resize(static_cast<size_t>(Needed));
        // The size includes the terminating null, which lands in the slot just past the last
        // character, where the string already keeps one.
        std::vsnprintf(Result.data(), static_cast<size_t>(Needed) + 1, Format, Args);
    }
    va_end(Args);
    return Result;
}

FString FString::FromInt(int64 Value)
{
    return FString(std::to_string(Value));
}

FString FString::SanitizeFloat(double Value)
{
    char Buffer[64];
    // Tries growing precisions until the text parses back to the same value, so 0.1 stops at one
    // digit. Seventeen significant digits are enough for a finite double. NaN never compares
    // equal, so it goes through all passes and keeps the last text.
    for (int Precision = 1; Precision <= 17; ++Precision)
    {
        std::snprintf(Buffer, sizeof(Buffer), "%.*g", Precision, Value);
        if (std::strtod(Buffer, nullptr) == Value)
        {
            break;
        }
    }
    FString Result(Buffer);
    // Marks whole numbers as floating point: 5 becomes "5.0". The letters in the set leave texts
    // such as "1e+20", "inf" and "nan" without a suffix.
    if (Result.find_first_of(".eEn") == std::string::npos)
    {
        Result += ".0";
    }
    return Result;
}

FString FString::Join(const std::vector<FString>& Items, std::string_view Separator)
{
    FString Result;
    for (size_t Index = 0; Index < Items.size(); ++Index)
    {
        if (Index > 0)
        {
            Result.append(Separator);
        }
        Result.append(Items[Index]);
    }
    return Result;
}

// Joins two path parts, dropping one slash when both sides bring one and adding one when neither
// does: "a/" with "/b" and "a" with "b" both give "a/b". If one side is empty the other is
// returned as it is, so no stray slash appears.
FString FString::operator/(std::string_view Other) const
{
    if (empty())
    {
        return FString(Other);
    }
    if (Other.empty())
    {
        return *this;
    }
    FString Result(*this);
    const bool bLeftSlash = Result.back() == '/';
    const bool bRightSlash = Other.front() == '/';
    if (bLeftSlash && bRightSlash)
    {
        Other.remove_prefix(1);
    }
    else if (!bLeftSlash && !bRightSlash)
    {
        Result.push_back('/');
    }
    Result.append(Other);
    return Result;
}

bool FString::Equals(std::string_view Other, ESearchCase::Type Case) const
{
    return SpanEquals(*this, Other, Case);
}

int32 FString::Compare(std::string_view Other, ESearchCase::Type Case) const
{
    if (Case == ESearchCase::IgnoreCase)
    {
        return StringUtil::CompareIgnoreCase(*this, Other);
    }
    // compare promises only the sign of its result, so it is reduced to the -1, 0 and 1 that
    // CompareIgnoreCase also returns.
    const int Result = std::string_view(*this).compare(Other);
    return Result < 0 ? -1 : (Result > 0 ? 1 : 0);
}

bool FString::StartsWith(std::string_view Prefix, ESearchCase::Type Case) const
{
    return size() >= Prefix.size() && SpanEquals(std::string_view(*this).substr(0, Prefix.size()), Prefix, Case);
}

bool FString::EndsWith(std::string_view Suffix, ESearchCase::Type Case) const
{
    return size() >= Suffix.size() && SpanEquals(std::string_view(*this).substr(size() - Suffix.size()), Suffix, Case);
}

bool FString::Contains(std::string_view Sub, ESearchCase::Type Case) const
{
    return Find(Sub, Case) != INDEX_NONE;
}

int32 FString::Find(std::string_view Sub, ESearchCase::Type Case, ESearchDir::Type Dir, int32 StartPosition) const
{
    size_t Found;
    if (Dir == ESearchDir::FromStart)
    {
        const size_t Start = StartPosition == INDEX_NONE ? 0 : static_cast<size_t>(std::max(0, StartPosition));
        Found = FindForward(*this, Sub, Case, Start);
    }
    else
    {
        // In a backward search a match must start before StartPosition, so 0 leaves no candidate.
        // In "a/b/c", looking for "/" with StartPosition 3 begins at index 2 and finds the slash
        // at 1.
        if (StartPosition == 0)
        {
            return INDEX_NONE;
        }
        const size_t Last = StartPosition == INDEX_NONE ? size() : static_cast<size_t>(StartPosition - 1);
        Found = FindBackward(*this, Sub, Case, Last);
    }
    return Found == std::string::npos ? INDEX_NONE : static_cast<int32>(Found);
}

// Cuts around the match and puts Delim in neither part; searching "a=b=c" from the end for "="
// makes the left part "a=b". Without a match it returns false and leaves both outputs untouched.
// Either output may be null when the caller doesn't need it.
bool FString::Split(std::string_view Delim, FString* LeftPart, FString* RightPart, ESearchCase::Type Case,
                    ESearchDir::Type Dir) const
{
    const int32 Index = Find(Delim, Case, Dir);
    if (Index == INDEX_NONE)
    {
        return false;
    }
    if (LeftPart)
    {
        *LeftPart = Left(Index);
    }
    if (RightPart)
    {
        *RightPart = Mid(Index + static_cast<int32>(Delim.size()));
    }
    return true;
}

int32 FString::ParseIntoArray(std::vector<FString>& Out, std::string_view Delim, bool bCullEmpty) const
{
    Out.clear();
    // An empty delimiter can't split anything, and searching for it would never advance, so the
    // whole string becomes the single piece.
    if (Delim.empty())
    {
        if (!empty() || !bCullEmpty)
        {
            Out.push_back(*this);
        }
        return static_cast<int32>(Out.size());
    }
    size_t Start = 0;
    while (true)
    {
        const size_t Next = find(Delim, Start);
        const std::string_view Piece = std::string_view(*this).substr(Start, Next == npos ? npos : Next - Start);
        if (!Piece.empty() || !bCullEmpty)
        {
            Out.emplace_back(Piece);
        }
        if (Next == npos)
        {
            break;
        }
        // After a trailing delimiter Start equals size(), which substr still accepts, and the next
        // pass produces a last empty piece. Thus "a,,b," gives "a", "", "b", "" or, with
        // bCullEmpty, just "a" and "b".
        Start = Next + Delim.size();
    }
    return static_cast<int32>(Out.size());
}

FString FString::Left(int32 Count) const
{
    return FString(substr(0, static_cast<size_t>(std::clamp(Count, 0, Len()))));
}

FString FString::Right(int32 Count) const
{
    const int32 Kept = std::clamp(Count, 0, Len());
    return FString(substr(size() - static_cast<size_t>(Kept)));
}

// Drops Count characters from the end, where RightChop drops them from the start: chopping 2 off
// "hello" gives "hel" here and "llo" there.
FString FString::LeftChop(int32 Count) const
{
    return Left(Len() - std::clamp(Count, 0, Len()));
}

FString FString::RightChop(int32 Count) const
{
    return Right(Len() - std::clamp(Count, 0, Len()));
}

FString FString::Mid(int32 Start, int32 Count) const
{
    const int64 First = std::clamp<int64>(Start, 0, Len());
    // The sum is taken in 64 bits so that a very large Count cannot overflow. A negative Start
    // uses up part of Count: Mid(-2, 5) on "abcdef" covers 0 to 3 and gives "abc".
    const int64 End = std::clamp<int64>(int64(Start) + std::max(Count, 0), First, Len());
    return FString(substr(static_cast<size_t>(First), static_cast<size_t>(End - First)));
}

FString FString::ToLower() const
{
    return StringUtil::ToLowerAscii(*this);
}

FString FString::ToUpper() const
{
    FString Result(*this);
    for (char& C : Result)
    {
        if (C >= 'a' && C <= 'z')
        {
            C = static_cast<char>(C - 'a' + 'A');
        }
    }
    return Result;
}

FString FString::TrimStart() const
{
    size_t First = 0;
    while (First < size() && IsSpace((*this)[First]))
    {
        ++First;
    }
    return FString(substr(First));
}

FString FString::TrimEnd() const
{
    size_t End = size();
    while (End > 0 && IsSpace((*this)[End - 1]))
    {
        --End;
    }
    return FString(substr(0, End));
}

FString FString::TrimStartAndEnd() const
{
    return TrimStart().TrimEnd();
}

FString FString::Replace(std::string_view From, std::string_view To, ESearchCase::Type Case) const
{
    FString Result(*this);
    Result.ReplaceInline(From, To, Case);
    return Result;
}

// Builds the new text from the untouched original, so inserted text is never searched again and
// replacing "a" with "aa" ends. Matches don't overlap: replacing "aa" with "b" in "aaa" gives "ba"
// and returns 1.
int32 FString::ReplaceInline(std::string_view From, std::string_view To, ESearchCase::Type Case)
{
    // An empty From would match at the same place forever.
    if (From.empty())
    {
        return 0;
    }
    FString Result;
    int32 Count = 0;
    size_t Start = 0;
    while (true)
    {
        const size_t Found = FindForward(*this, From, Case, Start);
        if (Found == npos)
        {
            break;
        }
        Result.append(std::string_view(*this).substr(Start, Found - Start));
        Result.append(To);
        Start = Found + From.size();
        ++Count;
    }
    // The tail after the last match is still to be copied. With no match the string keeps its
    // contents and the partial result is dropped.
    if (Count > 0)
    {
        Result.append(std::string_view(*this).substr(Start));
        *this = std::move(Result);
    }
    return Count;
}

bool FString::RemoveFromStart(std::string_view Prefix, ESearchCase::Type Case)
{
    // StartsWith accepts an empty prefix, so it is ruled out here: true means that characters were
    // really removed. RemoveFromEnd follows the same rule.
    if (Prefix.empty() || !StartsWith(Prefix, Case))
    {
        return false;
    }
    erase(0, Prefix.size());
    return true;
}

bool FString::RemoveFromEnd(std::string_view Suffix, ESearchCase::Type Case)
{
    if (Suffix.empty() || !EndsWith(Suffix, Case))
    {
        return false;
    }
    erase(size() - Suffix.size());
    return true;
}

// Accepts an optional sign, then digits with at most one dot, and needs at least one digit. "-.5"
// and "5." pass; "-", "1e5" and " 1" do not.
bool FString::IsNumeric() const
{
    if (empty())
    {
        return false;
    }
    size_t Index = ((*this)[0] == '-' || (*this)[0] == '+') ? 1 : 0;
    bool bHaveDigit = false;
    bool bHaveDot = false;
    for (; Index < size(); ++Index)
    {
        const char C = (*this)[Index];
        if (C >= '0' && C <= '9')
        {
            bHaveDigit = true;
        }
        else if (C == '.' && !bHaveDot)
        {
            bHaveDot = true;
        }
        else
        {
            return false;
        }
    }
    return bHaveDigit;
}

FString operator+(const FString& A, const FString& B)
{
    FString Result(A);
    Result.append(B);
    return Result;
}

FString operator+(const FString& A, const char* B)
{
    FString Result(A);
    // A null B adds nothing, since append cannot take a null pointer.
    Result.append(B ? B : "");
    return Result;
}

FString operator+(const char* A, const FString& B)
{
    FString Result(A);
    Result.append(B);
    return Result;
}

FString operator+(const FString& A, std::string_view B)
{
    FString Result(A);
    Result.append(B);
    return Result;
}

// strtol skips leading white space and stops at the first character that doesn't fit, so "12abc"
// gives 12. Text without a number gives 0, the same as null.
int32 FCString::Atoi(const char* Text)
{
    return Text ? static_cast<int32>(std::strtol(Text, nullptr, 10)) : 0;
}

int64 FCString::Atoi64(const char* Text)
{
    return Text ? static_cast<int64>(std::strtoll(Text, nullptr, 10)) : 0;
}

float FCString::Atof(const char* Text)
{
    return Text ? std::strtof(Text, nullptr) : 0.0f;
}

double FCString::Atod(const char* Text)
{
    return Text ? std::strtod(Text, nullptr) : 0.0;
}

int32 FCString::Stricmp(const char* A, const char* B)
{
    // Null counts as an empty string, so null and "" compare equal.
    return StringUtil::CompareIgnoreCase(A ? A : "", B ? B : "");
}
