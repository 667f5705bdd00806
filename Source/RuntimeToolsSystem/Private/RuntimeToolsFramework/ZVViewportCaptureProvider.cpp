/*
 * Finds the capture provider by casting the game viewport client to the interface; the result is
 * null without an engine, a viewport or a client implementing it.
 */
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVViewportCaptureProvider, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

IZVViewportCaptureProvider* IZVViewportCaptureProvider::GetCurrent()
{
    UGameViewportClient* Client = GEngine ? GEngine->GameViewport.Get() : nullptr;
    return dynamic_cast<IZVViewportCaptureProvider*>(Client);
}
