/*
 * Translates engine key and mouse-button names into the native indices that ImGui's key map refers
 * to. ImGuiFillKeyMap tells ImGui which index stands for which of its keys, and
 * ImGuiNativeKeyForName gives the index for an incoming event. Both work from the same SpecialKeys
 * table, so a key press lands on the index ImGui looks at.
 */
#include "ImGuiInputMapping.h"

#include "ImGuiWorldContext.h"

#include <unordered_map>

namespace
{
struct FSpecialKey
{
    const char* EngineName;
    ImGuiKey_ Key;
};

// Position in this table gives the native index (after SpecialKeyBase). The keypad's Enter arrives
// under the name "Enter" too, so ImGuiKey_KeyPadEnter keeps a slot that nothing presses.
const FSpecialKey SpecialKeys[] = {
    {"Tab", ImGuiKey_Tab},           {"Left", ImGuiKey_LeftArrow},     {"Right", ImGuiKey_RightArrow},
    {"Up", ImGuiKey_UpArrow},        {"Down", ImGuiKey_DownArrow},     {"PageUp", ImGuiKey_PageUp},
    {"PageDown", ImGuiKey_PageDown}, {"Home", ImGuiKey_Home},          {"End", ImGuiKey_End},
    {"Insert", ImGuiKey_Insert},     {"Delete", ImGuiKey_Delete},      {"BackSpace", ImGuiKey_Backspace},
    {"SpaceBar", ImGuiKey_Space},    {"Enter", ImGuiKey_Enter},        {"Escape", ImGuiKey_Escape},
    {nullptr, ImGuiKey_KeyPadEnter},
};
const ImGuiKey_ LetterKeys[] = {ImGuiKey_A, ImGuiKey_C, ImGuiKey_V, ImGuiKey_X, ImGuiKey_Y, ImGuiKey_Z};
// Runs parallel to LetterKeys: the same position in both arrays means the same key, so they must
// change together.
const char LetterOfKey[] = {'A', 'C', 'V', 'X', 'Y', 'Z'};

std::unordered_map<FName, int32> MakeKeyTable()
{
    std::unordered_map<FName, int32> Table;
    for (int32 Index = 0; Index < static_cast<int32>(std::size(SpecialKeys)); ++Index)
    {
        // A slot without a name is skipped but still uses up its position, which keeps the indices
        // equal to those in ImGuiFillKeyMap. "Home" is at position 7 and becomes SpecialKeyBase +
        // 7 in both.
        if (SpecialKeys[Index].EngineName)
        {
            Table.emplace(FName(SpecialKeys[Index].EngineName), FImGuiWorldContext::SpecialKeyBase + Index);
        }
    }
    // All 26 letters get an index, though the key map refers to only six of them.
    for (char Letter = 'A'; Letter <= 'Z'; ++Letter)
    {
        const char Name[2] = {Letter, '\0'};
        Table.emplace(FName(Name), static_cast<int32>(Letter));
    }
    return Table;
}
} // namespace

void ImGuiFillKeyMap(int* KeyMap)
{
    for (int32 Index = 0; Index < static_cast<int32>(std::size(SpecialKeys)); ++Index)
    {
        KeyMap[SpecialKeys[Index].Key] = FImGuiWorldContext::SpecialKeyBase + Index;
    }
    for (size_t Index = 0; Index < std::size(LetterKeys); ++Index)
    {
        KeyMap[LetterKeys[Index]] = LetterOfKey[Index];
    }
}

int32 ImGuiNativeKeyForName(FName Key)
{
    static const std::unordered_map<FName, int32> Table = MakeKeyTable();
    auto Found = Table.find(Key);
    return Found == Table.end() ? -1 : Found->second;
}

int32 ImGuiMouseButtonForName(FName Button)
{
    static const FName Left("LeftMouseButton");
    static const FName Right("RightMouseButton");
    static const FName Middle("MiddleMouseButton");
    if (Button == Left)
    {
        return 0;
    }
    if (Button == Right)
    {
        return 1;
    }
    return Button == Middle ? 2 : -1;
}
