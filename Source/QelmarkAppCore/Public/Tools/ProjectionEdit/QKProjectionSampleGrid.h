#pragma once

// FQKProjectionSampleGrid: the projection samples bucketed by their capture-view pixel position, so
// a brush dab visits only the samples in the cells its disc overlaps instead of every sample of the
// capture. Built once per capture (counting sort into flat arrays, no per-cell allocation); read-only
// afterwards. Points outside the grid's rectangle are clamped into its border cells.

#include "CoreMinimal.h"

#include <algorithm>
#include <cmath>
#include <vector>

class FQKProjectionSampleGrid
{
public:
    /** Buckets Points (indices 0..n-1) over the rectangle Min..Max in square cells of CellSize
        pixels (at least 1). An empty point list or rectangle leaves the grid empty. */
    void Build(const std::vector<FVector2f>& Points, const FVector2f& Min, const FVector2f& Max, float CellSize);
    void Reset();

    /** Calls Visit(Index) for every point within Radius of Center (borders included), cell by cell;
        the positions are the grid's own copies, taken at Build. */
    template <typename FVisit>
    void ForEachInDisc(const FVector2f& Center, float Radius, FVisit&& Visit) const
    {
        if (Columns == 0 || !(Radius >= 0))
            return;
        const int32 X0 = ColumnOf(Center.X - Radius), X1 = ColumnOf(Center.X + Radius);
        const int32 Y0 = RowOf(Center.Y - Radius), Y1 = RowOf(Center.Y + Radius);
        const float R2 = Radius * Radius;
        for (int32 Row = Y0; Row <= Y1; ++Row)
        {
            // One run of cells per row: their points lie next to each other in cell order.
            const size_t First = size_t(Row) * size_t(Columns);
            const int32 Begin = CellStart[First + size_t(X0)], End = CellStart[First + size_t(X1) + 1];
            for (int32 Slot = Begin; Slot < End; ++Slot)
            {
                const FVector2f D = SortedPoints[size_t(Slot)] - Center;
                if (D.X * D.X + D.Y * D.Y <= R2)
                    Visit(Items[size_t(Slot)]);
            }
        }
    }

    bool IsEmpty() const { return Columns == 0; }

private:
    int32 ColumnOf(float X) const { return std::clamp(int32(std::floor((X - Origin.X) * InvCell)), 0, Columns - 1); }
    int32 RowOf(float Y) const { return std::clamp(int32(std::floor((Y - Origin.Y) * InvCell)), 0, Rows - 1); }

    FVector2f Origin = FVector2f(0, 0);
    float InvCell = 1.0f;
    int32 Columns = 0;
    int32 Rows = 0;
    /** Items of cell c are Items[CellStart[c] .. CellStart[c + 1]). */
    std::vector<int32> CellStart;
    std::vector<int32> Items;
    /** The position of Items[i] at SortedPoints[i]. */
    std::vector<FVector2f> SortedPoints;
};
