// The grid query functions; see ModelGridQueryFunctions.h.

#include "ModelGridQueryFunctions.h"

#include "GridActor/ZVModelGrid.h"
#include "UObject/Reflection.h"
#include "ZVScriptCellEncoding.h"
#include "ZVScriptSupport.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <cmath>
#include <limits>

// Answers script questions about a grid while reading it only through const references. Each
// function warns and returns null for a null grid; otherwise it fills its output parameters inside
// ProcessGrid and returns the same grid. Positions and indices are related by the cell dimensions,
// with cell 0 starting at the local origin: CellCoordinate goes from position to index, and
// CellBox goes from index to box.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_ModelGridQueries, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(GetGridCellDimensions)
    OBJECT_STATIC_FUNCTION(GetGridCellBounds)
    OBJECT_STATIC_FUNCTION(GetGridCellIndexAtPoint)
    OBJECT_STATIC_FUNCTION(GetGridCellType)
    OBJECT_STATIC_FUNCTION(GetGridCellShapeV1)
    OBJECT_STATIC_FUNCTION(GetGridOccupiedCellRange)
END_OBJECT_CLASS()

using namespace ZVScript;

namespace
{
FVector ToFVector(const ZV::Vector3d& V)
{
    return FVector(V.x, V.y, V.z);
}

// Rounding down rather than toward zero keeps negative positions in the right cell: -10 with
// dimension 50 gives floor(-0.2) = -1, where a plain cast would give 0.
int32 CellCoordinate(double Position, double Dimension)
{
    const double Quotient = std::floor(Position / Dimension);
    constexpr double Lowest = double(std::numeric_limits<int32>::min());
    constexpr double Highest = double(std::numeric_limits<int32>::max());
    // A zero dimension gives an infinite or NaN quotient, and converting that or an out-of-range
    // double to int32 is undefined, so these cases yield the lowest int32. NaN fails both
    // comparisons, which is why isfinite is tested too.
    if (!std::isfinite(Quotient) || Quotient < Lowest || Quotient > Highest)
        return std::numeric_limits<int32>::min();
    return int32(Quotient);
}

FBox CellBox(const ZV::ModelGrid& Cells, const FIntVector& Index)
{
    const ZV::Vector3d& D = Cells.CellDimensions;
    const FVector Min(Index.X * D.x, Index.Y * D.y, Index.Z * D.z);
    // Adding 1.0 makes the sum a double, so the highest int32 index does not overflow. Index 2
    // with dimension 50 spans 100 to 150, and index -1 spans -50 to 0.
    const FVector Max((Index.X + 1.0) * D.x, (Index.Y + 1.0) * D.y, (Index.Z + 1.0) * D.z);
    return FBox(Min, Max);
}

// Writes the type for every cell but the colour and index only where the type uses them; otherwise
// they keep what the caller passed in.
void ReadCellMaterial(const ZV::ModelGridCell& Cell, FModelGridBPCellMaterialV1& Material)
{
    Material.MaterialType = EModelGridBPCellMaterialType(uint8(int32(Cell.MaterialType) & 0xFF));
    switch (Cell.MaterialType)
    {
    case ZV::EModelGridCellMaterialType::RGBAColor:
        Material.SolidColor = FColor(Cell.Color.R, Cell.Color.G, Cell.Color.B, Cell.Color.A);
        break;
    case ZV::EModelGridCellMaterialType::RGBColorPlusIndex:
        // The fourth colour byte carries the index in this type, so the colour is made opaque
        // instead of taking that byte as alpha.
        Material.SolidColor = FColor(Cell.Color.R, Cell.Color.G, Cell.Color.B, 255);
        Material.Index = Cell.Color.A;
        break;
    case ZV::EModelGridCellMaterialType::PerFaceColors:
        WarnMessage("GetGridCellV1", "FaceColors Material Type is not yet supported");
        break;
    default:
        break;
    }
}
} // namespace

