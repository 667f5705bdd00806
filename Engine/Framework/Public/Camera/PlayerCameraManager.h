#pragma once

// APlayerCameraManager: the camera settings of one player.

#include "GameFramework/Actor.h"

class APlayerCameraManager : public AActor
{
    OBJECT_BODY(APlayerCameraManager, AActor)

    /** Horizontal field of view in degrees. */
    virtual void SetFOV(float NewFOV) { LockedFOV = NewFOV; }
    virtual void UnlockFOV() { LockedFOV = 0.0f; }
    float GetFOVAngle() const { return LockedFOV > 0.0f ? LockedFOV : DefaultFOV; }

    float DefaultFOV = 90.0f;

private:
    float LockedFOV = 0.0f;
};
