/*
 * Starts the game instance's subsystems in Init, stops them in Shutdown and looks up players
 * through the world.
 */
#include "Engine/GameInstance.h"

#include "Engine/World.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UGameInstance, "Engine")
END_OBJECT_CLASS()

void UGameInstance::Init()
{
    Subsystems.Initialize(this, UGameInstanceSubsystem::StaticClass());
}

void UGameInstance::Shutdown()
{
    Subsystems.Deinitialize();
}

APlayerController* UGameInstance::GetFirstLocalPlayerController() const
{
    // Null before a world is set, so callers must check the result.
    return World ? World->GetFirstPlayerController() : nullptr;
}

UGameInstanceSubsystem* UGameInstance::GetSubsystemBase(UClass* SubsystemClass) const
{
    return Cast<UGameInstanceSubsystem>(Subsystems.GetSubsystem(SubsystemClass));
}
