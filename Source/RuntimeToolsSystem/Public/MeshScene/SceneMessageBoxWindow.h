#pragma once

// The application's scene message box: a modal popup in the window with the message and its buttons
// (OK; OK and Cancel; Yes, No and Cancel), run in the application's modal loop, so the world does not
// tick and nothing else hears the input until it is answered. Without a window (headless runs) it
// falls back to the logging default: the text is logged and questions are answered Cancel.

#include "MeshScene/SceneMessageBox.h"

#include "Math/IntRect.h"

#include <vector>

/** Shows Message with Buttons in a modal popup and returns the button chosen; Enter picks OK or Yes,
    Escape picks Cancel (OK when it is the only button). Game thread. */
EZVSceneMessageReply RunSceneMessageBoxWindow(EZVSceneMessageButtons Buttons, const FText& Message);

/** Where the open message box drew its buttons, in window pixels and in button order; empty while
    none is open. For automation, which may ask from another thread. */
std::vector<FIntRect> GetSceneMessageBoxButtonRects();

/** Makes RunSceneMessageBoxWindow the scene's message box handler, and the interface context of
    the game world the look of every modal interaction. Called once at the application's start-up. */
void InstallSceneMessageBoxWindow();
