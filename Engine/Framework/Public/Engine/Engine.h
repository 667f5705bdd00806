#pragma once

// UEngine: the process's engine object (GEngine): engine subsystems, game user settings, the game
// viewport and console commands.

#include "Subsystems/EngineSubsystem.h"

#include <functional>

class UGameUserSettings;
class UGameViewportClient;
class UWorld;

class UEngine : public UObject
{
    OBJECT_BODY(UEngine, UObject)

    /** Makes the engine subsystems. */
    void InitializeSubsystems();
    void DeinitializeSubsystems();
    template <typename T>
    T* GetEngineSubsystem() const
    {
        return Cast<T>(Subsystems.GetSubsystem(T::StaticClass()));
    }
    UEngineSubsystem* GetEngineSubsystemBase(UClass* SubsystemClass) const;

    /** The user settings, made of GameUserSettingsClass and loaded on first use. */
    UGameUserSettings* GetGameUserSettings();
    TSubclassOf<UGameUserSettings> GameUserSettingsClass;

    /** Runs a console command; false when no command has that name. */
    bool Exec(UWorld* World, const char* Command);

    TObjectPtr<UGameViewportClient> GameViewport;

private:
    FSubsystemCollectionBase Subsystems;
    TObjectPtr<UGameUserSettings> GameUserSettings;
};

/** The engine of the process while the application runs; null before start-up and after shut-down. */
extern UEngine* GEngine;
