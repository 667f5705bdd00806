/*
 * Implements the engine object's services: its subsystems, the user settings and console input,
 * with small helpers for viewport size and window resolutions.
 */
#include "Engine/Engine.h"

#include "Engine/GameViewportClient.h"
#include "GameFramework/GameUserSettings.h"
#include "HAL/ConsoleManager.h"
#include "Kismet/KismetSystemLibrary.h"
#include "UObject/Reflection.h"

// Null until an engine is assigned, so code that may run earlier must check it.
UEngine* GEngine = nullptr;

BEGIN_OBJECT_CLASS(UEngine, "Engine")
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(GameViewport)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UGameViewportClient, "Engine")
END_OBJECT_CLASS()

std::function<std::vector<FIntPoint>()> UKismetSystemLibrary::ConvenientWindowedResolutionsProvider;

void UEngine::InitializeSubsystems()
{
    Subsystems.Initialize(this, UEngineSubsystem::StaticClass());
}

void UEngine::DeinitializeSubsystems()
{
    Subsystems.Deinitialize();
}

UEngineSubsystem* UEngine::GetEngineSubsystemBase(UClass* SubsystemClass) const
{
    return Cast<UEngineSubsystem>(Subsystems.GetSubsystem(SubsystemClass));
}

// Creates the settings on the first call, loads them once and returns the same object afterwards.
// The base class is used if no class is configured.
UGameUserSettings* UEngine::GetGameUserSettings()
{
    if (!GameUserSettings)
    {
        UClass* Class = GameUserSettingsClass ? GameUserSettingsClass.Get() : UGameUserSettings::StaticClass();
        GameUserSettings = NewObject<UGameUserSettings>(this, Class, FName("GameUserSettings"));
        if (GameUserSettings)
        {
            GameUserSettings->LoadSettings();
        }
    }
    return GameUserSettings;
}

bool UEngine::Exec(UWorld* World, const char* Command)
{
    (void)World;
    return IConsoleManager::Get().ProcessUserConsoleInput(Command);
}

// Without a viewport the size is zero, so check it before dividing by it.
void UGameViewportClient::GetViewportSize(FVector2D& OutSize) const
{
    OutSize = Viewport ? FVector2D(ViewportSize.X, ViewportSize.Y) : FVector2D(0, 0);
}

// The provider is optional. Without one, the caller's list is emptied and the result is false.
bool UKismetSystemLibrary::GetConvenientWindowedResolutions(std::vector<FIntPoint>& OutResolutions)
{
    OutResolutions = ConvenientWindowedResolutionsProvider ? ConvenientWindowedResolutionsProvider()
                                                           : std::vector<FIntPoint>();
    return !OutResolutions.empty();
}
