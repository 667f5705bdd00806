#pragma once

// Process-wide notifications that the application raises.

#include "Delegates/Delegate.h"

struct FCoreDelegates
{
    /** At the start of every frame, before anything ticks. */
    static FSimpleMulticastDelegate OnBeginFrame;
    /** At the end of every frame, after drawing. */
    static FSimpleMulticastDelegate OnEndFrame;
    /** When the engine is about to exit, before play ends and subsystems shut down. */
    static FSimpleMulticastDelegate OnEnginePreExit;
    /** Just before the process shuts its modules down. */
    static FSimpleMulticastDelegate OnPreExit;
};
