// The modal context's input: engine input events written into Dear ImGui's input state.

#include "Modal/ModalInput.h"

#include "imgui.h"

#include <algorithm>
#include <iterator>

namespace
{
struct FModalKey
{
    const char* EngineName;
    ImGuiKey_ Key;
};

// The keys a modal interface needs: moving between widgets, confirming, cancelling, editing text.
// A key's slot in IO.KeysDown is its position here.
const FModalKey ModalKeys[] = {
    {"Tab", ImGuiKey_Tab},         {"Left", ImGuiKey_LeftArrow},   {"Right", ImGuiKey_RightArrow},
    {"Up", ImGuiKey_UpArrow},      {"Down", ImGuiKey_DownArrow},   {"Home", ImGuiKey_Home},
    {"End", ImGuiKey_End},         {"Delete", ImGuiKey_Delete},    {"BackSpace", ImGuiKey_Backspace},
    {"SpaceBar", ImGuiKey_Space},  {"Enter", ImGuiKey_Enter},      {"Escape", ImGuiKey_Escape},
    {"A", ImGuiKey_A},             {"C", ImGuiKey_C},              {"V", ImGuiKey_V},
    {"X", ImGuiKey_X},             {"Y", ImGuiKey_Y},              {"Z", ImGuiKey_Z},
};

// Linear search of the table. -1 means the modal interface does not use the key, so callers must
// test the result before indexing with it.
int32 KeySlot(FName Key)
{
    for (int32 Index = 0; Index < static_cast<int32>(std::size(ModalKeys)); ++Index)
    {
        if (Key == FName(ModalKeys[Index].EngineName))
        {
            return Index;
        }
    }
    return -1;
}

// The numbers follow ImGui's button order, left 0, right 1, middle 2, and also index the two
// button arrays. Other buttons give -1.
int32 ButtonIndex(FName Button)
{
    if (Button == FName("LeftMouseButton"))
    {
        return 0;
    }
    if (Button == FName("RightMouseButton"))
    {
        return 1;
    }
    return Button == FName("MiddleMouseButton") ? 2 : -1;
}
} // namespace

FModalInput::FModalInput(ImGuiIO& InIO) : IO(InIO)
{
    for (int32 Index = 0; Index < static_cast<int32>(std::size(ModalKeys)); ++Index)
    {
        // "Tab" is at position 0, so KeyMap[ImGuiKey_Tab] becomes 0 and KeysDown[0] then means
        // Tab.
        IO.KeyMap[ModalKeys[Index].Key] = Index;
    }
}

// Returns true for every event, even one it has no use for, so nothing passes on as unconsumed.
bool FModalInput::HandleInputEvent(const FApplicationInputEvent& Event)
{
    // Modifiers are taken from each event whatever its type, so a click with Ctrl held needs no
    // key event first.
    IO.KeyCtrl = Event.Modifiers.bControl;
    IO.KeyShift = Event.Modifiers.bShift;
    IO.KeyAlt = Event.Modifiers.bAlt;
    IO.KeySuper = Event.Modifiers.bCommand;
    switch (Event.Type)
    {
    case EApplicationInputEventType::MouseMove:
        IO.MousePos = ImVec2(static_cast<float>(Event.CursorPosition.X), static_cast<float>(Event.CursorPosition.Y));
        break;
    case EApplicationInputEventType::MouseButtonDown:
    case EApplicationInputEventType::MouseButtonUp:
    {
        const int32 Button = ButtonIndex(Event.Key);
        IO.MousePos = ImVec2(static_cast<float>(Event.CursorPosition.X), static_cast<float>(Event.CursorPosition.Y));
        if (Button >= 0)
        {
            const bool bDown = Event.Type == EApplicationInputEventType::MouseButtonDown;
            bButtonHeld[Button] = bDown;
            // Only ever set here, never cleared by a release. A press and release between two
            // frames leaves bButtonHeld false but this true, so BeginFrame still reports the
            // button down once.
            bButtonPressedSinceFrame[Button] |= bDown;
        }
        break;
    }
    case EApplicationInputEventType::MouseWheel:
        // Added up, since several wheel events can arrive before one frame; ImGui resets the value
        // when the frame ends.
        IO.MouseWheel += Event.WheelDelta;
        break;
    case EApplicationInputEventType::KeyDown:
    case EApplicationInputEventType::KeyRepeat:
    case EApplicationInputEventType::KeyUp:
    {
        const int32 Slot = KeySlot(Event.Key);
        if (Slot >= 0)
        {
            // KeyDown and KeyRepeat both store true; ImGui works out its own repeats from how long
            // a slot stays down.
            IO.KeysDown[Slot] = Event.Type != EApplicationInputEventType::KeyUp;
        }
        break;
    }
    case EApplicationInputEventType::Character:
        IO.AddInputCharacter(Event.Character);
        break;
    case EApplicationInputEventType::FocusChanged:
        if (!Event.bFocused)
        {
            // Releases made while another window has the focus may not arrive here, so everything
            // held is let go now. A press not yet shown to a frame keeps its mark.
            std::fill(std::begin(IO.KeysDown), std::end(IO.KeysDown), false);
            std::fill(std::begin(bButtonHeld), std::end(bButtonHeld), false);
        }
        break;
    }
    return true;
}

// Must run before ImGui::NewFrame, which reads MouseDown.
void FModalInput::BeginFrame()
{
    for (int32 Button = 0; Button < ButtonCount; ++Button)
    {
        IO.MouseDown[Button] = bButtonHeld[Button] || bButtonPressedSinceFrame[Button];
        // Cleared once used, so from the next frame on only a button still held counts as down.
        bButtonPressedSinceFrame[Button] = false;
    }
}
