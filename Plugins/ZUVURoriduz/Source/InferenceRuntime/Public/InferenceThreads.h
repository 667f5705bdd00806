#pragma once

// How many threads a local model computes with. A desktop is shared with the window, the editing
// tools and whatever else the user runs, and ggml's threads wait for each other at every step of a
// graph: one thread that the system keeps descheduled stalls all of them. So a computation takes
// at most half of the processors this process may run on, less what other programs keep busy
// (the load average), never more than eight (past that a CPU back end gains little), at least one.

#include "CoreMinimal.h"

/** The thread count for Processors usable processors and a one-minute load average of Load. */
int32 InferenceThreadCount(int32 Processors, double Load);
/** The thread count for this process now: its usable processors and the system's load. */
int32 InferenceThreadCount();
