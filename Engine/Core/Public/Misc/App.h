#pragma once

// Facts about the running application that the application layer keeps up to date.

#include "Containers/String.h"

struct FApp
{
    /** "Qelmark2" unless the application sets another. */
    static const FString& GetProjectName();
    static void SetProjectName(const FString& Name);
    /** Whether the application's window has the input focus (always true without a window). */
    static bool HasFocus();
    static void SetHasFocus(bool bFocus);
    /** The frame time of the current frame, in seconds. */
    static double GetDeltaTime();
    static void SetDeltaTime(double Seconds);
    /** Seconds since the application started its frames. */
    static double GetCurrentTime();
    static void SetCurrentTime(double Seconds);
};

/** Asks the application to leave its frame loop after the current frame. */
void RequestEngineExit(const char* Reason);
bool IsEngineExitRequested();
/** Clears a request (for a new run of the application in the same process, as tests do). */
void ResetEngineExitRequest();
