/*
 * Turns a "|"-separated file-type string into description and pattern filters, and answers
 * questions about them for a dialog. Parsing trims the patterns once, so the two query functions
 * take them as they are. Filters are addressed by their position in the parsed list.
 */
#include "ZVDesktopPlatformFilters.h"

#include <algorithm>
#include <cctype>

std::vector<FZVDesktopDialogFilter> ParseDesktopDialogFilters(const FString& FileTypes)
{
    std::vector<FString> Pieces;
    FileTypes.ParseIntoArray(Pieces, "|", true);
    std::vector<FZVDesktopDialogFilter> Filters;
    // Empty pieces are already gone here, so "A||B|*.b" leaves three pieces. With an odd count,
    // descriptions and pattern lists can no longer be paired reliably.
    if (Pieces.size() % 2 != 0)
    {
        return Filters;
    }
    Filters.reserve(Pieces.size() / 2);
    for (size_t Index = 0; Index < Pieces.size(); Index += 2)
    {
        FZVDesktopDialogFilter Filter;
        Filter.Description = Pieces[Index];
        std::vector<FString> Patterns;
        Pieces[Index + 1].ParseIntoArray(Patterns, ";", true);
        for (const FString& Pattern : Patterns)
        {
            FString Trimmed = Pattern.TrimStartAndEnd();
            if (!Trimmed.IsEmpty())
            {
                Filter.Patterns.push_back(std::move(Trimmed));
            }
        }
        // Added even when only blanks stood between the semicolons, so later filters keep their
        // index; the extension lookup therefore checks for an empty pattern list.
        Filters.push_back(std::move(Filter));
    }
    return Filters;
}

FString GetDesktopDialogFilterExtension(const std::vector<FZVDesktopDialogFilter>& Filters, int32 FilterIndex)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (FilterIndex < 0 || static_cast<size_t>(FilterIndex) >= Filters.size() || Filters[FilterIndex].Patterns.empty())
    {
        return FString();
    }
    const FString& Pattern = Filters[FilterIndex].Patterns.front();
    const size_t Star = Pattern.find('*');
    // "*.*" would otherwise give ".*" as an extension. "*.tar.gz" gives ".tar.gz", and a lone "*"
    // gives an empty string through substr.
    if (Pattern == "*.*" || Star == std::string::npos)
    {
        return FString();
    }
    return Pattern.substr(Star + 1);
}

namespace
{
FString WithCase(const FString& Pattern, int (*Convert)(int))
{
    FString Converted = Pattern;
    for (char& Character : Converted)
    {
        // The C case functions accept only unsigned char values or EOF, so a negative char must be
        // converted first.
        Character = static_cast<char>(Convert(static_cast<unsigned char>(Character)));
    }
    return Converted;
}
}

std::vector<FString> GetDesktopDialogPatternsInBothCases(const FZVDesktopDialogFilter& Filter)
{
    std::vector<FString> Patterns;
    auto AddOnce = [&Patterns](FString Pattern)
    {
        if (std::find(Patterns.begin(), Patterns.end(), Pattern) == Patterns.end())
        {
            Patterns.push_back(std::move(Pattern));
        }
    };
    for (const FString& Pattern : Filter.Patterns)
    {
        AddOnce(Pattern);
        AddOnce(WithCase(Pattern, [](int C) { return std::tolower(C); }));
        AddOnce(WithCase(Pattern, [](int C) { return std::toupper(C); }));
    }
    return Patterns;
}
