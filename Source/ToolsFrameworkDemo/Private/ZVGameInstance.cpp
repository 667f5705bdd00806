/*
 * Picks the window's mode and size when the game instance starts. Init gathers the candidate
 * sizes, ApplyStartupWindowMode decides on the settings object alone, and Init then applies and
 * saves the result. GetStartupWindowSize changes nothing and must be asked before Init alters the
 * settings.
 */
#include "ZVGameInstance.h"

#include "Engine/Engine.h"
#include "GameFramework/GameUserSettings.h"
#include "Kismet/KismetSystemLibrary.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVGameInstance, "ToolsFrameworkDemo")
END_OBJECT_CLASS()

void UZVGameInstance::Init()
{
    UGameInstance::Init();
    UGameUserSettings* Settings = GEngine ? GEngine->GetGameUserSettings() : nullptr;
    if (!Settings)
    {
        return;
    }
    std::vector<FIntPoint> Resolutions;
    // The windowed path ignores the list, so it is queried just for the other modes.
    if (Settings->GetFullscreenMode() != EWindowMode::Windowed)
    {
        UKismetSystemLibrary::GetConvenientWindowedResolutions(Resolutions);
    }
    ApplyStartupWindowMode(*Settings, Resolutions);
    Settings->ApplySettings(true);
    Settings->SaveSettings();
}

void UZVGameInstance::ApplyStartupWindowMode(UGameUserSettings& Settings, const std::vector<FIntPoint>& Resolutions)
{
    if (Settings.GetFullscreenMode() == EWindowMode::Windowed)
    {
        Settings.SetScreenResolution(Settings.GetLastConfirmedScreenResolution());
        return;
    }
    Settings.SetFullscreenMode(EWindowMode::Windowed);
    if (!Resolutions.empty())
    {
        // The largest convenient size fills the desktop; one step down leaves room around the window.
        const size_t Index = Resolutions.size() >= 2 ? Resolutions.size() - 2 : 0;
        // Three sizes give index 3 - 2 = 1, the middle one; a single size gives 0, as the size
        // check keeps the unsigned subtraction from wrapping.
        Settings.SetScreenResolution(Resolutions[Index]);
    }
    Settings.ConfirmVideoMode();
}

FIntPoint UZVGameInstance::GetStartupWindowSize(const UGameUserSettings& Settings)
{
    return Settings.GetFullscreenMode() == EWindowMode::Windowed ? Settings.GetLastConfirmedScreenResolution()
                                                                 : Settings.GetScreenResolution();
}
