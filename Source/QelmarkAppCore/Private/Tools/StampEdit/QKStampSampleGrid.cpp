// Bucketing the capture samples by pixel and the ring search for the nearest ones.

#include "QKStampSampleGrid.h"

#include "Tools/StampEdit/QKStampImages.h"

#include <algorithm>

// Builds the buckets as a counting sort in three passes: count the samples of each cell, sum the
// counts into start offsets, then write each index into its cell's range. Samples outside the
// image are skipped in both sample passes.
FQKStampSampleGrid::FQKStampSampleGrid(const std::vector<FQKStampSample>& Samples, int32 InWidth, int32 InHeight)
    : Width(std::max(InWidth, 0)), Height(std::max(InHeight, 0))
{
    const size_t Cells = size_t(Width) * size_t(Height);
    CellStart.assign(Cells + 1, 0);
    auto CellOf = [&](const FQKStampSample& Sample) -> int64 {
        if (Sample.PixelX < 0 || Sample.PixelY < 0 || Sample.PixelX >= Width || Sample.PixelY >= Height)
            return -1;
        return int64(Sample.PixelY) * Width + Sample.PixelX;
    };
    // Each count goes one slot above its cell, so the running sum below leaves every cell's start
    // in its own slot: counts 2, 0, 1 become 0, 2, 2, 3.
    for (const FQKStampSample& Sample : Samples)
        if (const int64 Cell = CellOf(Sample); Cell >= 0)
            ++CellStart[size_t(Cell) + 1];
    for (size_t Cell = 0; Cell < Cells; ++Cell)
        CellStart[Cell + 1] += CellStart[Cell];
    SampleOrder.resize(size_t(CellStart[Cells]));
    // A moving write position per cell, copied so that CellStart keeps the starts. Indices are
    // placed in ascending order, which makes that the bucket order.
    std::vector<int32> Fill(CellStart.begin(), CellStart.end() - 1);
    for (int32 Index = 0; Index < int32(Samples.size()); ++Index)
        if (const int64 Cell = CellOf(Samples[size_t(Index)]); Cell >= 0)
            SampleOrder[size_t(Fill[size_t(Cell)]++)] = Index;
}

int32 FQKStampSampleGrid::FindNearest(int32 X, int32 Y, int32 Radius, int32 MaxCount, FNearest* Out) const
{
    MaxCount = std::clamp(MaxCount, 0, 3);
    if (!Out || MaxCount == 0 || Radius < 0)
        return 0;
    const int32 RadiusSquared = Radius * Radius;
    int32 Count = 0;
    auto Offer = [&](int32 SampleIndex, int32 DistanceSquared) {
        // Insertion after the equal distances keeps the visiting order among ties.
        int32 At = Count;
        // With distances 1, 4 held and MaxCount 3, a new 2 goes to slot 1 and the 4 moves to slot
        // 2.
        while (At > 0 && Out[At - 1].DistanceSquared > DistanceSquared)
            --At;
        if (At >= MaxCount)
            return;
        for (int32 Move = std::min(Count, MaxCount - 1); Move > At; --Move)
            Out[Move] = Out[Move - 1];
        Out[At] = {SampleIndex, DistanceSquared};
        Count = std::min(Count + 1, MaxCount);
    };
    auto VisitCell = [&](int32 CX, int32 CY) {
        if (CX < 0 || CY < 0 || CX >= Width || CY >= Height)
            return;
        const int32 DistanceSquared = (CX - X) * (CX - X) + (CY - Y) * (CY - Y);
        if (DistanceSquared > RadiusSquared)
            return;
        const size_t Cell = size_t(CY) * size_t(Width) + size_t(CX);
        for (int32 Slot = CellStart[Cell]; Slot < CellStart[Cell + 1]; ++Slot)
            Offer(SampleOrder[size_t(Slot)], DistanceSquared);
    };
    // A full answer alone can't end the search: a corner of ring 3 has squared distance 18, and a
    // straight neighbour in ring 4 has 16.
    for (int32 Ring = 0; Ring <= Radius; ++Ring)
    {
        // Every cell of this ring and beyond lies at least Ring away: nothing there can improve a
        // full answer.
        if (Count == MaxCount && Out[Count - 1].DistanceSquared < Ring * Ring)
            break;
        if (Ring == 0)
        {
            // The loops below would visit this one cell twice and report its samples twice.
            VisitCell(X, Y);
            continue;
        }
        for (int32 DX = -Ring; DX <= Ring; ++DX)
        {
            VisitCell(X + DX, Y - Ring);
            VisitCell(X + DX, Y + Ring);
        }
        // The rows above already took the corners, so the columns leave them out.
        for (int32 DY = -Ring + 1; DY <= Ring - 1; ++DY)
        {
            VisitCell(X - Ring, Y + DY);
            VisitCell(X + Ring, Y + DY);
        }
    }
    return Count;
}