UZVModelGrid* UZVScriptLibrary_ModelGridQueries::GetGridCellDimensions(UZVModelGrid* TargetGridInOut, FVector& CellDimensions)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellDimensions");
        return nullptr;
    }
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) { CellDimensions = ToFVector(Cells.CellDimensions); });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridQueries::GetGridCellBounds(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                                  FBox& LocalBounds)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellBounds");
        return nullptr;
    }
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) {
        const FBox Box = CellBox(Cells, CellIndex);
        // A negative or NaN cell dimension fails this test, and the caller then gets the engine's
        // empty box.
        const bool bValid = Box.Min.X <= Box.Max.X && Box.Min.Y <= Box.Max.Y && Box.Min.Z <= Box.Max.Z;
        LocalBounds = bValid ? Box : FBox(ForceInit);
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridQueries::GetGridCellIndexAtPoint(UZVModelGrid* TargetGridInOut, FVector LocalPosition,
                                                                        FIntVector& CellIndex, EZVInGridOutcome& IsInGrid)
{
    IsInGrid = EZVInGridOutcome::NotInGrid;
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellIndexAtPoint");
        return nullptr;
    }
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) {
        const ZV::Vector3d& D = Cells.CellDimensions;
        // CellIndex is written even when the point lies outside the grid, so IsInGrid has to be
        // checked before using it. With dimensions of 50, the point (120, -10, 0) gives cell (2,
        // -1, 0).
        CellIndex = FIntVector(CellCoordinate(LocalPosition.X, D.x), CellCoordinate(LocalPosition.Y, D.y),
                               CellCoordinate(LocalPosition.Z, D.z));
        if (Cells.IsValidKey(ToKey(CellIndex)))
            IsInGrid = EZVInGridOutcome::InGrid;
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridQueries::GetGridCellType(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                                EZVGridCellState& State, EModelGridBPCellType& Type)
{
    State = EZVGridCellState::NotInGrid;
    Type = EModelGridBPCellType::Empty;
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellType");
        return nullptr;
    }
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) {
        bool bInside = false;
        const ZV::EModelGridCellType GridType = Cells.GetCellType(ToKey(CellIndex), bInside);
        // This return leaves only the lambda. State and Type keep the values set at the top, and
        // NotInGrid tells an outside cell from an empty one inside.
        if (!bInside)
            return;
        State = GridType == ZV::EModelGridCellType::Empty ? EZVGridCellState::Empty : EZVGridCellState::NonEmpty;
        Type = ToScriptCellType(GridType);
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridQueries::GetGridCellShapeV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                                   EModelGridBPCellType& CellType,
                                                                   FModelGridCellTransformV1& Transform,
                                                                   FModelGridBPCellMaterialV1& CellMaterial,
                                                                   EZVInGridOutcome& IsInGrid)
{
    // These two outputs are reset before any exit. Transform and CellMaterial are not: an outside
    // cell leaves both alone, and an inside cell that is not a shaped type leaves Transform alone.
    CellType = EModelGridBPCellType::Empty;
    IsInGrid = EZVInGridOutcome::NotInGrid;
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellShapeV1");
        return nullptr;
    }
    bool bInside = false;
    ZV::ModelGridCell Cell;
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) { Cell = Cells.GetCellInfo(ToKey(CellIndex), bInside); });
    if (!bInside)
        return TargetGridInOut;
    IsInGrid = EZVInGridOutcome::InGrid;
    CellType = ToScriptCellType(Cell.CellType);
    if (ZV::IsShapedCellType(Cell.CellType))
        Transform = UnpackCellTransform(Cell.CellData);
    // The material warning is written after the lock is released.
    ReadCellMaterial(Cell, CellMaterial);
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridQueries::GetGridOccupiedCellRange(UZVModelGrid* TargetGridInOut, int32 PadExtents,
                                                                         FZVIntBox3& CellIndexRange, FBox& LocalBounds)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridOccupiedCellRange");
        return nullptr;
    }
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) {
        const ZV::AxisBox3i Occupied = Cells.ComputeOccupiedKeyBounds(PadExtents);
        CellIndexRange.Min = FIntVector(Occupied.Min.x, Occupied.Min.y, Occupied.Min.z);
        CellIndexRange.Max = FIntVector(Occupied.Max.x, Occupied.Max.y, Occupied.Max.z);
        // The range includes both end cells, so the bounds run from the low corner of the first to
        // the high corner of the last. Cells 0 to 2 with dimension 50 give 0 to 150.
        LocalBounds.Min = CellBox(Cells, CellIndexRange.Min).Min;
        LocalBounds.Max = CellBox(Cells, CellIndexRange.Max).Max;
    });
    return TargetGridInOut;
}
