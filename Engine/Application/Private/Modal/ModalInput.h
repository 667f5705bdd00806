#pragma once

// FModalInput: the modal loop's listener of the window's input. It feeds the modal ImGui context's
// input state (cursor, buttons, wheel, keys, characters) from the engine's input events, and keeps a
// press that is released before the next frame visible for that frame so no click is lost.

#include "Application/ApplicationInput.h"

struct ImGuiIO;

class FModalInput : public IApplicationInputPreprocessor
{
public:
    /** IO belongs to the modal context; its key map is filled here. */
    explicit FModalInput(ImGuiIO& InIO);

    bool HandleInputEvent(const FApplicationInputEvent& Event) override;
    /** Before each frame: the buttons held, or pressed since the last frame, count as down. */
    void BeginFrame();

private:
    static constexpr int32 ButtonCount = 3;

    ImGuiIO& IO;
    bool bButtonHeld[ButtonCount] = {};
    bool bButtonPressedSinceFrame[ButtonCount] = {};
};
