#pragma once

// ADefaultPawn: a free-flying pawn; queued movement input moves it at up to MaxSpeed units a
// second.

#include "GameFramework/Pawn.h"

class ADefaultPawn : public APawn
{
    OBJECT_BODY(ADefaultPawn, APawn)

    ADefaultPawn();

    void Tick(float DeltaSeconds) override;
    /** Movement along the pawn's forward, right and world up axes. */
    virtual void MoveForward(float Value);
    virtual void MoveRight(float Value);
    virtual void MoveUp_World(float Value);

    float MaxSpeed = 1200.0f;
};
