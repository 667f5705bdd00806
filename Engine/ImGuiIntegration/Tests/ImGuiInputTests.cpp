/*
 * Sends application input events to the module and checks both ends: what ImGui sees in the next
 * frames, and the returned flag, which is true when the interface claims the event. ImGui works
 * out hovering and capture while frames run, so the tests send events, draw, and only then ask
 * what the module wants. Presses, keys, typed characters, focus changes and the clipboard all take
 * this route.
 */
#include "ImGuiTestWorld.h"

#include <cstring>

using FImGuiInput = FImGuiTestWorld;
using EType = EApplicationInputEventType;

namespace
{
// The helper window covers 100 to 300 on both axes, so 150 is inside it and 600 is outside, though
// still on the 800 pixel screen.
const FVector2D InsideWindow(150, 150);
const FVector2D OutsideWindow(600, 600);
} // namespace

TEST_F(FImGuiInput, CaptureFollowsTheWindowUnderTheMouse)
{
    struct FCase
    {
        FVector2D Cursor;
        bool bWantsMouse;
    };
    // Coming back inside at the end shows that capture is regained as well as lost.
    const FCase Cases[] = {{InsideWindow, true}, {OutsideWindow, false}, {InsideWindow, true}};
    for (const FCase& Case : Cases)
    {
        MoveMouse(Case.Cursor);
        Frame([] { Window(); });
        // Hovering is tested against windows already drawn, so a new window can take the mouse
        // only from its second frame.
        Frame([] { Window(); });
        EXPECT_EQ(Module->WantsMouse(World), Case.bWantsMouse) << Case.Cursor.X;
        EXPECT_EQ(Send(EType::MouseButtonDown, "LeftMouseButton", Case.Cursor), Case.bWantsMouse)
            << "a press is claimed exactly when the interface wants the mouse";
        EXPECT_EQ(Send(EType::MouseWheel, NAME_None, Case.Cursor), Case.bWantsMouse);
        EXPECT_FALSE(Send(EType::MouseButtonUp, "LeftMouseButton", Case.Cursor)) << "releases always reach the engine";
        // Plays out the press and release before the pointer moves on, because ImGui ties the
        // mouse to the place where a button went down.
        Frame([] { Window(); });
    }
}

TEST_F(FImGuiInput, NothingIsForwardedOrClaimedWhileInputHandlingIsOff)
{
    MoveMouse(InsideWindow);
    Frame([] { Window(); });
    Frame([] { Window(); });
    ASSERT_TRUE(Module->WantsMouse(World));
    // Switched off only after the interface wanted the mouse, so the refusals below come from the
    // switch and not from the pointer's position.
    Module->GetProperties().SetInputEnabled(false);
    EXPECT_FALSE(Send(EType::MouseButtonDown, "LeftMouseButton", InsideWindow));
    EXPECT_FALSE(MoveMouse(OutsideWindow));
    // The pointer stays at the 150 of the first move; the move to 600 never reached ImGui.
    EXPECT_EQ(Context().GetIO().MousePos.x, 150.0f);
    EXPECT_FALSE(Context().GetIO().MouseDown[0]);
}

TEST_F(FImGuiInput, AClickBetweenTwoFramesPressesAButton)
{
    Frame([] { Window([] { ImGui::Button("Press", ImVec2(80, 40)); }); });
    MoveMouse(InsideWindow);
    Frame([] { Window([] { ImGui::Button("Press", ImVec2(80, 40)); }); });
    // Both events arrive with no frame between them. If only the latest button state were kept,
    // the release would wipe out the press and the click would be lost.
    Send(EType::MouseButtonDown, "LeftMouseButton", InsideWindow);
    Send(EType::MouseButtonUp, "LeftMouseButton", InsideWindow);

    int32 Presses = 0;
    // Press and release may take effect in different frames, so the presses are summed: 0 would
    // mean a lost click, 2 a repeated one.
    for (int32 FrameIndex = 0; FrameIndex < 3; ++FrameIndex)
    {
        Frame([&] {
            Window([&] {
                ImGui::SetCursorScreenPos(ImVec2(110, 130));
                Presses += ImGui::Button("Press", ImVec2(80, 40)) ? 1 : 0;
            });
        });
    }
    EXPECT_EQ(Presses, 1);
    EXPECT_FALSE(Context().GetIO().MouseDown[0]);
}

TEST_F(FImGuiInput, ATapOfANamedKeyIsSeenOnceThroughTheKeyQueries)
{
    Send(EType::KeyDown, "Escape");
    Send(EType::KeyUp, "Escape");
    bool bPressed = false;
    bool bDown = false;
    // The key is already up again, yet this frame must still show it pressed and down; the next
    // frame shows the release.
    Frame([&] {
        bPressed = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
        bDown = ImGui::IsKeyDown(ImGuiKey_Escape);
    });
    EXPECT_TRUE(bPressed);
    EXPECT_TRUE(bDown);
    Frame([&] {
        bPressed = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
        bDown = ImGui::IsKeyDown(ImGuiKey_Escape);
    });
    EXPECT_FALSE(bPressed);
    EXPECT_FALSE(bDown);
    EXPECT_FALSE(Send(EType::KeyDown, "F13")) << "keys without a native index are ignored";
}

