#pragma once

// The application's modal loop: frames of one interaction (a message box, a file dialog) that must be
// answered before the application goes on. ImGui cannot begin a frame inside a frame and the world
// must not tick re-entrantly, so the loop draws in an ImGui context of its own over a dimmed copy of
// the last drawn picture, and only its context hears the window's input (releases of keys and buttons
// held before it began still reach the usual listeners, so nothing stays pressed).

#include "CoreMinimal.h"

#include <functional>

struct ImGuiContext;

/** Runs frames of a modal interaction until IsFinished() answers true: the window keeps repainting the
    last drawn scene (dimmed) and DrawContent (may be empty) draws ImGui widgets in a context of its own;
    the world, tools and scene receive no input and do not tick meanwhile. IsFinished is asked before
    every frame. Returns false at once when there is no window (headless) or when a modal loop is
    already running; true once IsFinished answered true. A request to close the window does not end
    the loop: the interaction is answered first and the application closes after. */
bool RunModalLoop(const std::function<bool()>& IsFinished, const std::function<void()>& DrawContent);

/** True while a modal loop runs. */
bool IsModalLoopRunning();

/** Names the ImGui context whose font atlas, style and font scale the modal interface takes (the
    application's own interface context), or null for ImGui's defaults. Asked at the start of every
    loop; an atlas that is not built yet is not borrowed. */
void SetModalLoopLookProvider(std::function<ImGuiContext*()> Provider);
