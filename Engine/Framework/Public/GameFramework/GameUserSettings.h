#pragma once

// UGameUserSettings: the user's window mode and resolution, kept in the "GameUserSettings" config.
// Applying settings hands the resolution and window mode to the application's window (when there
// is one) and saves them.

#include "CoreMinimal.h"
#include "UObject/ObjectGlobals.h"

#include <functional>

namespace EWindowMode
{
enum Type : uint8
{
    Fullscreen,
    WindowedFullscreen,
    Windowed,
};
}

class UGameUserSettings : public UObject
{
    OBJECT_BODY(UGameUserSettings, UObject)

    static UGameUserSettings* GetGameUserSettings();

    void SetScreenResolution(FIntPoint Resolution);
    FIntPoint GetScreenResolution() const;
    FIntPoint GetLastConfirmedScreenResolution() const;
    void SetFullscreenMode(EWindowMode::Type Mode);
    EWindowMode::Type GetFullscreenMode() const;
    EWindowMode::Type GetLastConfirmedFullscreenMode() const;
    /** The current resolution and window mode become the confirmed ones. */
    void ConfirmVideoMode();

    /** Applies resolution and other settings, then saves. */
    virtual void ApplySettings(bool bCheckForCommandLineOverrides);
    virtual void ApplyResolutionSettings(bool bCheckForCommandLineOverrides);
    virtual void ApplyNonResolutionSettings() {}
    virtual void SaveSettings() { SaveConfig(); }
    virtual void LoadSettings(bool bForceReload = false);

    /** The application's window takes applied resolutions here (none without a window). */
    static std::function<void(FIntPoint Resolution, EWindowMode::Type Mode)> ApplyWindowSettings;

    uint32 ResolutionSizeX = 1280;
    uint32 ResolutionSizeY = 720;
    uint32 LastUserConfirmedResolutionSizeX = 1280;
    uint32 LastUserConfirmedResolutionSizeY = 720;
    int32 FullscreenMode = EWindowMode::Windowed;
    int32 LastConfirmedFullscreenMode = EWindowMode::Windowed;
};
