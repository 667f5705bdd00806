#pragma once

// FSam3SessionRegistry: the game thread's view of the open tracker sessions (none or one), shared
// with the worker, which asks whether the session of a job is still open before it runs it. Every
// call takes the lock only around the set; identifiers count up from 1.

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"

#include <atomic>
#include <set>

class FSam3SessionRegistry
{
public:
    /** Opens a new session and forgets every earlier one; returns its identifier. */
    int32 OpenNew();
    /** True when the session was open. */
    bool Close(int32 SessionId);
    bool IsOpen(int32 SessionId) const;
    bool AnyOpen() const;

private:
    mutable FCriticalSection Lock;
    std::set<int32> OpenSessions;
    std::atomic<int32> NextSessionId{1};
};
