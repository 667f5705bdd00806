/*
 * Holds a single garbage collection request flag: repeated requests before a consume collapse into
 * one, and consuming clears the flag atomically.
 */
#include "UObject/GarbageCollectionRequest.h"

#include <atomic>

namespace
{
std::atomic<bool> GCollectionRequested{false};
}

void ForceGarbageCollection(bool bFullPurge)
{
    (void)bFullPurge;
    GCollectionRequested.store(true, std::memory_order_relaxed);
}

bool ConsumeGarbageCollectionRequest()
{
    return GCollectionRequested.exchange(false, std::memory_order_relaxed);
}
