#pragma once

// FEvent: a thread waits until another triggers it. An auto-reset event releases one waiter per
// trigger and resets itself; a manual-reset event stays signalled until Reset.

#include "CoreTypes.h"

#include <condition_variable>
#include <limits>
#include <mutex>

class FEvent
{
public:
    explicit FEvent(bool bInManualReset = false) : bManualReset(bInManualReset) {}

    void Trigger();
    void Reset();
    /** Waits up to WaitTimeMs milliseconds (forever by default); true when triggered. */
    bool Wait(uint32 WaitTimeMs = std::numeric_limits<uint32>::max());
    bool IsManualReset() const { return bManualReset; }

private:
    std::mutex Mutex;
    std::condition_variable Condition;
    bool bTriggered = false;
    bool bManualReset;
};
