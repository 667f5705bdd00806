/*
 * Keeps the requested window size and mode beside the last confirmed ones, all as config
 * properties. The setters change only the stored request; ApplySettings passes it to the window
 * through the static ApplyWindowSettings hook, then saves. ConfirmVideoMode copies the request
 * over the confirmed values, and nothing here copies back: a caller that wants to revert reads the
 * confirmed getters, sets those values and applies again.
 */
#include "GameFramework/GameUserSettings.h"

#include "Engine/Engine.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UGameUserSettings, "Engine")
    CLASS_CONFIG(GameUserSettings)
    OBJECT_PROPERTY(ResolutionSizeX, CPF_Config)
    OBJECT_PROPERTY(ResolutionSizeY, CPF_Config)
    OBJECT_PROPERTY(LastUserConfirmedResolutionSizeX, CPF_Config)
    OBJECT_PROPERTY(LastUserConfirmedResolutionSizeY, CPF_Config)
    OBJECT_PROPERTY(FullscreenMode, CPF_Config)
    OBJECT_PROPERTY(LastConfirmedFullscreenMode, CPF_Config)
END_OBJECT_CLASS()

std::function<void(FIntPoint, EWindowMode::Type)> UGameUserSettings::ApplyWindowSettings;

namespace
{
// The mode comes from config as a plain integer and may hold any number. Values outside Fullscreen
// to Windowed read as Windowed, so callers of the getters get a real enumerator.
EWindowMode::Type ClampMode(int32 Mode)
{
    return (Mode >= EWindowMode::Fullscreen && Mode <= EWindowMode::Windowed) ? EWindowMode::Type(Mode)
                                                                              : EWindowMode::Windowed;
}
}

UGameUserSettings* UGameUserSettings::GetGameUserSettings()
{
    return GEngine ? GEngine->GetGameUserSettings() : nullptr;
}

void UGameUserSettings::SetScreenResolution(FIntPoint Resolution)
{
    // Negative sizes become 0 before the cast; -1 would otherwise wrap to 4294967295.
    ResolutionSizeX = static_cast<uint32>(std::max(Resolution.X, 0));
    ResolutionSizeY = static_cast<uint32>(std::max(Resolution.Y, 0));
}

FIntPoint UGameUserSettings::GetScreenResolution() const
{
    return FIntPoint(static_cast<int32>(ResolutionSizeX), static_cast<int32>(ResolutionSizeY));
}

FIntPoint UGameUserSettings::GetLastConfirmedScreenResolution() const
{
    return FIntPoint(static_cast<int32>(LastUserConfirmedResolutionSizeX),
                     static_cast<int32>(LastUserConfirmedResolutionSizeY));
}

void UGameUserSettings::SetFullscreenMode(EWindowMode::Type Mode)
{
    FullscreenMode = Mode;
}

EWindowMode::Type UGameUserSettings::GetFullscreenMode() const
{
    return ClampMode(FullscreenMode);
}

EWindowMode::Type UGameUserSettings::GetLastConfirmedFullscreenMode() const
{
    return ClampMode(LastConfirmedFullscreenMode);
}

void UGameUserSettings::ConfirmVideoMode()
{
    LastConfirmedFullscreenMode = FullscreenMode;
    LastUserConfirmedResolutionSizeX = ResolutionSizeX;
    LastUserConfirmedResolutionSizeY = ResolutionSizeY;
}

void UGameUserSettings::ApplySettings(bool bCheckForCommandLineOverrides)
{
    ApplyResolutionSettings(bCheckForCommandLineOverrides);
    ApplyNonResolutionSettings();
    SaveSettings();
}

void UGameUserSettings::ApplyResolutionSettings(bool bCheckForCommandLineOverrides)
{
    (void)bCheckForCommandLineOverrides;  // the application takes no resolution from its command line
    // Calling an empty std::function throws, so with no hook set the request is only stored.
    if (ApplyWindowSettings)
    {
        // Goes through the getter, not the field, so the hook receives the clamped mode.
        ApplyWindowSettings(GetScreenResolution(), GetFullscreenMode());
    }
}

void UGameUserSettings::LoadSettings(bool bForceReload)
{
    (void)bForceReload;
    LoadConfig();
}
