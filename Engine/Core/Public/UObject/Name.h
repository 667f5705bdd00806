#pragma once

// FName: an interned name that compares and hashes without regard to ASCII case and keeps the
// spelling it was made with. Copies and comparisons are two integers; the text lives in a
// process-wide table that only grows.

#include "Containers/String.h"

#include <functional>
#include <string_view>

enum EName : uint32 { NAME_None = 0 };

class FName
{
public:
    FName() = default;
    FName(EName) {}
    /** "None" and the empty text give the none name. Thread-safe. */
    FName(std::string_view Text);
    FName(const char* Text) : FName(std::string_view(Text ? Text : "")) {}
    FName(const FString& Text) : FName(std::string_view(Text)) {}

    bool IsNone() const { return ComparisonIndex == 0; }
    /** The spelling this name was made with ("None" for the none name). */
    FString ToString() const;
    /** The same text by reference; valid for the life of the process. */
    const FString& GetPlainNameString() const;

    bool operator==(const FName& Other) const { return ComparisonIndex == Other.ComparisonIndex; }
    bool operator!=(const FName& Other) const { return ComparisonIndex != Other.ComparisonIndex; }
    /** Case-insensitive comparison with plain text, without interning it. */
    bool operator==(std::string_view Other) const;
    bool operator==(const char* Other) const { return *this == std::string_view(Other ? Other : ""); }
    bool operator==(const FString& Other) const { return *this == std::string_view(Other); }
    /** Case-insensitive lexical order, for sorted lists. */
    bool LexicalLess(const FName& Other) const;
    /** Fast order by table position (not lexical); suits ordered containers. */
    bool operator<(const FName& Other) const { return ComparisonIndex < Other.ComparisonIndex; }

    uint32 GetComparisonIndex() const { return ComparisonIndex; }

private:
    uint32 ComparisonIndex = 0;
    uint32 DisplayIndex = 0;
};

template <>
struct std::hash<FName>
{
    size_t operator()(const FName& Name) const noexcept { return std::hash<uint32>()(Name.GetComparisonIndex()); }
};
