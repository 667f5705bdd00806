/*
 * Implements FText as a shared record of namespace, key and source, together with number
 * formatting and placeholder replacement. The factories and both Format forms end in FromString,
 * so their results carry an empty namespace and key. Format takes the pattern's text and asks a
 * lookup for each placeholder, by index or by name. A text without data reads as empty strings.
 */
#include "Internationalization/Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
FString GroupThousands(const FString& Digits)
{
    FString Result;
    const size_t Count = Digits.size();
    for (size_t Index = 0; Index < Count; ++Index)
    {
        // A comma goes before a digit when the number of digits left, itself included, is a
        // multiple of three: "1234567" gets them at indices 1 and 4, giving "1,234,567".
        if (Index > 0 && (Count - Index) % 3 == 0)
        {
            Result.push_back(',');
        }
        Result.push_back(Digits[Index]);
    }
    return Result;
}

// Shared by both Format forms: Lookup returns the argument's text for a placeholder's contents,
// or null to keep the placeholder as written.
template <typename LookupType>
FString FormatPattern(const FString& Pattern, LookupType&& Lookup)
{
    FString Result;
    Result.reserve(Pattern.size());
    for (size_t Index = 0; Index < Pattern.size(); ++Index)
    {
        const char C = Pattern[Index];
        // A backtick makes the next character literal, so "`{0}" comes out as "{0}". One at the
        // very end of the pattern is kept.
        if (C == '`' && Index + 1 < Pattern.size())
        {
            Result.push_back(Pattern[++Index]);
            continue;
        }
        if (C == '{')
        {
            const size_t Close = Pattern.find('}', Index + 1);
            if (Close != std::string::npos)
            {
                const FString Name(Pattern.substr(Index + 1, Close - Index - 1));
                if (const FString* Value = Lookup(Name))
                {
                    // The value is appended without being scanned, so braces inside an argument
                    // stay as they are.
                    Result.append(*Value);
                    Index = Close;
                    continue;
                }
            }
        }
        // When a placeholder is unknown or unclosed only its brace is copied, and scanning goes on
        // inside it. In "{a{0}" the name "a{0" is not found, yet "{0}" is still replaced.
        Result.push_back(C);
    }
    return Result;
}
}

FFormatArgumentValue::FFormatArgumentValue(const FText& Value) : Display(Value.ToString())
{
}

FString FFormatArgumentValue::FormatInteger(int64 Value)
{
    const bool bNegative = Value < 0;
    // The negation is done unsigned because the magnitude of the smallest int64,
    // 9223372036854775808, does not fit in int64.
    const uint64 Magnitude = bNegative ? uint64(0) - uint64(Value) : uint64(Value);
    FString Text = GroupThousands(FString(std::to_string(Magnitude)));
    return bNegative ? "-" + Text : Text;
}

FString FFormatArgumentValue::FormatDouble(double Value)
{
    if (!std::isfinite(Value))
    {
        return std::isnan(Value) ? FString("NaN") : FString(Value < 0 ? "-Infinity" : "Infinity");
    }
    // The largest double has 309 digits before the point, so the point, three decimals and the
    // null still fit.
    char Buffer[512];
    // Rounds to three decimals without the sign, which is put back last so that grouping sees
    // digits only. 1234.5 becomes "1234.500", loses its trailing zeros and ends as "1,234.5".
    std::snprintf(Buffer, sizeof(Buffer), "%.3f", std::fabs(Value));
    FString Text(Buffer);
    const size_t Dot = Text.find('.');
    FString Fraction = Text.substr(Dot + 1);
    while (!Fraction.empty() && Fraction.back() == '0')
    {
        Fraction.pop_back();
    }
    FString Whole = GroupThousands(Text.substr(0, Dot));
    FString Result = Fraction.empty() ? Whole : Whole + "." + Fraction;
    // Small negative values that round to zero lose their sign: -0.0001 gives "0", not "-0".
    const bool bNegative = std::signbit(Value) && Result != "0";
    return bNegative ? "-" + Result : Result;
}

FText::FText(FString InNamespace, FString InKey, FString InSource)
    : Data(std::make_shared<FData>(FData{std::move(InNamespace), std::move(InKey), std::move(InSource)}))
{
}

const FText& FText::GetEmpty()
{
    static const FText Empty;
    return Empty;
}

FText FText::FromString(const FString& Source)
{
    return FText(FString(), FString(), Source);
}

FText FText::FromName(const FName& Name)
{
    return FromString(Name.ToString());
}

FText FText::AsCultureInvariant(const FString& Source)
{
    return FromString(Source);
}

FText FText::AsNumber(int64 Value)
{
    return FromString(FFormatArgumentValue::FormatInteger(Value));
}

FText FText::AsNumber(double Value)
{
    return FromString(FFormatArgumentValue::FormatDouble(Value));
}

FText FText::Format(const FText& Pattern, const FFormatOrderedArguments& Arguments)
{
    return FromString(FormatPattern(Pattern.ToString(), [&](const FString& Name) -> const FString* {
        // Accepts plain digits only, since strtoul would also take signs and leading spaces. Nine
        // digits at most keep the number within any unsigned long.
        if (Name.empty() || Name.size() > 9 || Name.find_first_not_of("0123456789") != std::string::npos)
        {
            return nullptr;
        }
        const size_t Index = std::strtoul(Name.c_str(), nullptr, 10);
        // An index past the last argument returns null, which leaves the placeholder visible in
        // the result.
        return Index < Arguments.size() ? &Arguments[Index].ToString() : nullptr;
    }));
}

FText FText::Format(const FText& Pattern, const FFormatNamedArguments& Arguments)
{
    return FromString(FormatPattern(Pattern.ToString(), [&](const FString& Name) -> const FString* {
        const auto Found = Arguments.find(Name);
        return Found == Arguments.end() ? nullptr : &Found->second.ToString();
    }));
}

const FString& FText::ToString() const
{
    // The function returns a reference, so the fallback has to outlive the call.
    static const FString Empty;
    return Data ? Data->Source : Empty;
}

const FString& FText::GetNamespace() const
{
    static const FString Empty;
    return Data ? Data->Namespace : Empty;
}

const FString& FText::GetKey() const
{
    static const FString Empty;
    return Data ? Data->Key : Empty;
}
