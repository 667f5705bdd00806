#pragma once

// UGameInstance: the application's session object; it owns the game-instance subsystems and knows
// the world.

#include "Subsystems/GameInstanceSubsystem.h"

class APlayerController;
class UWorld;

class UGameInstance : public UObject
{
    OBJECT_BODY(UGameInstance, UObject)

    /** Makes the game-instance subsystems. Overrides call the parent first. */
    virtual void Init();
    /** Deinitialises the subsystems. Overrides call the parent last. */
    virtual void Shutdown();

    UWorld* GetWorld() const override { return World; }
    void SetWorld(UWorld* InWorld) { World = InWorld; }
    APlayerController* GetFirstLocalPlayerController() const;

    template <typename T>
    T* GetSubsystem() const
    {
        return Cast<T>(Subsystems.GetSubsystem(T::StaticClass()));
    }
    template <typename T>
    static T* GetSubsystem(const UGameInstance* GameInstance)
    {
        return GameInstance ? GameInstance->GetSubsystem<T>() : nullptr;
    }
    UGameInstanceSubsystem* GetSubsystemBase(UClass* SubsystemClass) const;

private:
    FSubsystemCollectionBase Subsystems;
    UWorld* World = nullptr;
};
