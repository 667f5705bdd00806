#pragma once

// AGameModeBase: the rules of a play session. The application spawns it, lets it make the player
// controller and default pawn, and calls StartPlay, which starts play for every actor.

#include "GameFramework/Actor.h"

class APawn;
class APlayerController;

class AGameModeBase : public AActor
{
    OBJECT_BODY(AGameModeBase, AActor)

    AGameModeBase();

    /** Spawns the player controller of PlayerControllerClass and registers it with the world. */
    virtual APlayerController* SpawnPlayerController();
    /** Spawns the default pawn at PlayerStart and gives it to the controller. */
    virtual void RestartPlayer(APlayerController* NewPlayer);
    /** Starts play: the world's actors begin play. Overrides call the parent first. */
    virtual void StartPlay();
    bool HasMatchStarted() const { return bStarted; }

    TSubclassOf<APawn> DefaultPawnClass;
    TSubclassOf<APlayerController> PlayerControllerClass;
    /** Where players start (a level's player start; our worlds have no levels of content). */
    FTransform PlayerStart = FTransform::Identity;

private:
    bool bStarted = false;
};
