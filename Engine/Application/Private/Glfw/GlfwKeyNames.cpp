/*
 * Translates GLFW key and mouse button codes into the key names carried by input events. Keys are
 * looked up in a table built on first use, mouse buttons in a plain switch. Codes without an entry
 * give an empty FName, and the input state does not record presses under such a name as held.
 */
#include "Glfw/GlfwKeyNames.h"

#include <GLFW/glfw3.h>

#include <unordered_map>

namespace
{
const std::unordered_map<int32, FName>& NamedKeys()
{
    // The lambda runs once, on the first call, and C++ guards the initialisation of a local static
    // against concurrent callers. Later calls only read the finished table.
    static const std::unordered_map<int32, FName> Table = [] {
        // Names may repeat but codes may not: both Enter keys map to the same name, so code that
        // looks only at the name cannot tell them apart.
        std::unordered_map<int32, FName> Keys = {
            {GLFW_KEY_SPACE, FName("SpaceBar")},       {GLFW_KEY_ESCAPE, FName("Escape")},
            {GLFW_KEY_ENTER, FName("Enter")},          {GLFW_KEY_KP_ENTER, FName("Enter")},
            {GLFW_KEY_TAB, FName("Tab")},              {GLFW_KEY_BACKSPACE, FName("BackSpace")},
            {GLFW_KEY_DELETE, FName("Delete")},        {GLFW_KEY_INSERT, FName("Insert")},
            {GLFW_KEY_HOME, FName("Home")},            {GLFW_KEY_END, FName("End")},
            {GLFW_KEY_PAGE_UP, FName("PageUp")},       {GLFW_KEY_PAGE_DOWN, FName("PageDown")},
            {GLFW_KEY_LEFT, FName("Left")},            {GLFW_KEY_RIGHT, FName("Right")},
            {GLFW_KEY_UP, FName("Up")},                {GLFW_KEY_DOWN, FName("Down")},
            {GLFW_KEY_LEFT_SHIFT, FName("LeftShift")}, {GLFW_KEY_RIGHT_SHIFT, FName("RightShift")},
            {GLFW_KEY_LEFT_CONTROL, FName("LeftControl")}, {GLFW_KEY_RIGHT_CONTROL, FName("RightControl")},
            {GLFW_KEY_LEFT_ALT, FName("LeftAlt")},     {GLFW_KEY_RIGHT_ALT, FName("RightAlt")},
            {GLFW_KEY_LEFT_SUPER, FName("LeftCommand")}, {GLFW_KEY_RIGHT_SUPER, FName("RightCommand")},
            {GLFW_KEY_LEFT_BRACKET, FName("LeftBracket")}, {GLFW_KEY_RIGHT_BRACKET, FName("RightBracket")},
            {GLFW_KEY_COMMA, FName("Comma")},          {GLFW_KEY_PERIOD, FName("Period")},
            {GLFW_KEY_SLASH, FName("Slash")},          {GLFW_KEY_BACKSLASH, FName("Backslash")},
            {GLFW_KEY_SEMICOLON, FName("Semicolon")},  {GLFW_KEY_APOSTROPHE, FName("Apostrophe")},
            {GLFW_KEY_MINUS, FName("Hyphen")},         {GLFW_KEY_EQUAL, FName("Equals")},
            {GLFW_KEY_GRAVE_ACCENT, FName("Tilde")},
        };
        static const char* const Digits[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
        // GLFW numbers the digits consecutively in both blocks, so one offset serves both. Digit 7
        // names GLFW_KEY_7 "Seven" and GLFW_KEY_KP_7 "NumPadSeven".
        for (int32 Digit = 0; Digit < 10; ++Digit)
        {
            Keys[GLFW_KEY_0 + Digit] = FName(Digits[Digit]);
            Keys[GLFW_KEY_KP_0 + Digit] = FName(FString(std::string("NumPad") + Digits[Digit]));
        }
        for (int32 Letter = 0; Letter < 26; ++Letter)
        {
            // Letter codes are consecutive too: offset 2 gives GLFW_KEY_C and the name "C".
            Keys[GLFW_KEY_A + Letter] = FName(FString(std::string(1, char('A' + Letter))));
        }
        for (int32 Function = 0; Function < 12; ++Function)
        {
            // The loop counts from 0 but the names from 1, so offset 11 gives "F12". Function keys
            // above that get no name.
            Keys[GLFW_KEY_F1 + Function] = FName(FString("F" + std::to_string(Function + 1)));
        }
        return Keys;
    }();
    return Table;
}
} // namespace

FName GlfwKeyToName(int32 GlfwKey)
{
    const auto& Table = NamedKeys();
    const auto Found = Table.find(GlfwKey);
    return Found != Table.end() ? Found->second : FName();
}

FName GlfwMouseButtonToName(int32 GlfwButton)
{
    switch (GlfwButton)
    {
    case GLFW_MOUSE_BUTTON_LEFT: return FName("LeftMouseButton");
    case GLFW_MOUSE_BUTTON_RIGHT: return FName("RightMouseButton");
    case GLFW_MOUSE_BUTTON_MIDDLE: return FName("MiddleMouseButton");
    // Further buttons have no name, but their events still carry the raw button number in
    // PlatformKeyCode.
    default: return FName();
    }
}
