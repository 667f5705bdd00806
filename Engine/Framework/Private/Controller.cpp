/*
 * Links controllers with pawns and gives player controllers input, a camera manager and console
 * commands. Possess first releases both old links, then sets the new one on each side; the player
 * version sets up input after that and clears the bindings before letting go.
 */
#include "GameFramework/PlayerController.h"

#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AController, "Engine")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(APlayerController, "Engine")
    OBJECT_PROPERTY(PlayerCameraManager)
    OBJECT_PROPERTY(bShowMouseCursor)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(APlayerCameraManager, "Engine")
    OBJECT_PROPERTY(DefaultFOV)
END_OBJECT_CLASS()

void AController::Possess(APawn* InPawn)
{
    if (InPawn == Pawn)
    {
        return;
    }
    UnPossess();
    if (InPawn)
    {
        if (AController* Previous = InPawn->GetController())
        {
            // The pawn's earlier controller must let go first, or two controllers would point at
            // the same pawn.
            Previous->UnPossess();
        }
        Pawn = InPawn;
        SetControlRotation(InPawn->GetActorRotation());
        InPawn->PossessedBy(this);
    }
}

void AController::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    if (Pawn)
    {
        Pawn->GetActorEyesViewPoint(OutLocation, OutRotation);
        return;
    }
    AActor::GetActorEyesViewPoint(OutLocation, OutRotation);
}

void AController::UnPossess()
{
    if (APawn* Previous = Pawn)
    {
        // Cleared before the pawn is told, so a nested call finds nothing left to release.
        Pawn = nullptr;
        Previous->UnPossessed();
    }
}

void APlayerController::Possess(APawn* InPawn)
{
    AController::Possess(InPawn);
    // Input is set up only if the pawn now names this controller.
    if (InPawn && InPawn->GetController() == this)
    {
        // The input component stays with the pawn and is reused the next time, which is why
        // UnPossess clears its bindings.
        if (!InPawn->InputComponent)
        {
            InPawn->InputComponent = NewObject<UInputComponent>(InPawn, FName("PawnInputComponent0"));
            InPawn->InputComponent->RegisterComponent();
        }
        InPawn->SetupPlayerInputComponent(InPawn->InputComponent);
    }
}

void APlayerController::UnPossess()
{
    // Must come before the base call, after which GetPawn no longer returns this pawn.
    if (APawn* Previous = GetPawn())
    {
        if (Previous->InputComponent)
        {
            Previous->InputComponent->ClearBindings();
        }
    }
    AController::UnPossess();
}

void APlayerController::PostInitializeComponents()
{
    AController::PostInitializeComponents();
    // Spawning needs a world, and a manager already set is kept.
    if (UWorld* World = GetWorld(); World && !PlayerCameraManager)
    {
        UClass* Class = PlayerCameraManagerClass ? PlayerCameraManagerClass.Get() : APlayerCameraManager::StaticClass();
        PlayerCameraManager = World->SpawnActor<APlayerCameraManager>(Class);
    }
}

bool APlayerController::ConsoleCommand(const FString& Command)
{
    UWorld* World = GetWorld();
    return World && World->Exec(*Command);
}
