#pragma once

// ParallelFor: calls Body(Index) for every index in [0, Num) on oneTBB's workers and the calling
// thread, and returns when all are done. With ForceSingleThread every call runs on the calling
// thread in index order.

#include "CoreTypes.h"
#include "Templates/Function.h"

enum class EParallelForFlags : uint32
{
    None = 0,
    ForceSingleThread = 1,
    /** Items take very different times: hand them out one by one instead of in balanced ranges. */
    Unbalanced = 2,
    PumpRenderingThread = 4,
    BackgroundPriority = 8,
};
constexpr EParallelForFlags operator|(EParallelForFlags A, EParallelForFlags B)
{
    return EParallelForFlags(uint32(A) | uint32(B));
}
constexpr bool EnumHasAnyFlags(EParallelForFlags Flags, EParallelForFlags Test)
{
    return (uint32(Flags) & uint32(Test)) != 0;
}

/** The full form: a debug name (for profilers), the minimum number of items a worker takes at once. */
void ParallelFor(const char* DebugName, int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body,
                 EParallelForFlags Flags = EParallelForFlags::None);
void ParallelFor(int32 Num, TFunctionRef<void(int32)> Body, EParallelForFlags Flags);
void ParallelFor(int32 Num, TFunctionRef<void(int32)> Body, bool bForceSingleThread = false);
