#pragma once

// Script neighbourhoods of grid cells: face neighbour offsets along the six axis directions,
// in-plane neighbour offsets in the three axis planes, the types of a cell's neighbours (type 0
// outside the grid) and a count over in-plane neighbour types. The offset, index and count
// functions are pure and need no grid.

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "ZVScriptTypes.h"

class UZVModelGrid;

UCLASS()
class UZVScriptLibrary_ModelGridNeighbours : public UBlueprintFunctionLibrary
{
    OBJECT_BODY(UZVScriptLibrary_ModelGridNeighbours, UBlueprintFunctionLibrary)

public:
    static FIntVector GetFaceNbrOffset(EModelGridBPAxisDirection AxisDirection);
    static FIntVector GetFaceNbrCellIndex(FIntVector CellIndex, EModelGridBPAxisDirection AxisDirection);
    static FIntVector GetPlaneNbrOffset(EMGPlaneAxes PlaneAxes, EMGPlaneDirections PlaneDirection);
    static FIntVector GetPlaneNbrCellIndex(FIntVector CellIndex, EMGPlaneAxes PlaneAxes, EMGPlaneDirections PlaneDirection);
    /** The neighbour fields equal to CellType, or with bInvert those that differ (the two add to 8). */
    static int32 CountPlaneNbrsOfType(const FMGCellPlaneNbrsV1& Neighbours, EModelGridBPCellType CellType, bool bInvert);
    static UZVModelGrid* GetGridCellFaceNbrsV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, FMGCellFaceNbrsV1& Neighbours);
    static UZVModelGrid* GetGridCellPlaneNbrsV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex, EMGPlaneAxes PlaneAxes,
                                                FMGCellPlaneNbrsV1& Neighbours);
};
