#pragma once

// AController: possesses a pawn and owns the control rotation.

#include "GameFramework/Actor.h"

class APawn;

class AController : public AActor
{
    OBJECT_BODY(AController, AActor)

    virtual void Possess(APawn* InPawn);
    virtual void UnPossess();
    APawn* GetPawn() const { return Pawn; }
    template <typename T>
    T* GetPawn() const
    {
        return Cast<T>(GetPawn());
    }
    FRotator GetControlRotation() const { return ControlRotation; }
    virtual void SetControlRotation(const FRotator& NewRotation) { ControlRotation = NewRotation; }
    /** The player looks through its pawn: the pawn's eyes when it has one, its own location otherwise. */
    void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;

private:
    APawn* Pawn = nullptr;
    FRotator ControlRotation = FRotator(0, 0, 0);
};
