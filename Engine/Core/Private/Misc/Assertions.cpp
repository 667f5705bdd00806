/*
 * Reports failed checks: an assertion logs and ends the process, while an ensure logs once per
 * caller-owned flag and lets execution continue.
 */
#include "Misc/Assertions.h"

#include <cstdlib>

DEFINE_LOG_CATEGORY_STATIC(LogAssert, Log, All);

void FDebug::AssertFailed(const char* Expression, const char* File, int Line, const char* Message)
{
    UE_LOG(LogAssert, Fatal, "Assertion failed: %s [%s:%d] %s", Expression, File, Line, Message);
    std::abort();
}

bool FDebug::EnsureFailed(bool& bReported, const char* Expression, const char* File, int Line, const char* Message)
{
    if (!bReported)
    {
        bReported = true;
        UE_LOG(LogAssert, Error, "Ensure condition failed: %s [%s:%d] %s", Expression, File, Line, Message);
    }
    // Returned on repeats too, so callers can branch on it.
    return false;
}
