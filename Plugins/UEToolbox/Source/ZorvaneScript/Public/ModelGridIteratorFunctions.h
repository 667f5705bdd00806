#pragma once

// A script callback for every cell index of a range of a grid object, clipped to the grid's
// cell-index bounds. No lock is held while the callback runs, so it may edit the grid.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZVScriptTypes.h"

class UZVModelGrid;

UCLASS()
class UZVScriptLibrary_ModelGridIterators : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_ModelGridIterators, UBlueprintFunctionLibrary)

public:
    /** Visits the range clipped to the grid's bounds, Z outermost and X innermost, empty cells
        included; an index is skipped while the delegate is unbound. */
    static UZVModelGrid* ForEachCellInRangeV1(UZVModelGrid* TargetGridInOut, FZVIntBox3 CellIndexRange,
                                              const FProcessGridCellDelegate& ProcessCellFunc);
};
