/*
 * Turns a key into the text shown for it in a shortcut. The lookup tries the punctuation table,
 * then period and comma, then the table of readable names, and falls back to the key's own string.
 * The first table that matches decides.
 */
#include "FrameworkUI/ZVHotkeyKeyText.h"

#include <string_view>

namespace
{
struct FKeyLabel
{
    std::string_view KeyName;
    std::string_view Label;
};

constexpr FKeyLabel PunctuationLabels[] = {
    {"LeftBracket", "["},      {"RightBracket", "]"},      {"LeftParantheses", "("}, {"RightParantheses", ")"},
    {"LeftParenthesis", "("},  {"RightParenthesis", ")"},  {"Backslash", "\\"},      {"Slash", "/"},
    {"Tilde", "~"},            {"Hyphen", "-"},            {"Equals", "="},
};

// Keys whose name reads differently from how a person names them.
constexpr FKeyLabel DisplayNames[] = {
    {"Zero", "0"},           {"One", "1"},          {"Two", "2"},           {"Three", "3"},
    {"Four", "4"},           {"Five", "5"},         {"Six", "6"},           {"Seven", "7"},
    {"Eight", "8"},          {"Nine", "9"},         {"SpaceBar", "Space Bar"}, {"BackSpace", "Backspace"},
    {"PageUp", "Page Up"},   {"PageDown", "Page Down"}, {"LeftShift", "Left Shift"}, {"RightShift", "Right Shift"},
    {"LeftControl", "Left Ctrl"}, {"RightControl", "Right Ctrl"}, {"LeftAlt", "Left Alt"}, {"RightAlt", "Right Alt"},
    {"Semicolon", ";"},      {"Apostrophe", "'"},
};

// Returns the first matching entry, or null. The pointer stays valid because the tables passed in
// are static constants.
template <size_t N>
const FKeyLabel* FindLabel(const FKeyLabel (&Table)[N], const FName& KeyName)
{
    for (const FKeyLabel& Entry : Table)
    {
        if (KeyName == Entry.KeyName)
        {
            return &Entry;
        }
    }
    return nullptr;
}
} // namespace

namespace ZV
{

// bShift goes in as the chord's Shift state and comes back false when the label already expresses
// it. Shift with Period gives ">" and clears it, while Shift with Semicolon gives ";" and leaves
// it set.
std::string KeyToDisplayString(const FKey& Key, bool& bShift)
{
    const FName KeyName = Key.GetFName();
    if (const FKeyLabel* Punctuation = FindLabel(PunctuationLabels, KeyName))
    {
        return std::string(Punctuation->Label);
    }
    if (KeyName == "Period" || KeyName == "Comma")
    {
        const bool bPeriod = KeyName == "Period";
        const std::string Label = bShift ? (bPeriod ? ">" : "<") : (bPeriod ? "." : ",");
        bShift = false;
        return Label;
    }
    if (const FKeyLabel* Named = FindLabel(DisplayNames, KeyName))
    {
        return std::string(Named->Label);
    }
    return Key.ToString();
}

} // namespace ZV
