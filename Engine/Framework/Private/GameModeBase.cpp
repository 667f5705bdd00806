/*
 * Brings a player into the world: SpawnPlayerController creates the controller, RestartPlayer
 * gives it a pawn and StartPlay announces the start.
 */
#include "GameFramework/GameModeBase.h"

#include "Engine/World.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AGameModeBase, "Engine")
    CLASS_CONFIG(Game)
END_OBJECT_CLASS()

AGameModeBase::AGameModeBase()
    : DefaultPawnClass(ADefaultPawn::StaticClass()), PlayerControllerClass(APlayerController::StaticClass())
{
}

APlayerController* AGameModeBase::SpawnPlayerController()
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return nullptr;
    }
    APlayerController* Controller = World->SpawnActor<APlayerController>(PlayerControllerClass);
    // Only a controller that was really spawned is added to the world's list.
    if (Controller)
    {
        World->AddController(Controller);
    }
    return Controller;
}

void AGameModeBase::RestartPlayer(APlayerController* NewPlayer)
{
    UWorld* World = GetWorld();
    // A null DefaultPawnClass leaves the player without a new pawn.
    if (!World || !NewPlayer || !DefaultPawnClass)
    {
        return;
    }
    if (APawn* Pawn = World->SpawnActor<APawn>(DefaultPawnClass, PlayerStart))
    {
        NewPlayer->Possess(Pawn);
    }
}

void AGameModeBase::StartPlay()
{
    // Set before the world is notified, so code run by that call already finds the game started.
    bStarted = true;
    if (UWorld* World = GetWorld())
    {
        World->NotifyBeginPlay();
    }
}
