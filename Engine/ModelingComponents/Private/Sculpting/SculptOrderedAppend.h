#pragma once

// FSculptOrderedAppend: appends to one or more lists, in item order, the values each item gives, with
// the items shared among threads. Each fixed run of items writes its values into its own window of a
// scratch buffer in parallel; the windows are then copied onto the lists in run order. The lists come out the same as a serial walk over the items
// would make them, whatever the threads' timing, and each item is looked at once. The scratch buffer
// is kept between calls, so a stamp after the first allocates nothing the size of its region.

#include "Async/ParallelFor.h"

#include <algorithm>
#include <array>
#include <vector>

class FSculptOrderedAppend
{
public:
    /** Emit(Item, Push) is called once per item, on any thread, and calls Push(List, Value) for each
        of the item's values, List indexing Outs, at most MaxPerItem[List] times per item (a run's
        window holds no more). */
    template <size_t NumLists, typename EmitFn>
    void Append(int32 NumItems, const std::array<std::vector<int32>*, NumLists>& Outs, const std::array<int32, NumLists>& MaxPerItem,
                const EmitFn& Emit)
    {
        const int32 Runs = (NumItems + RunLength - 1) / RunLength;
        if (Runs <= 0)
            return;
        std::array<size_t, NumLists> WindowSize, FirstWindow;
        size_t Total = 0;
        for (size_t List = 0; List < NumLists; ++List)
        {
            WindowSize[List] = size_t(RunLength) * size_t(std::max(MaxPerItem[List], 0));
            FirstWindow[List] = Total;
            Total += WindowSize[List] * size_t(Runs);
        }
        if (Scratch.size() < Total)
            Scratch.resize(Total);
        // Counts[Run][List]: how many values the run gave that list.
        std::vector<std::array<size_t, NumLists>> Counts(static_cast<size_t>(Runs));
        const auto Window = [&](int32 Run, size_t List) { return Scratch.data() + FirstWindow[List] + WindowSize[List] * size_t(Run); };
        ParallelFor("SculptListInRuns", Runs, 1, [&](int32 Run) {
            std::array<int32*, NumLists> At;
            for (size_t List = 0; List < NumLists; ++List)
                At[List] = Window(Run, List);
            const int32 End = std::min(NumItems, (Run + 1) * RunLength);
            for (int32 Item = Run * RunLength; Item < End; ++Item)
                Emit(Item, [&At](size_t List, int32 Value) { *At[List]++ = Value; });
            for (size_t List = 0; List < NumLists; ++List)
                Counts[size_t(Run)][List] = size_t(At[List] - Window(Run, List));
        });
        // The copies are one sweep through memory each, cheaper than waking the workers again.
        for (size_t List = 0; List < NumLists; ++List)
        {
            std::vector<int32>& Out = *Outs[List];
            size_t Listed = Out.size();
            size_t Size = Listed;
            for (int32 Run = 0; Run < Runs; ++Run)
                Size += Counts[size_t(Run)][List];
            Out.resize(Size);
            for (int32 Run = 0; Run < Runs; ++Run)
            {
                std::copy(Window(Run, List), Window(Run, List) + Counts[size_t(Run)][List], Out.data() + Listed);
                Listed += Counts[size_t(Run)][List];
            }
        }
    }

    /** The same for one list: Emit(Item, Push) calls Push(Value), at most MaxPerItem times per item. */
    template <typename EmitFn> void Append(int32 NumItems, std::vector<int32>& Out, int32 MaxPerItem, const EmitFn& Emit)
    {
        Append<1>(NumItems, {&Out}, {MaxPerItem}, [&Emit](int32 Item, const auto& Push) {
            Emit(Item, [&Push](int32 Value) { Push(0, Value); });
        });
    }

private:
    static constexpr int32 RunLength = 512;
    std::vector<int32> Scratch;
};
