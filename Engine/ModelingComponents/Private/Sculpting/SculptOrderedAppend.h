#pragma once

// ParallelAppendInOrder: appends to one or more lists, in item order, the values each item gives,
// with the items shared among threads: each fixed run of items counts its values in parallel, the
// counts give each run its place in each list, and the runs then write their values there in
// parallel. The lists come out the same as a serial walk over the items would make them, whatever
// the threads' timing.

#include "Async/ParallelFor.h"

#include <algorithm>
#include <array>
#include <vector>

/** Emit(Item, Push) calls Push(List, Value) for each of the item's values, List indexing Outs; it is
    called twice per item (once to count, once to write) and must give the same values both times. */
template <size_t NumLists, typename EmitFn>
void ParallelAppendInOrder(int32 NumItems, const std::array<std::vector<int32>*, NumLists>& Outs, const EmitFn& Emit)
{
    constexpr int32 RunLength = 512;
    const int32 Runs = (NumItems + RunLength - 1) / RunLength;
    if (Runs <= 0)
        return;
    // Offsets[Run + 1][List]: how many values the run gives that list, then where the run writes.
    std::vector<std::array<size_t, NumLists>> Offsets(size_t(Runs) + 1);
    ParallelFor("SculptCountInRuns", Runs, 1, [&](int32 Run) {
        std::array<size_t, NumLists> Counts{};
        const int32 End = std::min(NumItems, (Run + 1) * RunLength);
        for (int32 Item = Run * RunLength; Item < End; ++Item)
            Emit(Item, [&Counts](size_t List, int32) { ++Counts[List]; });
        Offsets[size_t(Run) + 1] = Counts;
    });
    for (size_t List = 0; List < NumLists; ++List)
    {
        Offsets[0][List] = Outs[List]->size();
        for (size_t Run = 1; Run < Offsets.size(); ++Run)
            Offsets[Run][List] += Offsets[Run - 1][List];
        Outs[List]->resize(Offsets.back()[List]);
    }
    ParallelFor("SculptWriteRuns", Runs, 1, [&](int32 Run) {
        std::array<int32*, NumLists> At;
        for (size_t List = 0; List < NumLists; ++List)
            At[List] = Outs[List]->data() + Offsets[size_t(Run)][List];
        const int32 End = std::min(NumItems, (Run + 1) * RunLength);
        for (int32 Item = Run * RunLength; Item < End; ++Item)
            Emit(Item, [&At](size_t List, int32 Value) { *At[List]++ = Value; });
    });
}

/** The same for one list: Emit(Item, Push) calls Push(Value). */
template <typename EmitFn> void ParallelAppendInOrder(int32 NumItems, std::vector<int32>& Out, const EmitFn& Emit)
{
    ParallelAppendInOrder<1>(NumItems, {&Out}, [&Emit](int32 Item, const auto& Push) {
        Emit(Item, [&Push](int32 Value) { Push(0, Value); });
    });
}
