#pragma once

// FString: a UTF-8 std::string with the engine-style helpers that the system's code calls.
// Equality (operator==) is exact, as for std::string; the search helpers take an ESearchCase
// and default to ignoring ASCII case, the convention engine-style code is written against.

#include "CoreTypes.h"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ESearchCase
{
enum Type : uint8 { CaseSensitive, IgnoreCase };
}

namespace ESearchDir
{
enum Type : uint8 { FromStart, FromEnd };
}

class FString : public std::string
{
public:
    FString() = default;
    FString(const char* Text) : std::string(Text ? Text : "") {}
    FString(const std::string& Text) : std::string(Text) {}
    FString(std::string&& Text) : std::string(std::move(Text)) {}
    FString(std::string_view Text) : std::string(Text) {}
    FString(const char* Text, size_t Count) : std::string(Text, Count) {}

    /** printf-style formatting; %s takes a `const char*` (pass `*SomeString`). */
    [[gnu::format(printf, 1, 2)]] static FString Printf(const char* Format, ...);
    static FString FromInt(int64 Value);
    /** Shortest text that reads back as the same double, always with a decimal point ("1.0"). */
    static FString SanitizeFloat(double Value);
    /** Joins the items with the separator between them. */
    static FString Join(const std::vector<FString>& Items, std::string_view Separator);

    /** The characters, zero-terminated, valid while the string is unchanged. */
    const char* operator*() const { return c_str(); }
    int32 Len() const { return static_cast<int32>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    void Reset() { clear(); }

    FString& Append(std::string_view Text) { append(Text); return *this; }
    /** Path concatenation: exactly one '/' between the two parts (none added to an empty side). */
    FString operator/(std::string_view Other) const;
    FString& operator/=(std::string_view Other) { return *this = *this / Other; }

    bool Equals(std::string_view Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
    /** <0, 0, >0 like strcmp. */
    int32 Compare(std::string_view Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
    bool StartsWith(std::string_view Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
    bool EndsWith(std::string_view Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
    bool Contains(std::string_view Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
    /** Index of the first (or last) occurrence, INDEX_NONE when absent. StartPosition INDEX_NONE means the end
        that the search starts from. */
    int32 Find(std::string_view Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase,
               ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
    /** Splits at the first (or last) occurrence of Delim; false, outputs untouched, when it is absent. */
    bool Split(std::string_view Delim, FString* Left, FString* Right,
               ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart) const;
    /** Fills Out with the pieces between delimiters; returns their count. */
    int32 ParseIntoArray(std::vector<FString>& Out, std::string_view Delim, bool bCullEmpty = true) const;

    FString Left(int32 Count) const;
    FString Right(int32 Count) const;
    FString LeftChop(int32 Count) const;
    FString RightChop(int32 Count) const;
    FString Mid(int32 Start, int32 Count = 0x7fffffff) const;
    FString ToLower() const;
    FString ToUpper() const;
    FString TrimStart() const;
    FString TrimEnd() const;
    FString TrimStartAndEnd() const;
    FString Replace(std::string_view From, std::string_view To, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
    /** Replaces in place; returns the number of replacements. */
    int32 ReplaceInline(std::string_view From, std::string_view To, ESearchCase::Type Case = ESearchCase::IgnoreCase);
    bool RemoveFromStart(std::string_view Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase);
    bool RemoveFromEnd(std::string_view Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase);
    /** True for an optional sign, digits and at most one decimal point. */
    bool IsNumeric() const;
};

FString operator+(const FString& A, const FString& B);
FString operator+(const FString& A, const char* B);
FString operator+(const char* A, const FString& B);
FString operator+(const FString& A, std::string_view B);

/** Prints as a quoted string in test failures. */
inline void PrintTo(const FString& Value, std::ostream* Stream)
{
    *Stream << '"' << static_cast<const std::string&>(Value) << '"';
}

template <>
struct std::hash<FString>
{
    size_t operator()(const FString& Value) const noexcept { return std::hash<std::string>()(Value); }
};

/** C-string helpers for code that parses numbers. */
struct FCString
{
    static int32 Atoi(const char* Text);
    static int64 Atoi64(const char* Text);
    static float Atof(const char* Text);
    static double Atod(const char* Text);
    static int32 Stricmp(const char* A, const char* B);
};

/** ASCII case-insensitive comparisons shared by FString, FName and the config files. */
namespace StringUtil
{
bool EqualsIgnoreCase(std::string_view A, std::string_view B);
int32 CompareIgnoreCase(std::string_view A, std::string_view B);
char ToLowerAscii(char C);
FString ToLowerAscii(std::string_view Text);
}
