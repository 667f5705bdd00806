/*
 * Calls a body for the indices 0 to Num - 1, either in order on the calling thread or spread over
 * threads by TBB. The two shorter overloads forward to the first with a batch size of 1.
 */
#include "Async/ParallelFor.h"

#include <algorithm>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

void ParallelFor(const char* DebugName, int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body,
                 EParallelForFlags Flags)
{
    (void)DebugName;
    if (Num <= 0)
    {
        return;
    }
    if (Num == 1 || EnumHasAnyFlags(Flags, EParallelForFlags::ForceSingleThread))
    {
        for (int32 Index = 0; Index < Num; ++Index)
        {
            Body(Index);
        }
        return;
    }
    // blocked_range needs a grain of at least 1, so zero and negative batch sizes become 1.
    const int32 Grain = std::max(1, MinBatchSize);
    const auto RunRange = [&Body](const tbb::blocked_range<int32>& Range) {
        for (int32 Index = Range.begin(); Index != Range.end(); ++Index)
        {
            Body(Index);
        }
    };
    if (EnumHasAnyFlags(Flags, EParallelForFlags::Unbalanced))
    {
        // simple_partitioner keeps halving until no piece exceeds Grain: 10 indices with a grain
        // of 4 become pieces of 2, 3, 2 and 3. auto_partitioner may stop at larger pieces.
        tbb::parallel_for(tbb::blocked_range<int32>(0, Num, Grain), RunRange, tbb::simple_partitioner());
    }
    else
    {
        tbb::parallel_for(tbb::blocked_range<int32>(0, Num, Grain), RunRange, tbb::auto_partitioner());
    }
}

void ParallelFor(int32 Num, TFunctionRef<void(int32)> Body, EParallelForFlags Flags)
{
    ParallelFor("ParallelFor", Num, 1, Body, Flags);
}

void ParallelFor(int32 Num, TFunctionRef<void(int32)> Body, bool bForceSingleThread)
{
    ParallelFor("ParallelFor", Num, 1, Body,
                bForceSingleThread ? EParallelForFlags::ForceSingleThread : EParallelForFlags::None);
}
