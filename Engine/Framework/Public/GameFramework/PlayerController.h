#pragma once

// APlayerController: the local player's controller, with its camera manager.

#include "Camera/PlayerCameraManager.h"
#include "GameFramework/Controller.h"

class APlayerController : public AController
{
    OBJECT_BODY(APlayerController, AController)

    /** Takes the pawn over and lets it bind its input. */
    void Possess(APawn* InPawn) override;
    void UnPossess() override;
    void PostInitializeComponents() override;
    /** Runs a console command in the controller's world. */
    bool ConsoleCommand(const FString& Command);

    TObjectPtr<APlayerCameraManager> PlayerCameraManager;
    TSubclassOf<APlayerCameraManager> PlayerCameraManagerClass;
    bool bShowMouseCursor = true;
};
