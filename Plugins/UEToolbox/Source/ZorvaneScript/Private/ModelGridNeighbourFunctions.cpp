// The grid neighbourhood functions; see ModelGridNeighbourFunctions.h.

#include "ModelGridNeighbourFunctions.h"

#include "GridActor/ZVModelGrid.h"
#include "UObject/Reflection.h"
#include "ZVScriptCellEncoding.h"
#include "ZVScriptSupport.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <array>

// Works out which cells touch a given cell and reads their types from a grid. A direction becomes
// an integer offset, the offset is added to the cell index, and the grid is asked for the type
// found there. The index functions need no grid; the two readers build on them and fill a
// neighbour struct inside one ProcessGrid call. CountPlaneNbrsOfType works on such a struct alone,
// so the plane reader has to fill it first.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_ModelGridNeighbours, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(GetFaceNbrOffset)
    OBJECT_STATIC_FUNCTION(GetFaceNbrCellIndex)
    OBJECT_STATIC_FUNCTION(GetPlaneNbrOffset)
    OBJECT_STATIC_FUNCTION(GetPlaneNbrCellIndex)
    OBJECT_STATIC_FUNCTION(CountPlaneNbrsOfType)
    OBJECT_STATIC_FUNCTION(GetGridCellFaceNbrsV1)
    OBJECT_STATIC_FUNCTION(GetGridCellPlaneNbrsV1)
END_OBJECT_CLASS()

using namespace ZVScript;

namespace
{
FIntVector Add(const FIntVector& A, const FIntVector& B)
{
    return FIntVector(A.X + B.X, A.Y + B.Y, A.Z + B.Z);
}

/** (dU, dV) of an in-plane direction, by its name. */
FIntVector PlaneStep(EMGPlaneDirections Direction)
{
    // X holds the U step and Y the V step; GetPlaneNbrOffset later maps the pair onto real axes.
    switch (Direction)
    {
    case EMGPlaneDirections::MinusU: return FIntVector(-1, 0, 0);
    case EMGPlaneDirections::PlusU: return FIntVector(1, 0, 0);
    case EMGPlaneDirections::MinusV: return FIntVector(0, -1, 0);
    case EMGPlaneDirections::PlusV: return FIntVector(0, 1, 0);
    case EMGPlaneDirections::MinusUMinusV: return FIntVector(-1, -1, 0);
    case EMGPlaneDirections::PlusUMinusV: return FIntVector(1, -1, 0);
    case EMGPlaneDirections::PlusUPlusV: return FIntVector(1, 1, 0);
    case EMGPlaneDirections::MinusUPlusV: return FIntVector(-1, 1, 0);
    }
    return FIntVector(0, 0, 0);
}

EModelGridBPCellType TypeAt(const ZV::ModelGrid& Cells, const FIntVector& Index)
{
    // GetCellType reports here whether the index is inside the grid, but the flag is dropped, so
    // callers see an outside neighbour only through the type returned for it.
    bool bInside = false;
    return ToScriptCellType(Cells.GetCellType(ToKey(Index), bInside));
}

/** The plane-neighbour fields in declaration order, with their directions. */
template <typename Neighbours>
auto PlaneFields(Neighbours& N)
{
    // Value points into N, and to const when N is const, so one table serves both the reader that
    // writes the fields and the counter that only reads them. The entries are valid only while N
    // lives.
    struct FField
    {
        EMGPlaneDirections Direction;
        decltype(&N.MinusU) Value;
    };
    return std::array<FField, 8>{{{EMGPlaneDirections::MinusU, &N.MinusU},
                                  {EMGPlaneDirections::PlusU, &N.PlusU},
                                  {EMGPlaneDirections::MinusV, &N.MinusV},
                                  {EMGPlaneDirections::PlusV, &N.PlusV},
                                  {EMGPlaneDirections::MinusUMinusV, &N.MinusUMinusV},
                                  {EMGPlaneDirections::PlusUMinusV, &N.PlusUMinusV},
                                  {EMGPlaneDirections::PlusUPlusV, &N.PlusUPlusV},
                                  {EMGPlaneDirections::MinusUPlusV, &N.MinusUPlusV}}};
}
} // namespace

FIntVector UZVScriptLibrary_ModelGridNeighbours::GetFaceNbrOffset(EModelGridBPAxisDirection AxisDirection)
{
    switch (AxisDirection)
    {
    case EModelGridBPAxisDirection::PlusZ: return FIntVector(0, 0, 1);
    case EModelGridBPAxisDirection::PlusY: return FIntVector(0, 1, 0);
    case EModelGridBPAxisDirection::PlusX: return FIntVector(1, 0, 0);
    case EModelGridBPAxisDirection::MinusX: return FIntVector(-1, 0, 0);
    case EModelGridBPAxisDirection::MinusY: return FIntVector(0, -1, 0);
    case EModelGridBPAxisDirection::MinusZ: return FIntVector(0, 0, -1);
    }
    // Reached by a value that none of the cases names; the zero offset makes GetFaceNbrCellIndex
    // return the cell itself.
    return FIntVector(0, 0, 0);
}

