#pragma once

// Script reads of a grid object: cell size, a cell's box, the cell under a point, a cell's type,
// shape and material, and the occupied range. Each takes the grid as TargetGridInOut and returns it;
// outputs named as preset are written before the grid is read (also when it is null). Positions and
// boxes are in the grid's local space. Reads hold the grid's lock once and never change it.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Math/Box.h"
#include "ZVScriptTypes.h"

class UZVModelGrid;

UCLASS()
class UZVScriptLibrary_ModelGridQueries : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_ModelGridQueries, UBlueprintFunctionLibrary)

public:
    static UZVModelGrid* GetGridCellDimensions(UZVModelGrid* TargetGridInOut, FVector& CellDimensions);
    /** CellIndex × dimensions to (CellIndex + 1) × dimensions, for any index. */
    static UZVModelGrid* GetGridCellBounds(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, FBox& LocalBounds);
    /** floor(position / dimensions) per axis (the smallest int32 where that is not a finite int32);
        IsInGrid is preset NotInGrid. */
    static UZVModelGrid* GetGridCellIndexAtPoint(UZVModelGrid* TargetGridInOut, FVector LocalPosition, FIntVector& CellIndex,
                                                 EZVInGridOutcome& IsInGrid);
    /** State preset NotInGrid, Type preset Empty. */
    static UZVModelGrid* GetGridCellType(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, EZVGridCellState& State,
                                         EModelGridBPCellType& Type);
    /** CellType preset Empty, IsInGrid preset NotInGrid; Transform is read only for shaped cells. */
    static UZVModelGrid* GetGridCellShapeV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, EModelGridBPCellType& CellType,
                                            FModelGridCellTransformV1& Transform, FModelGridBPCellMaterialV1& CellMaterial,
                                            EZVInGridOutcome& IsInGrid);
    /** Bounds of the non-empty cells grown by PadExtents, as indices and as a local box. */
    static UZVModelGrid* GetGridOccupiedCellRange(UZVModelGrid* TargetGridInOut, int32 PadExtents, FZVIntBox3& CellIndexRange,
                                                  FBox& LocalBounds);
};
