#pragma once

// The values scripts pass to and get from the script libraries: the inclusive integer box, the
// script view of grid cell types, shapes and materials, neighbourhood records, meshing options and
// the callback delegates. Enumerator values are part of the script interface: scripts store them.

#include "CoreMinimal.h"
#include "Delegates/DynamicDelegate.h"
#include "Math/Color.h"
#include "Math/IntVector.h"
#include "UObject/ObjectMacros.h"

class UEnum;
class UScriptStruct;

class UDynamicMesh;
class UZVModelGrid;

/** An integer box whose both corners belong to it; Max below Min on any axis makes it empty. Loops
    over a box run Z outermost, then Y, then X innermost. */
struct FZVIntBox3
{
    STRUCT_BODY(FZVIntBox3)

    FIntVector Min = FIntVector(0, 0, 0);
    FIntVector Max = FIntVector(0, 0, 0);
};

enum class EModelGridBPCellType : uint8
{
    Empty = 0,
    Filled = 1,
    Slab = 4,
    Ramp = 5,
    Corner = 6,
    Pyramid = 7,
    Peak = 8,
    Cylinder = 9,
    CutCorner = 10,
    LastKnownType = 10,
    Unknown = 255,
};
DECLARE_ENUM(EModelGridBPCellType);

enum class EModelGridBPAxisDirection : uint8
{
    PlusZ = 0,
    PlusY = 1,
    PlusX = 2,
    MinusX = 3,
    MinusY = 4,
    MinusZ = 5,
};
DECLARE_ENUM(EModelGridBPAxisDirection);

enum class EModelGridBPAxisRotation : uint8
{
    Zero = 0,
    Ninety = 1,
    OneEighty = 2,
    TwoSeventy = 3,
};
DECLARE_ENUM(EModelGridBPAxisRotation);

enum class EModelGridBPDimensionType : uint8
{
    Quarters = 0,
    Thirds = 1,
};
DECLARE_ENUM(EModelGridBPDimensionType);

enum class EModelGridBPCellMaterialType : uint8
{
    RGBAColor = 0,
    RGBColorPlusIndex = 1,
    PerFaceColors = 8,
};
DECLARE_ENUM(EModelGridBPCellMaterialType);

struct FModelGridCellOrientationV1
{
    STRUCT_BODY(FModelGridCellOrientationV1)

    EModelGridBPAxisDirection AxisDirection = EModelGridBPAxisDirection::PlusZ;
    EModelGridBPAxisRotation AxisRotation = EModelGridBPAxisRotation::Zero;
};

/** A shaped cell's orientation, size and offset as scripts give them; packed into the cell's data
    word with clamping (dimensions 0..15, translation 0..31, or 0..23 in thirds). */
struct FModelGridCellTransformV1
{
    STRUCT_BODY(FModelGridCellTransformV1)

    FModelGridCellOrientationV1 Orientation;
    EModelGridBPDimensionType DimensionType = EModelGridBPDimensionType::Quarters;
    FIntVector Dimensions = FIntVector(15, 15, 15);
    FIntVector Translation = FIntVector(0, 0, 0);
};

struct FModelGridBPCellMaterialV1
{
    STRUCT_BODY(FModelGridBPCellMaterialV1)

    EModelGridBPCellMaterialType MaterialType = EModelGridBPCellMaterialType::RGBAColor;
    FColor SolidColor = FColor(255, 255, 255, 255);
    int32 Index = 0;
};

enum class EZVInGridOutcome : uint8
{
    NotInGrid = 0,
    InGrid = 1,
};
DECLARE_ENUM(EZVInGridOutcome);

enum class EZVGridCellState : uint8
{
    NotInGrid = 0,
    Empty = 1,
    NonEmpty = 2,
};
DECLARE_ENUM(EZVGridCellState);

/** The plane of an in-plane neighbourhood: PlaneYZ (U = Y, V = Z), PlaneXZ (U = X, V = Z),
    PlaneXY (U = X, V = Y). */
enum class EMGPlaneAxes : uint8
{
    PlaneYZ = 0,
    PlaneXZ = 1,
    PlaneXY = 2,
};
DECLARE_ENUM(EMGPlaneAxes);

/** The eight in-plane neighbours. The values number the ring counter-clockwise from (-1, -1); they
    differ from the declaration order on purpose, since scripts store them by value. */
enum class EMGPlaneDirections : uint8
{
    MinusU = 7,
    PlusU = 3,
    MinusV = 1,
    PlusV = 5,
    MinusUMinusV = 0,
    PlusUMinusV = 2,
    PlusUPlusV = 4,
    MinusUPlusV = 6,
};
DECLARE_ENUM(EMGPlaneDirections);

struct FMGCellFaceNbrsV1
{
    STRUCT_BODY(FMGCellFaceNbrsV1)

    FIntVector CellIndex = FIntVector(0, 0, 0);
    EModelGridBPCellType PlusX = EModelGridBPCellType::Empty;
    EModelGridBPCellType MinusX = EModelGridBPCellType::Empty;
    EModelGridBPCellType PlusY = EModelGridBPCellType::Empty;
    EModelGridBPCellType MinusY = EModelGridBPCellType::Empty;
    EModelGridBPCellType PlusZ = EModelGridBPCellType::Empty;
    EModelGridBPCellType MinusZ = EModelGridBPCellType::Empty;
};

struct FMGCellPlaneNbrsV1
{
    STRUCT_BODY(FMGCellPlaneNbrsV1)

    FIntVector CellIndex = FIntVector(0, 0, 0);
    EMGPlaneAxes PlaneAxes = EMGPlaneAxes::PlaneXY;
    EModelGridBPCellType MinusU = EModelGridBPCellType::Empty;
    EModelGridBPCellType PlusU = EModelGridBPCellType::Empty;
    EModelGridBPCellType MinusV = EModelGridBPCellType::Empty;
    EModelGridBPCellType PlusV = EModelGridBPCellType::Empty;
    EModelGridBPCellType MinusUMinusV = EModelGridBPCellType::Empty;
    EModelGridBPCellType PlusUMinusV = EModelGridBPCellType::Empty;
    EModelGridBPCellType PlusUPlusV = EModelGridBPCellType::Empty;
    EModelGridBPCellType MinusUPlusV = EModelGridBPCellType::Empty;
};

enum class EModelGridHiddenRemovalStrategy : uint8
{
    NoHiddenRemoval = 0,
    FastBoxFaceRemoval = 1,
    RemoveIdenticalFacePairs = 2,
    RemoveAllHiddenAreas = 3,
};
DECLARE_ENUM(EModelGridHiddenRemovalStrategy);

struct FModelGridMeshingOptionsV1
{
    STRUCT_BODY(FModelGridMeshingOptionsV1)

    EModelGridHiddenRemovalStrategy HiddenRemoval = EModelGridHiddenRemovalStrategy::RemoveAllHiddenAreas;
    bool bSimplifyMesh = false;
    bool bPreserveColorBorders = true;
    bool bPreserveMaterialBorders = true;
};

DECLARE_DYNAMIC_DELEGATE_TwoParams(FProcessGridCellDelegate, UZVModelGrid*, Grid, FIntVector, CellIndex);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FEnumerateIndex3Delegate, const FZVIntBox3&, Box, FIntVector, IndexXYZ);
DECLARE_DYNAMIC_DELEGATE_TwoParams(FProcessDynamicMeshIndexDelegate, UDynamicMesh*, DynamicMesh, int32, ElementIndex);
/** (DynamicMesh, VertexID, Position). */
using FProcessDynamicMeshVertexDelegate = TScriptDelegate<void(UDynamicMesh*, int32, FVector)>;