FIntVector UZVScriptLibrary_ModelGridNeighbours::GetFaceNbrCellIndex(FIntVector CellIndex, EModelGridBPAxisDirection AxisDirection)
{
    return Add(CellIndex, GetFaceNbrOffset(AxisDirection));
}

FIntVector UZVScriptLibrary_ModelGridNeighbours::GetPlaneNbrOffset(EMGPlaneAxes PlaneAxes, EMGPlaneDirections PlaneDirection)
{
    // U and V are the plane's two axes in X, Y, Z order. For PlusUMinusV the step is (1, -1, 0),
    // which becomes (0, 1, -1) in PlaneYZ, (1, 0, -1) in PlaneXZ and stays (1, -1, 0) in the
    // default case.
    const FIntVector Step = PlaneStep(PlaneDirection);
    switch (PlaneAxes)
    {
    case EMGPlaneAxes::PlaneYZ: return FIntVector(0, Step.X, Step.Y);
    case EMGPlaneAxes::PlaneXZ: return FIntVector(Step.X, 0, Step.Y);
    default: return FIntVector(Step.X, Step.Y, 0);
    }
}

FIntVector UZVScriptLibrary_ModelGridNeighbours::GetPlaneNbrCellIndex(FIntVector CellIndex, EMGPlaneAxes PlaneAxes,
                                                                      EMGPlaneDirections PlaneDirection)
{
    return Add(CellIndex, GetPlaneNbrOffset(PlaneAxes, PlaneDirection));
}

int32 UZVScriptLibrary_ModelGridNeighbours::CountPlaneNbrsOfType(const FMGCellPlaneNbrsV1& Neighbours,
                                                                 EModelGridBPCellType CellType, bool bInvert)
{
    int32 Count = 0;
    for (const auto& Field : PlaneFields(Neighbours))
    {
        // The inequality acts as an exclusive or, so bInvert counts the fields that differ from
        // CellType. With three of the eight matching, the count is 3, or 5 when inverted.
        if ((*Field.Value == CellType) != bInvert)
            ++Count;
    }
    return Count;
}

UZVModelGrid* UZVScriptLibrary_ModelGridNeighbours::GetGridCellFaceNbrsV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                                         FMGCellFaceNbrsV1& Neighbours)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellFaceNbrs");
        return nullptr;
    }
    // The six reads share one ProcessGrid call, so they work on the same grid reference. With a
    // null grid Neighbours keeps the caller's values.
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) {
        auto Neighbour = [&](EModelGridBPAxisDirection Direction) { return TypeAt(Cells, GetFaceNbrCellIndex(CellIndex, Direction)); };
        Neighbours.PlusX = Neighbour(EModelGridBPAxisDirection::PlusX);
        Neighbours.MinusX = Neighbour(EModelGridBPAxisDirection::MinusX);
        Neighbours.PlusY = Neighbour(EModelGridBPAxisDirection::PlusY);
        Neighbours.MinusY = Neighbour(EModelGridBPAxisDirection::MinusY);
        Neighbours.PlusZ = Neighbour(EModelGridBPAxisDirection::PlusZ);
        Neighbours.MinusZ = Neighbour(EModelGridBPAxisDirection::MinusZ);
    });
    return TargetGridInOut;
}

UZVModelGrid* UZVScriptLibrary_ModelGridNeighbours::GetGridCellPlaneNbrsV1(UZVModelGrid* TargetGridInOut, FIntVector CellIndex,
                                                                          EMGPlaneAxes PlaneAxes, FMGCellPlaneNbrsV1& Neighbours)
{
    if (!TargetGridInOut)
    {
        WarnTargetGridNull("GetGridCellPlaneNbrsV1");
        return nullptr;
    }
    // The struct records which cell and plane its types belong to, since the fields themselves are
    // named only by U and V.
    Neighbours.CellIndex = CellIndex;
    Neighbours.PlaneAxes = PlaneAxes;
    TargetGridInOut->ProcessGrid([&](const ZV::ModelGrid& Cells) {
        for (const auto& Field : PlaneFields(Neighbours))
            *Field.Value = TypeAt(Cells, GetPlaneNbrCellIndex(CellIndex, PlaneAxes, Field.Direction));
    });
    return TargetGridInOut;
}
