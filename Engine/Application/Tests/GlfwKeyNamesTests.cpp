// GLFW key and button codes to the engine's key names.

#include "Glfw/GlfwKeyNames.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <map>

TEST(GlfwKeyNames, CodesMapToTheEngineNames)
{
    // Digits are spelled out as words, with the keypad's under a NumPad prefix, and both Enter
    // keys share one name.
    const struct
    {
        int32 Code;
        const char* Name;
    } Cases[] = {
        {GLFW_KEY_A, "A"},
        {GLFW_KEY_Z, "Z"},
        {GLFW_KEY_0, "Zero"},
        {GLFW_KEY_9, "Nine"},
        {GLFW_KEY_KP_0, "NumPadZero"},
        {GLFW_KEY_KP_9, "NumPadNine"},
        {GLFW_KEY_F1, "F1"},
        {GLFW_KEY_F12, "F12"},
        {GLFW_KEY_SPACE, "SpaceBar"},
        {GLFW_KEY_ESCAPE, "Escape"},
        {GLFW_KEY_ENTER, "Enter"},
        {GLFW_KEY_KP_ENTER, "Enter"},
        {GLFW_KEY_BACKSPACE, "BackSpace"},
        {GLFW_KEY_DELETE, "Delete"},
        {GLFW_KEY_LEFT_SHIFT, "LeftShift"},
        {GLFW_KEY_RIGHT_CONTROL, "RightControl"},
        {GLFW_KEY_LEFT_ALT, "LeftAlt"},
        {GLFW_KEY_LEFT_SUPER, "LeftCommand"},
        {GLFW_KEY_PAGE_DOWN, "PageDown"},
        {GLFW_KEY_UP, "Up"},
        {GLFW_KEY_LEFT_BRACKET, "LeftBracket"},
        {GLFW_KEY_MINUS, "Hyphen"},
        {GLFW_KEY_EQUAL, "Equals"},
        {GLFW_KEY_GRAVE_ACCENT, "Tilde"},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(GlfwKeyToName(Case.Code), FName(Case.Name)) << "GLFW key " << Case.Code;
    }
    // Codes without an engine name give None, which the input state does not track.
    EXPECT_TRUE(GlfwKeyToName(GLFW_KEY_UNKNOWN).IsNone());
    EXPECT_TRUE(GlfwKeyToName(GLFW_KEY_F25).IsNone());

    EXPECT_EQ(GlfwMouseButtonToName(GLFW_MOUSE_BUTTON_LEFT), FName("LeftMouseButton"));
    EXPECT_EQ(GlfwMouseButtonToName(GLFW_MOUSE_BUTTON_RIGHT), FName("RightMouseButton"));
    EXPECT_EQ(GlfwMouseButtonToName(GLFW_MOUSE_BUTTON_MIDDLE), FName("MiddleMouseButton"));
    EXPECT_TRUE(GlfwMouseButtonToName(GLFW_MOUSE_BUTTON_4).IsNone());
}

TEST(GlfwKeyNames, EveryNameBelongsToOneKey)
{
    // The keypad's Enter is the one deliberate alias: bindings treat both Enter keys alike.
    std::map<FString, int32> FirstCodeOfName;
    // Starts at the space bar, the lowest key code GLFW defines, and walks every number up to the
    // last. Unused numbers in between yield None and are skipped.
    for (int32 Code = GLFW_KEY_SPACE; Code <= GLFW_KEY_LAST; ++Code)
    {
        const FName Name = GlfwKeyToName(Code);
        if (Name.IsNone() || Code == GLFW_KEY_KP_ENTER)
        {
            continue;
        }
        // emplace leaves an existing entry alone and reports false, so Entry still holds the first
        // code with that name and the message can show both. Without the skip above, the keypad's
        // Enter would fail here, as the main Enter has the lower code and is stored first.
        const auto [Entry, bInserted] = FirstCodeOfName.emplace(Name.ToString(), Code);
        EXPECT_TRUE(bInserted) << Name.ToString() << " names GLFW keys " << Entry->second << " and " << Code;
    }
}
