/*
 * Passes each scene message to the one installed handler; with none set, it logs the message and
 * answers Ok if that is the sole button, otherwise Cancel.
 */
#include "MeshScene/SceneMessageBox.h"

#include "Logging/Log.h"

namespace
{
FZVSceneMessageBoxHandler& ActiveHandler()
{
    // Created on first use, so a handler can be set during static initialisation.
    static FZVSceneMessageBoxHandler Handler;
    return Handler;
}
} // namespace

void SetSceneMessageBoxHandler(FZVSceneMessageBoxHandler Handler)
{
    ActiveHandler() = std::move(Handler);
}

EZVSceneMessageReply ShowSceneMessageBox(EZVSceneMessageButtons Buttons, const FText& Message)
{
    if (const FZVSceneMessageBoxHandler& Handler = ActiveHandler())
    {
        return Handler(Buttons, Message);
    }
    UE_LOG(LogTemp, Warning, "%s", Message.ToString().c_str());
    return Buttons == EZVSceneMessageButtons::Ok ? EZVSceneMessageReply::Ok : EZVSceneMessageReply::Cancel;
}
