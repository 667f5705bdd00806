#pragma once

// FText: a localisable text (namespace, key, source text). No translation tables ship, so a
// text displays its source. Format fills "{0}" and "{Name}" arguments; a backtick escapes the
// next character ("`{" is a literal brace). Numbers are formatted the en-US way: grouped
// thousands, up to three fraction digits.

#include "Containers/String.h"
#include "UObject/Name.h"

#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class FText;

/** One argument of FText::Format: a text or a number. */
class FFormatArgumentValue
{
public:
    FFormatArgumentValue(const FText& Value);
    FFormatArgumentValue(int32 Value) : Display(FormatInteger(Value)) {}
    FFormatArgumentValue(int64 Value) : Display(FormatInteger(Value)) {}
    FFormatArgumentValue(uint32 Value) : Display(FormatInteger(Value)) {}
    FFormatArgumentValue(uint64 Value) : Display(FormatInteger(static_cast<int64>(Value))) {}
    FFormatArgumentValue(float Value) : Display(FormatDouble(Value)) {}
    FFormatArgumentValue(double Value) : Display(FormatDouble(Value)) {}

    const FString& ToString() const { return Display; }

    static FString FormatInteger(int64 Value);
    static FString FormatDouble(double Value);

private:
    FString Display;
};

class FFormatNamedArguments : public std::map<FString, FFormatArgumentValue>
{
public:
    void Add(const FString& Name, const FFormatArgumentValue& Value) { insert_or_assign(Name, Value); }
};

class FFormatOrderedArguments : public std::vector<FFormatArgumentValue>
{
public:
    void Add(const FFormatArgumentValue& Value) { push_back(Value); }
};

class FText
{
public:
    FText() = default;
    FText(FString InNamespace, FString InKey, FString InSource);

    static const FText& GetEmpty();
    static FText FromString(const FString& Source);
    static FText FromName(const FName& Name);
    static FText AsCultureInvariant(const FString& Source);
    static FText AsNumber(int64 Value);
    static FText AsNumber(double Value);

    /** Replaces "{0}", "{1}"... by the arguments in order; unknown placeholders stay as written. */
    static FText Format(const FText& Pattern, const FFormatOrderedArguments& Arguments);
    /** Replaces "{Name}" by the named argument; unknown placeholders stay as written. */
    static FText Format(const FText& Pattern, const FFormatNamedArguments& Arguments);
    template <typename... ArgTypes>
        requires(sizeof...(ArgTypes) > 0 && (std::is_constructible_v<FFormatArgumentValue, ArgTypes&&> && ...))
    static FText Format(const FText& Pattern, ArgTypes&&... Arguments)
    {
        FFormatOrderedArguments Ordered;
        (Ordered.Add(FFormatArgumentValue(std::forward<ArgTypes>(Arguments))), ...);
        return Format(Pattern, Ordered);
    }

    /** The displayed string: the source text. */
    const FString& ToString() const;
    bool IsEmpty() const { return ToString().empty(); }
    bool IsEmptyOrWhitespace() const { return ToString().TrimStartAndEnd().empty(); }
    /** Same displayed string. */
    bool EqualTo(const FText& Other) const { return ToString() == Other.ToString(); }
    bool IdenticalTo(const FText& Other) const { return Data == Other.Data || EqualTo(Other); }

    const FString& GetNamespace() const;
    const FString& GetKey() const;

private:
    struct FData
    {
        FString Namespace;
        FString Key;
        FString Source;
    };
    std::shared_ptr<const FData> Data;  // shared so that copies of texts are cheap
};

/** A localisable text in the namespace named by LOCTEXT_NAMESPACE (define it before use). */
#define LOCTEXT(Key, Source) FText(LOCTEXT_NAMESPACE, Key, Source)
/** A localisable text in an explicit namespace. */
#define NSLOCTEXT(Namespace, Key, Source) FText(Namespace, Key, Source)
/** A text that is never localised. */
#define INVTEXT(Source) FText::AsCultureInvariant(Source)
