#pragma once

// ParallelAppendInOrder: appends to a list, in item order, the values each item gives, with the items
// shared among threads: each fixed run of items counts its values in parallel, the counts give each
// run its place in the list, and the runs then write their values there in parallel. The list comes
// out the same as a serial walk over the items would make it, whatever the threads' timing.

#include "Async/ParallelFor.h"

#include <vector>

/** Emit(Item, Push) calls Push(Value) for each of the item's values; it is called twice per item
    (once to count, once to write) and must give the same values both times. */
template <typename EmitFn> void ParallelAppendInOrder(int32 NumItems, std::vector<int32>& Out, const EmitFn& Emit)
{
    constexpr int32 RunLength = 512;
    const int32 Runs = (NumItems + RunLength - 1) / RunLength;
    if (Runs <= 0)
        return;
    std::vector<size_t> Offsets(size_t(Runs) + 1, 0);
    ParallelFor("SculptCountInRuns", Runs, 1, [&](int32 Run) {
        size_t Count = 0;
        const int32 End = std::min(NumItems, (Run + 1) * RunLength);
        for (int32 Item = Run * RunLength; Item < End; ++Item)
            Emit(Item, [&Count](int32) { ++Count; });
        Offsets[size_t(Run) + 1] = Count;
    });
    Offsets[0] = Out.size();
    for (size_t Run = 1; Run < Offsets.size(); ++Run)
        Offsets[Run] += Offsets[Run - 1];
    Out.resize(Offsets.back());
    ParallelFor("SculptWriteRuns", Runs, 1, [&](int32 Run) {
        int32* At = Out.data() + Offsets[size_t(Run)];
        const int32 End = std::min(NumItems, (Run + 1) * RunLength);
        for (int32 Item = Run * RunLength; Item < End; ++Item)
            Emit(Item, [&At](int32 Value) { *At++ = Value; });
    });
}