TEST_F(FImGuiInput, TypingIntoAnActiveTextFieldIsClaimedAndLandsInItsBuffer)
{
    char Buffer[32] = "";
    const auto Draw = [&] {
        Window([&] {
            ImGui::SetCursorScreenPos(ImVec2(110, 130));
            ImGui::SetNextItemWidth(150);
            ImGui::InputText("##field", Buffer, sizeof(Buffer));
        });
    };
    Frame(Draw);
    EXPECT_FALSE(Send(EType::KeyDown, "A")) << "no field has the keyboard yet";
    EXPECT_FALSE(Send(EType::KeyUp, "A"));
    // The field starts at (110, 130) and is 150 wide, so this point lies on it. Moving, pressing
    // and releasing each get a frame of their own, which lets ImGui hover the field and then
    // activate it.
    MoveMouse(FVector2D(140, 140));
    Frame(Draw);
    Send(EType::MouseButtonDown, "LeftMouseButton", FVector2D(140, 140));
    Frame(Draw);
    Send(EType::MouseButtonUp, "LeftMouseButton", FVector2D(140, 140));
    Frame(Draw);
    ASSERT_TRUE(Module->WantsTextInput(World));

    FApplicationInputEvent Character;
    Character.Type = EType::Character;
    Character.Character = 'q';
    EXPECT_TRUE(Module->HandleInputEvent(World, Character));
    // One past the last Unicode code point, 0x10FFFF. It must leave no trace, as the buffer is
    // expected to hold just "q".
    Character.Character = 0x110000;
    Module->HandleInputEvent(World, Character);
    // A key event is claimed but types nothing; text comes from character events, so no space
    // appears in the buffer.
    EXPECT_TRUE(Send(EType::KeyDown, "SpaceBar"));
    std::vector<FName> Announced;
    const FDelegateHandle Handle =
        Module->OnKeyUpClaimed.AddLambda([&](const FApplicationInputEvent& Up) { Announced.push_back(Up.Key); });
    EXPECT_TRUE(Send(EType::KeyUp, "SpaceBar")) << "the field's key-ups are its own";
    Module->OnKeyUpClaimed.Remove(Handle);
    EXPECT_EQ(Announced, std::vector<FName>{FName("SpaceBar")}) << "and announced to who tracks held keys";
    // Characters wait until a frame draws the field, so the buffer is compared only after this.
    Frame(Draw);
    EXPECT_STREQ(Buffer, "q");
}

TEST_F(FImGuiInput, LosingTheFocusMovesThePointerAway)
{
    MoveMouse(InsideWindow);
    Frame([] { Window(); });
    Frame([] { Window(); });
    ASSERT_TRUE(Module->WantsMouse(World));
    FApplicationInputEvent Focus;
    Focus.Type = EType::FocusChanged;
    Focus.bFocused = false;
    // The focus event itself is not claimed. The next frame must then find no window under the
    // pointer, although no mouse move was sent.
    EXPECT_FALSE(Module->HandleInputEvent(World, Focus));
    Frame([] { Window(); });
    EXPECT_FALSE(Module->WantsMouse(World));
}

namespace
{
// Kept outside the functions so that the pointer handed to ImGui stays valid after the getter
// returns, until the text changes.
std::string ClipboardText;
const char* GetTestClipboard(void*) { return ClipboardText.c_str(); }
void SetTestClipboard(void*, const char* Text) { ClipboardText = Text ? Text : ""; }
} // namespace

TEST_F(FImGuiInput, ClipboardCallbacksReachContextsMadeBeforeAndAfter)
{
    // Creates this world's context before the callbacks are set, while the second world gets its
    // context afterwards. Writing through the later one and reading through the earlier one covers
    // both.
    Frame();
    Module->GetContextManager().SetClipboardCallbacks(GetTestClipboard, SetTestClipboard, nullptr);
    TObjectPtr<UWorld> Later = UWorld::CreateWorld("ClipboardWorld");
    const FImGuiDelegateHandle Handle = Module->AddWorldDrawCallback(Later, FImGuiDrawDelegate::CreateLambda([] {
        ImGui::SetClipboardText("from later");
    }));
    Module->DrawWorldFrame(Later, FVector2D(100, 100), 0.0f);
    EXPECT_EQ(ClipboardText, "from later");

    const char* Read = nullptr;
    Frame([&] { Read = ImGui::GetClipboardText(); });
    EXPECT_STREQ(Read, "from later");
    Module->RemoveWorldDrawCallback(Handle);
    Later->MarkAsGarbage();
}

TEST_F(FImGuiInput, EngineKeyNamesReachTheNamedKeys)
{
    const std::pair<const char*, ImGuiKey_> Cases[] = {
        {"Tab", ImGuiKey_Tab},     {"Left", ImGuiKey_LeftArrow},    {"Down", ImGuiKey_DownArrow},
        {"End", ImGuiKey_End},     {"BackSpace", ImGuiKey_Backspace}, {"SpaceBar", ImGuiKey_Space},
        {"Enter", ImGuiKey_Enter}, {"Escape", ImGuiKey_Escape},     {"A", ImGuiKey_A},
        {"z", ImGuiKey_Z},
    };
    for (const auto& [Name, Key] : Cases)
    {
        Send(EType::KeyDown, Name);
        int32 PressedKeys = 0;
        bool bThisKey = false;
        Frame([&] {
            bThisKey = ImGui::IsKeyPressed(Key, false);
            // Going through all named keys shows that the event pressed the expected key and no
            // other.
            for (int32 Named = 0; Named < ImGuiKey_COUNT; ++Named)
            {
                PressedKeys += ImGui::IsKeyPressed(static_cast<ImGuiKey_>(Named), false) ? 1 : 0;
            }
        });
        Send(EType::KeyUp, Name);
        // Lets ImGui process the key-up, so the next case starts with no key held.
        Frame();
        EXPECT_TRUE(bThisKey) << Name;
        EXPECT_EQ(PressedKeys, 1) << Name;
    }
}
