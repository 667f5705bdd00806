// The grid edit functions. Range fills and erases visit only the part of the range inside the
// grid, which writes the same cells as visiting every index (writes outside are refused) without
// walking billions of indices for a huge range. The range copy reads every source record before
// the first write, so overlapping ranges copy and move correctly; it too walks only the indices
// whose source or destination lies inside the grid, since the others change nothing.

#include "ModelGridEditFunctions.h"

#include "GridActor/ZVModelGrid.h"
#include "UObject/Reflection.h"
#include "ZVJobSubsystem.h"
#include "ZVScriptCellEncoding.h"
#include "ZVScriptSupport.h"

#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridEditor.h"

#include <algorithm>
#include <vector>

BEGIN_OBJECT_CLASS(UZVScriptLibrary_ModelGridEdits, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(EraseGridCell)
    OBJECT_STATIC_FUNCTION(EraseGridCellsInRange)
    OBJECT_STATIC_FUNCTION(FillGridCell)
    OBJECT_STATIC_FUNCTION(FillGridCellsInRangeV1)
    OBJECT_STATIC_FUNCTION(SetGridCellShapeV1)
    OBJECT_STATIC_FUNCTION(CopyGridCellsInRangeV1)
    OBJECT_STATIC_FUNCTION(TranslateGridCellsInRangeV1)
    OBJECT_STATIC_FUNCTION(RemoveAllCellsFromGrid)
    OBJECT_STATIC_FUNCTION(SetGridCellDimensions)
    OBJECT_STATIC_FUNCTION(SetDeferUpdatesUntilNextTick)
END_OBJECT_CLASS()

using namespace ZVScript;

namespace
{
ZV::ModelGridCell MakeFilledCell(const FColor& Color)
{
    ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
    SetScriptCellColor(Cell, Color);
    return Cell;
}

/** Runs Edit on a fresh untracked editor of the grid, inside one EditGrid. */
template <typename F>
void EditCells(UZVModelGrid& Grid, F&& Edit)
{
    // The editor refers to the cells that EditGrid hands out, so it is made inside the callback
    // and ends with it. All cells changed by Edit fall into this one grid edit.
    Grid.EditGrid([&](ZV::ModelGrid& Cells) {
        ZV::ModelGridEditor Editor(Cells);
        Edit(Cells, Editor);
    });
}

// Holds the cell by value, so later erases and writes in the grid cannot alter what was read.
struct FCellRecord
{
    FIntVector Index;
    ZV::ModelGridCell Cell;
};

// Works in three passes: read all sources, erase them if this is a move, then write the
// destinations. Moving x = 0..2 by 1 records cells 0, 1 and 2, erases them and writes 1, 2 and 3.
// Writing while reading would put cell 0 over cell 1 before cell 1 was read.
void CopyRange(ZV::ModelGrid& Cells, ZV::ModelGridEditor& Editor, const FZVIntBox3& Range, const FIntVector& Translation,
               bool bEraseSource, bool bOverwrite)
{
    // 64-bit values keep an index plus offset, and the negation of the smallest 32-bit offset,
    // from overflowing.
    const int64_t Offset[3] = {Translation.X, Translation.Y, Translation.Z};
    const int64_t BackOffset[3] = {-Offset[0], -Offset[1], -Offset[2]};
    const FBox64 Bounds = ToBox64(Cells.CellIndexBounds);
    const FBox64 Sources = Intersect(ToBox64(Range), Bounds);
    // Shifting the bounds back by the translation gives the indices that land inside the grid.
    // With bounds 0..9, range -5..3 and a translation of 5, the sources inside are 0..3, while
    // those with a destination inside are -5..3.
    const FBox64 SourcesOfInsideDestinations = Intersect(ToBox64(Range), Shifted(Bounds, BackOffset));

    std::vector<FCellRecord> Records;
    auto Record = [&](const FIntVector& Index) {
        bool bInside = false;
        // bInside is not read: an index outside the grid is recorded too, with whatever
        // GetCellInfo returns for it, and that cell is written if its destination lies inside.
        Records.push_back({Index, Cells.GetCellInfo(ToKey(Index), bInside)});
    };
    ForEachIndexInBox(Sources, Record);
    ForEachIndexInBox(SourcesOfInsideDestinations, [&](const FIntVector& Index) {
        const int64_t P[3] = {Index.X, Index.Y, Index.Z};
        // Indices in both boxes were recorded by the first walk, so they are skipped here to keep
        // one record per index.
        if (!Sources.Contains(P))
            Record(Index);
    });
    // All erasing comes before the first write. Mixed together, moving x = 0..2 by 1 would write
    // cell 1 and then erase it as a source.
    if (bEraseSource)
    {
        for (const FCellRecord& Source : Records)
            Editor.EraseCell(ToKey(Source.Index));
    }
    for (const FCellRecord& Source : Records)
    {
        const int64_t Destination[3] = {Source.Index.X + Offset[0], Source.Index.Y + Offset[1], Source.Index.Z + Offset[2]};
        // In a move, such a source has already been erased, so cells pushed past the edge of the
        // grid are lost.
        if (!Bounds.Contains(Destination))
            continue;
        // Narrowing back to 32 bits loses nothing, because the destination has just been found
        // within the grid's bounds.
        const ZV::Vector3i Key{int32(Destination[0]), int32(Destination[1]), int32(Destination[2])};
        bool bInside = false;
        // The type is looked up after the erase pass, so it reflects the grid as it is now. Empty
        // sources are written like any others, which means that overwriting can also replace a
        // filled destination with an empty cell.
        if (bOverwrite || Cells.GetCellType(Key, bInside) == ZV::EModelGridCellType::Empty)
            Editor.SetCell(Key, Source.Cell);
    }
}

// Serves both the copy and the translate function; Function is only the name shown in the warning.
// A null grid gives a warning and a null result.
UZVModelGrid* CopyOrMove(const char* Function, UZVModelGrid* Grid, const FZVIntBox3& Range, const FIntVector& Translation,
                         bool bEraseSource, bool bOverwrite)
{
    if (!Grid)
    {
        WarnTargetGridNull(Function);
        return nullptr;
    }
    // Moving or copying by nothing leaves each cell where it is, so no grid edit is opened at all.
    if (Translation == FIntVector(0, 0, 0))
        return Grid;
    EditCells(*Grid, [&](ZV::ModelGrid& Cells, ZV::ModelGridEditor& Editor) {
        CopyRange(Cells, Editor, Range, Translation, bEraseSource, bOverwrite);
    });
    return Grid;
}

// Keeps a dimension positive and finite for ordinary input: 0 and -5 both become 1e-6. The value
// is narrowed to float first, so a double keeps only float precision.
float ClampCellDimension(double Value)
{
    return std::clamp(float(Value), 1e-6f, 4.611685743549481e18f);
}
} // namespace

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::EraseGridCell(UZVModelGrid* TargetGridInOut, FIntVector CellIndex)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("EraseGridCell");
        return nullptr;
    }
    EditCells(*TargetGridInOut, [&](ZV::ModelGrid&, ZV::ModelGridEditor& Editor) { Editor.EraseCell(ToKey(CellIndex)); });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::EraseGridCellsInRange(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("EraseGridCellsInRange");
        return nullptr;
    }
    // The range is cut to the bounds inside the callback, where the grid being edited is at hand.
    // A range wholly outside leaves nothing to visit.
    EditCells(*TargetGridInOut, [&](ZV::ModelGrid& Cells, ZV::ModelGridEditor& Editor) {
        ForEachIndexInBox(Intersect(ToBox64(IndexRange), ToBox64(Cells.CellIndexBounds)),
                          [&](const FIntVector& Index) { Editor.EraseCell(ToKey(Index)); });
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::FillGridCell(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                           const FColor& CellColor)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("FillGridCell");
        return nullptr;
    }
    const ZV::ModelGridCell Cell = MakeFilledCell(CellColor);
    EditCells(*TargetGridInOut, [&](ZV::ModelGrid&, ZV::ModelGridEditor& Editor) { Editor.SetCell(ToKey(CellIndex), Cell); });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::FillGridCellsInRangeV1(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange,
                                                                     const FColor& CellColor, bool bOnlyFillEmpty)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("FillGridCellsInRange");
        return nullptr;
    }
    // The cell is built once before the edit, and the same value is written to each index.
    const ZV::ModelGridCell Cell = MakeFilledCell(CellColor);
    EditCells(*TargetGridInOut, [&](ZV::ModelGrid& Cells, ZV::ModelGridEditor& Editor) {
        ForEachIndexInBox(Intersect(ToBox64(IndexRange), ToBox64(Cells.CellIndexBounds)), [&](const FIntVector& Index) {
            bool bInside = false;
            // With bOnlyFillEmpty false the test ends at once and the cell type is never looked
            // up; with it true, cells of any other type keep their shape and colour.
            if (!bOnlyFillEmpty || Cells.GetCellType(ToKey(Index), bInside) == ZV::EModelGridCellType::Empty)
                Editor.SetCell(ToKey(Index), Cell);
        });
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::SetGridCellShapeV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                                 EModelGridBPCellType CellType,
                                                                 const FModelGridCellTransformV1& CellTransform,
                                                                 const FColor& CellColor)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("SetGridCellShapeV1");
        return nullptr;
    }
    ZV::ModelGridCell Cell = MakeDefaultScriptCell(CellType);
    // Only shaped types take the transform, packed into their default data. For other types
    // CellTransform is ignored and the default data stays.
    if (ZV::IsShapedCellType(Cell.CellType))
        Cell.CellData = PackCellTransform(Cell.CellData, CellTransform);
    SetScriptCellColor(Cell, CellColor);
    EditCells(*TargetGridInOut, [&](ZV::ModelGrid&, ZV::ModelGridEditor& Editor) { Editor.SetCell(ToKey(CellIndex), Cell); });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::CopyGridCellsInRangeV1(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange,
                                                                     const FIntVector& Translation, bool bOnlyFillEmpty)
{
    // The flag is turned round on the way: filling only empty cells means not overwriting.
    return CopyOrMove("CopyGridCellsInRangeV1", TargetGridInOut, IndexRange, Translation, /*bEraseSource=*/false,
                      /*bOverwrite=*/!bOnlyFillEmpty);
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::TranslateGridCellsInRangeV1(UZVModelGrid* TargetGridInOut,
                                                                          const FZVIntBox3& IndexRange,
                                                                          const FIntVector& Translation)
{
    // A move has no option to spare filled cells: whatever stands at a destination inside the grid
    // is replaced.
    return CopyOrMove("TranslateGridCellsInRangeV1", TargetGridInOut, IndexRange, Translation, /*bEraseSource=*/true,
                      /*bOverwrite=*/true);
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::RemoveAllCellsFromGrid(UZVModelGrid* TargetGridInOut)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("RemoveAllCellsFromGrid");
        return nullptr;
    }
    // Swaps in a newly initialised grid instead of erasing cell by cell. Only the cell dimensions
    // are carried over, and they must be read before the assignment replaces Cells.
    TargetGridInOut->EditGrid([](ZV::ModelGrid& Cells) {
        ZV::ModelGrid Fresh;
        Fresh.Initialize(Cells.CellDimensions);
        Cells = std::move(Fresh);
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridEdits::SetGridCellDimensions(UZVModelGrid* TargetGridInOut, FVector Dimensions)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("SetGridCellDimensions");
        return nullptr;
    }
    const ZV::Vector3d Clamped(ClampCellDimension(Dimensions.X), ClampCellDimension(Dimensions.Y),
                               ClampCellDimension(Dimensions.Z));
    // Cells keep their indices and contents; only the size of a cell changes, so the whole model
    // is scaled.
    TargetGridInOut->EditGrid([&](ZV::ModelGrid& Cells) { Cells.CellDimensions = Clamped; });
    return TargetGridInOut;
}

// Opens a grid edit and leaves it open on return; the queued job closes it later, so the edits
// made in between belong to one open edit.
UZVModelGrid* UZVScriptLibrary_ModelGridEdits::SetDeferUpdatesUntilNextTick(UZVModelGrid* TargetGridInOut)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("SetDeferUpdatesUntilNextTick");
        return nullptr;
    }
    // The grid may be destroyed before the job runs. A weak pointer neither keeps it alive nor
    // dangles, and the job then does nothing.
    TWeakObjectPtr<UZVModelGrid> WeakGrid(TargetGridInOut);
    // The job ends every open edit of the grid, not just the one begun below. If the function is
    // called several times before the job runs, the first job closes them all.
    UZVJobSubsystem::QueueJob(TargetGridInOut, TargetGridInOut, [WeakGrid]() {
        if (UZVModelGrid* Grid = WeakGrid.Get())
            Grid->EndAllGridEdits();
    });
    TargetGridInOut->BeginGridEdits();
    return TargetGridInOut;
}
