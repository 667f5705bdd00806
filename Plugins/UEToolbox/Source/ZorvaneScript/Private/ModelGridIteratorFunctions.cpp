// The grid range iterator; see ModelGridIteratorFunctions.h.

#include "ModelGridIteratorFunctions.h"

#include "GridActor/ZVModelGrid.h"
#include "UObject/Reflection.h"
#include "ZVScriptSupport.h"

#include "ZorvaneGrid/ModelGrid.h"

// Calls a script delegate for the cell indices that lie both in the requested range and in the
// grid's own bounds, which are read from the grid first.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_ModelGridIterators, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(ForEachCellInRangeV1)
END_OBJECT_CLASS()

using namespace ZVScript;

UZVModelGrid* UZVScriptLibrary_ModelGridIterators::ForEachCellInRangeV1(UZVModelGrid* TargetGridInOut, FZVIntBox3 CellIndexRange,
                                                                        const FProcessGridCellDelegate& ProcessCellFunc)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("ForEachCellInRangeV1");
        return nullptr;
    }
    ZV::AxisBox3i Bounds;
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) { Bounds = Cells.CellIndexBounds; });
    // The callback runs outside ProcessGrid, on a copy of the bounds, and a range reaching past
    // the grid is cut to it beforehand.
    ForEachIndexInBox(Intersect(ToBox64(CellIndexRange), ToBox64(Bounds)), [&](const FIntVector& Index) {
        ProcessCellFunc.ExecuteIfBound(TargetGridInOut, Index);
    });
    return TargetGridInOut;
}
