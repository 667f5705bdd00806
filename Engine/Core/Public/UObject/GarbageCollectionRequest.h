#pragma once

// Asking for a garbage collection at the engine's next opportunity: the request is remembered and the
// application runs one collection at the end of its next frame, however often it was asked.

#include "CoreTypes.h"

/** Requests one collection at the end of the next frame; bFullPurge is accepted for callers that ask
    for a complete purge, which every collection here is. Any thread. */
void ForceGarbageCollection(bool bFullPurge = false);
/** True once after a request, clearing it: the frame loop's question. */
bool ConsumeGarbageCollectionRequest();
