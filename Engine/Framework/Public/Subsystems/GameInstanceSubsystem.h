#pragma once

// UGameInstanceSubsystem: a subsystem made with the game instance (in its Init) and ended with it.

#include "Subsystems/Subsystem.h"

class UGameInstance;

class UGameInstanceSubsystem : public USubsystem
{
    OBJECT_BODY(UGameInstanceSubsystem, USubsystem)

    UGameInstance* GetGameInstance() const;
    UWorld* GetWorld() const override;
};
