// The projection samples' screen grid: a counting sort of the points into their cells.

#include "Tools/ProjectionEdit/QKProjectionSampleGrid.h"

namespace
{
/** Cells per axis are capped so a huge rectangle cannot ask for a huge table. */
constexpr int32 MaxCellsPerAxis = 4096;
} // namespace

// Groups points by screen cell, so that one cell's points can be read as a contiguous run. Build
// starts from Reset, counts the points per cell, sums the counts into start offsets and then
// places the points; each pass needs the one before. Cell C owns the slots from CellStart[C] up to
// CellStart[C + 1], and Items holds the original indices. Reset swaps with empty vectors to
// release their memory.
void FQKProjectionSampleGrid::Reset()
{
    Columns = Rows = 0;
    std::vector<int32>().swap(CellStart);
    std::vector<int32>().swap(Items);
    std::vector<FVector2f>().swap(SortedPoints);
}

void FQKProjectionSampleGrid::Build(const std::vector<FVector2f>& Points, const FVector2f& Min, const FVector2f& Max, float CellSize)
{
    Reset();
    const float Width = Max.X - Min.X, Height = Max.Y - Min.Y;
    // The negated comparisons also reject NaN; the grid then stays empty with zero columns and
    // rows.
    if (Points.empty() || !(Width >= 0) || !(Height >= 0) || !std::isfinite(Width) || !std::isfinite(Height))
        return;
    float Cell = std::max(CellSize, 1.0f);
    // Dividing by 4095 leaves room for the + 1 below: a width of 8190 gives cells of 2 and 4095 +
    // 1 = 4096 columns.
    Cell = std::max({Cell, Width / (MaxCellsPerAxis - 1), Height / (MaxCellsPerAxis - 1)});
    Origin = Min;
    InvCell = 1.0f / Cell;
    Columns = int32(std::floor(Width * InvCell)) + 1;
    Rows = int32(std::floor(Height * InvCell)) + 1;

    const size_t CellCount = size_t(Columns) * size_t(Rows);
    std::vector<int32> CellOfPoint(Points.size());
    CellStart.assign(CellCount + 1, 0);
    for (size_t Index = 0; Index < Points.size(); ++Index)
    {
        CellOfPoint[Index] = RowOf(Points[Index].Y) * Columns + ColumnOf(Points[Index].X);
        // Counted one place further on, so that summing yields starts: counts 2, 0, 3 become 0, 2,
        // 2, 5.
        ++CellStart[size_t(CellOfPoint[Index]) + 1];
    }
    for (size_t CellIndex = 0; CellIndex < CellCount; ++CellIndex)
        CellStart[CellIndex + 1] += CellStart[CellIndex];
    Items.resize(Points.size());
    SortedPoints.resize(Points.size());
    std::vector<int32> Next(CellStart.begin(), CellStart.end() - 1);
    for (size_t Index = 0; Index < Points.size(); ++Index)
    {
        const size_t Slot = size_t(Next[size_t(CellOfPoint[Index])]++);
        Items[Slot] = int32(Index);
        SortedPoints[Slot] = Points[Index];
    }
}
