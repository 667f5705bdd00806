#pragma once

// APawn: an actor a controller can possess; it turns movement and look input into motion.

#include "Components/InputComponent.h"
#include "GameFramework/Actor.h"

class AController;

class APawn : public AActor
{
    OBJECT_BODY(APawn, AActor)

    APawn();

    AController* GetController() const { return Controller; }
    /** After a controller took the pawn over; overrides call the parent first. */
    virtual void PossessedBy(AController* NewController);
    virtual void UnPossessed();
    /** Binds the pawn's input; called once when a player controller possesses it. */
    virtual void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) { (void)PlayerInputComponent; }
    UInputComponent* GetInputComponent() const { return InputComponent; }

    /** Queues movement along a world direction; applied by the pawn's tick. */
    virtual void AddMovementInput(FVector WorldDirection, float ScaleValue = 1.0f, bool bForce = false);
    /** Takes the queued movement and clears it. */
    FVector ConsumeMovementInputVector();
    void AddControllerYawInput(float Value);
    void AddControllerPitchInput(float Value);
    void AddControllerRollInput(float Value);
    /** The controller's rotation, or the actor's without a controller. */
    FRotator GetControlRotation() const;

    void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;
    float BaseEyeHeight = 64.0f;

protected:
    TObjectPtr<UInputComponent> InputComponent;

private:
    friend class APlayerController;
    AController* Controller = nullptr;
    FVector PendingMovementInput = FVector(0, 0, 0);
};
