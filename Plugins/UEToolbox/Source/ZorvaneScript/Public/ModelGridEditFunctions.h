#pragma once

// Script edits of a grid object's cells and cell size. Each function takes the grid as
// TargetGridInOut and returns it so that calls chain; a null grid gives a warning and null. Each
// call that reaches the grid is one EditGrid (one change notification, at once or when an open
// edit bracket closes). Script edits are not recorded for undo. Indices outside the grid are
// skipped silently; range arithmetic is done in 64 bits, so ranges reaching the ends of the 32-bit
// index range are handled like any other.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZVScriptTypes.h"

class UZVModelGrid;

UCLASS()
class UZVScriptLibrary_ModelGridEdits : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_ModelGridEdits, UBlueprintFunctionLibrary)

public:
    static UZVModelGrid* EraseGridCell(UZVModelGrid* TargetGridInOut, FIntVector CellIndex);
    static UZVModelGrid* EraseGridCellsInRange(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange);
    /** A Filled cell of CellColor at CellIndex, whatever was there. */
    static UZVModelGrid* FillGridCell(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, const FColor& CellColor);
    /** Filled cells of CellColor over the range, or only into its empty cells. */
    static UZVModelGrid* FillGridCellsInRangeV1(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange,
                                                const FColor& CellColor, bool bOnlyFillEmpty);
    /** A cell of CellType (shaped types keep their type; others give Filled) with the packed shape
        and CellColor. */
    static UZVModelGrid* SetGridCellShapeV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, EModelGridBPCellType CellType,
                                            const FModelGridCellTransformV1& CellTransform, const FColor& CellColor);
    /** Copies the range onto the range shifted by Translation (empty sources included, unless
        bOnlyFillEmpty, which writes only into empty destinations). A zero translation does nothing. */
    static UZVModelGrid* CopyGridCellsInRangeV1(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange,
                                                const FIntVector& Translation, bool bOnlyFillEmpty);
    /** Moves the range by Translation; sources the destination does not cover become empty. */
    static UZVModelGrid* TranslateGridCellsInRangeV1(UZVModelGrid* TargetGridInOut, const FZVIntBox3& IndexRange,
                                                     const FIntVector& Translation);
    /** Empties the grid, keeping its cell dimensions. */
    static UZVModelGrid* RemoveAllCellsFromGrid(UZVModelGrid* TargetGridInOut);
    /** Sets the cell size, each component clamped to [1e-6, 4.611686e18] in single precision. */
    static UZVModelGrid* SetGridCellDimensions(UZVModelGrid* TargetGridInOut, FVector Dimensions);
    /** Gathers the grid's script edits of this frame into one change notification at the next tick. */
    static UZVModelGrid* SetDeferUpdatesUntilNextTick(UZVModelGrid* TargetGridInOut);
};
