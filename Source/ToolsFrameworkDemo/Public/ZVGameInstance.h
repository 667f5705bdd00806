#pragma once

// UZVGameInstance: the application's game instance. At start it puts the window in windowed mode at
// a size that suits the desktop and saves the user settings.

#include "CoreMinimal.h"
#include "Engine/GameInstance.h"

#include <vector>

class UGameUserSettings;

class UZVGameInstance : public UGameInstance
{
    OBJECT_BODY(UZVGameInstance, UGameInstance)

    /** The engine's Init, then the window-mode rules of ApplyStartupWindowMode on the engine's user
        settings, applied (command-line overrides honoured) and saved. */
    void Init() override;

    /** Already windowed: back to the last confirmed resolution. Otherwise windowed at the second-largest
        of Resolutions (the only one when there is one; the resolution stays when there is none), and the
        video mode confirmed. Resolutions are the convenient windowed sizes, smallest first. */
    static void ApplyStartupWindowMode(UGameUserSettings& Settings, const std::vector<FIntPoint>& Resolutions);

    /** The size to open the window at, from the saved Settings, so that Init does not resize it: the
        last confirmed resolution when the settings are windowed (what Init then applies), else the
        saved resolution. */
    static FIntPoint GetStartupWindowSize(const UGameUserSettings& Settings);
};
