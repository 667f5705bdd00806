#pragma once

// UEngineSubsystem: a subsystem that lives with the engine, from start-up to shut-down.

#include "Subsystems/Subsystem.h"

class UEngineSubsystem : public USubsystem
{
    OBJECT_BODY(UEngineSubsystem, USubsystem)
};
