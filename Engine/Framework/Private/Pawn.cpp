/*
 * Gathers movement input on a pawn and turns it into motion, while look input goes to the
 * controller. The Move methods add scaled directions to PendingMovementInput, and
 * ADefaultPawn::Tick consumes the sum, limits it and moves the actor. The view rotation is held by
 * the controller, so yaw, pitch and roll input does nothing while no controller possesses the
 * pawn.
 */
#include "GameFramework/DefaultPawn.h"

#include "GameFramework/Controller.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(APawn, "Engine")
    OBJECT_PROPERTY(BaseEyeHeight)
    OBJECT_PROPERTY(InputComponent)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(ADefaultPawn, "Engine")
    CLASS_CONFIG(Game)
    OBJECT_PROPERTY(MaxSpeed)
END_OBJECT_CLASS()

APawn::APawn()
{
    PrimaryActorTick.bCanEverTick = true;
}

void APawn::PossessedBy(AController* NewController)
{
    Controller = NewController;
}

void APawn::UnPossessed()
{
    Controller = nullptr;
}

void APawn::AddMovementInput(FVector WorldDirection, float ScaleValue, bool bForce)
{
    (void)bForce;
    PendingMovementInput = PendingMovementInput + WorldDirection * double(ScaleValue);
}

FVector APawn::ConsumeMovementInputVector()
{
    // Reading also clears: input left in place would be applied again on the next tick.
    const FVector Input = PendingMovementInput;
    PendingMovementInput = FVector(0, 0, 0);
    return Input;
}

void APawn::AddControllerYawInput(float Value)
{
    if (Controller && Value != 0.0f)
    {
        FRotator Rotation = Controller->GetControlRotation();
        Rotation.Yaw += Value;
        Controller->SetControlRotation(Rotation);
    }
}

void APawn::AddControllerPitchInput(float Value)
{
    if (Controller && Value != 0.0f)
    {
        FRotator Rotation = Controller->GetControlRotation();
        // Stops just short of straight up or down, where yaw and roll would turn about the same
        // axis. A pitch of 85 plus 10 gives 89.9.
        Rotation.Pitch = std::clamp(Rotation.Pitch + double(Value), -89.9, 89.9);
        Controller->SetControlRotation(Rotation);
    }
}

void APawn::AddControllerRollInput(float Value)
{
    if (Controller && Value != 0.0f)
    {
        FRotator Rotation = Controller->GetControlRotation();
        Rotation.Roll += Value;
        Controller->SetControlRotation(Rotation);
    }
}

FRotator APawn::GetControlRotation() const
{
    // An unpossessed pawn looks where its actor faces.
    return Controller ? Controller->GetControlRotation() : GetActorRotation();
}

void APawn::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    OutLocation = GetActorLocation() + FVector(0, 0, BaseEyeHeight);
    OutRotation = GetControlRotation();
}

ADefaultPawn::ADefaultPawn()
{
    USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(FName("CollisionComponent"));
    SetRootComponent(Root);
    // Puts the eye point exactly at the actor's location.
    BaseEyeHeight = 0.0f;
}

void ADefaultPawn::Tick(float DeltaSeconds)
{
    APawn::Tick(DeltaSeconds);
    FVector Input = ConsumeMovementInputVector();
    const double Length = Input.Size();
    // Forward and right both at 1 sum to a length of about 1.41 and are scaled back to 1, while a
    // length of 0.5 stays and moves at half of MaxSpeed.
    if (Length > 1.0)
    {
        Input = Input * (1.0 / Length);  // input beyond full speed is clamped, as for a stick
    }
    if (Length > 0.0)
    {
        SetActorLocation(GetActorLocation() + Input * double(MaxSpeed) * double(DeltaSeconds));
    }
}

void ADefaultPawn::MoveForward(float Value)
{
    if (Value != 0.0f)
    {
        // The full control rotation is used, pitch included, so moving forward while looking up
        // also climbs.
        AddMovementInput(GetControlRotation().Quaternion().GetAxisX(), Value);
    }
}

void ADefaultPawn::MoveRight(float Value)
{
    if (Value != 0.0f)
    {
        AddMovementInput(GetControlRotation().Quaternion().GetAxisY(), Value);
    }
}

void ADefaultPawn::MoveUp_World(float Value)
{
    if (Value != 0.0f)
    {
        // Up is the world's Z axis here, whatever the view direction.
        AddMovementInput(FVector(0, 0, 1), Value);
    }
}
