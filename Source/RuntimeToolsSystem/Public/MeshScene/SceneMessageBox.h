#pragma once

// The message boxes of the scene's file operations go through this one function, so that the
// application can put up its dialogs and tests can script the answers. Without a handler the text
// is logged and questions are answered Cancel (nothing is discarded or replaced unasked).

#include "Internationalization/Text.h"

#include <functional>

enum class EZVSceneMessageButtons : uint8
{
    Ok,
    OkCancel,
    YesNoCancel,
};

enum class EZVSceneMessageReply : uint8
{
    Ok,
    Cancel,
    Yes,
    No,
};

using FZVSceneMessageBoxHandler = std::function<EZVSceneMessageReply(EZVSceneMessageButtons, const FText&)>;

/** Replaces the handler; an empty one restores the logging default. Game thread. */
void SetSceneMessageBoxHandler(FZVSceneMessageBoxHandler Handler);
/** Shows Message with the buttons and returns the button chosen. */
EZVSceneMessageReply ShowSceneMessageBox(EZVSceneMessageButtons Buttons, const FText& Message);
