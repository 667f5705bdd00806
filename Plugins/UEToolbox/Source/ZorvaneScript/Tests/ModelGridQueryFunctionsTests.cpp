// Script grid reads: cell lookup by point, types and shapes with their presets, neighbourhoods,
// and the range iterator, whose callbacks may edit the grid.

#include "ModelGridEditFunctions.h"
#include "ModelGridIteratorFunctions.h"
#include "ModelGridNeighbourFunctions.h"
#include "ModelGridQueryFunctions.h"
#include "ScriptLibraryFixture.h"

#include "UObject/Reflection.h"

#include <vector>

/** A script object whose function the iterator calls. */
class UCellVisitor : public UObject
{
    OBJECT_BODY(UCellVisitor, UObject)

public:
    // Records the index first, then may edit the grid through the script library, so the edit
    // happens while the iterator is still in its loop.
    void Visit(UZVModelGrid* Grid, FIntVector Index)
    {
        Visited.push_back(Index);
        if (bFillVisited)
            UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, Index, FColor(1, 2, 3, 255));
    }
    std::vector<FIntVector> Visited;
    // Off by default, so a visitor just records unless a test asks for edits.
    bool bFillVisited = false;
};

// Registers Visit under its name, which is what lets BindUFunction find it from the string
// "Visit".
BEGIN_OBJECT_CLASS(UCellVisitor, "ZorvaneScriptTests")
    OBJECT_FUNCTION(Visit)
END_OBJECT_CLASS()

namespace
{
using Queries = UZVScriptLibrary_ModelGridQueries;
using Neighbours = UZVScriptLibrary_ModelGridNeighbours;

class ModelGridQueries : public FScriptLibraryTest
{
};

TEST_F(ModelGridQueries, PointsFindTheirCellsAndLowerFacesBelongToTheCell)
{
    struct FCase
    {
        FVector Position;
        FIntVector Index;
        EZVInGridOutcome InGrid;
    };
    // With 100-unit cells the index is the floor of position / 100: -0.5 gives -1, where
    // truncation would give 0, and exactly 100 gives 1. 12800 gives 128, one past the last key,
    // 127. 1e300 fits no 32-bit index and is reported as the smallest int32.
    const FCase Cases[] = {
        {FVector(-0.5, 150, 99.999), {-1, 1, 0}, EZVInGridOutcome::InGrid},
        {FVector(100, 0, 0), {1, 0, 0}, EZVInGridOutcome::InGrid},
        {FVector(12800, 0, 0), {128, 0, 0}, EZVInGridOutcome::NotInGrid},
        {FVector(1e300, 0, 0), {std::numeric_limits<int32>::min(), 0, 0}, EZVInGridOutcome::NotInGrid},
    };
    for (const FCase& Case : Cases)
    {
        FIntVector Index;
        // Starts at InGrid so that the outside cases pass only if the call really writes
        // NotInGrid.
        EZVInGridOutcome InGrid = EZVInGridOutcome::InGrid;
        Queries::GetGridCellIndexAtPoint(Grid, Case.Position, Index, InGrid);
        EXPECT_EQ(Index, Case.Index) << Case.Position.X;
        EXPECT_EQ(InGrid, Case.InGrid) << Case.Position.X;
    }
}

TEST_F(ModelGridQueries, TypesAndShapesReportPresetsOutsideAndLeaveUnreadFieldsAlone)
{
    EZVGridCellState State;
    EModelGridBPCellType Type;
    Queries::GetGridCellType(Grid, {3, 3, 3}, State, Type);
    EXPECT_EQ(State, EZVGridCellState::Empty);
    Queries::GetGridCellType(Grid, {500, 0, 0}, State, Type);
    EXPECT_EQ(State, EZVGridCellState::NotInGrid);
    EXPECT_EQ(Type, EModelGridBPCellType::Empty);
    EXPECT_EQ(Queries::GetGridCellType(nullptr, {0, 0, 0}, State, Type), nullptr);
    EXPECT_EQ(State, EZVGridCellState::NotInGrid) << "presets are written even without a grid";

    // A parametric type reads as Unknown.
    Grid->EditGrid([](ZV::ModelGrid& Cells) {
        // Written directly to the grid, since the script cell types have no value for this one.
        Cells.SetCell(ZV::Vector3i(1, 0, 0), ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::ParametricEdgeChamfer));
    });
    Queries::GetGridCellType(Grid, {1, 0, 0}, State, Type);
    EXPECT_EQ(Type, EModelGridBPCellType::Unknown);
    EXPECT_EQ(State, EZVGridCellState::NonEmpty);

    // A filled cell: the caller's transform is untouched, the colour comes with its alpha.
    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {2, 0, 0}, FColor(9, 8, 7, 6));
    FModelGridCellTransformV1 Transform;
    // Values unlike the default of 15, so an unwanted write to the transform would show.
    Transform.Dimensions = FIntVector(1, 2, 3);
    FModelGridBPCellMaterialV1 Material;
    EZVInGridOutcome InGrid;
    Queries::GetGridCellShapeV1(Grid, {2, 0, 0}, Type, Transform, Material, InGrid);
    EXPECT_EQ(Transform.Dimensions, FIntVector(1, 2, 3));
    EXPECT_EQ(Material.SolidColor, FColor(9, 8, 7, 6));

    // Per-face colours are not read, with a warning.
    Grid->EditGrid([](ZV::ModelGrid& Cells) {
        ZV::ModelGridCell FaceColored = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
        FaceColored.MaterialType = ZV::EModelGridCellMaterialType::PerFaceColors;
        Cells.SetCell(ZV::Vector3i(3, 0, 0), FaceColored);
    });
    // A marker colour: it must survive the next call, because a per-face material leaves
    // SolidColor unwritten.
    Material.SolidColor = FColor(1, 1, 1, 1);
    Queries::GetGridCellShapeV1(Grid, {3, 0, 0}, Type, Transform, Material, InGrid);
    EXPECT_EQ(Material.SolidColor, FColor(1, 1, 1, 1));
    // The tag in the log reads GetGridCellV1, not the name of the function called, and the match
    // depends on that text.
    EXPECT_EQ(Log.Count("[ZVScript:GetGridCellV1] FaceColors Material Type is not yet supported"), 1);
}

TEST_F(ModelGridQueries, OccupiedRangeCoversTheFilledCellsWithPadding)
{
    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {-2, 0, 1}, FColor(1, 1, 1, 255));
    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {3, 4, 1}, FColor(1, 1, 1, 255));
    FZVIntBox3 Range;
    FBox Bounds;
    // The filled cells span (-2, 0, 1) to (3, 4, 1), and a padding of 1 widens that by one cell on
    // both sides. Max is inclusive, so the world bounds end at the far face of the last cell: X
    // reaches (4 + 1) × 100 = 500.
    Queries::GetGridOccupiedCellRange(Grid, 1, Range, Bounds);
    EXPECT_EQ(Range.Min, FIntVector(-3, -1, 0));
    EXPECT_EQ(Range.Max, FIntVector(4, 5, 2));
    EXPECT_EQ(Bounds.Min, FVector(-300, -100, 0));
    EXPECT_EQ(Bounds.Max, FVector(500, 600, 300));
}

TEST_F(ModelGridQueries, NeighbourOffsetsAndCounts)
{
    // In PlaneXZ, U is X and V is Z, so minus U with plus V is (-1, 0, 1) and Y stays 0.
    EXPECT_EQ(Neighbours::GetPlaneNbrOffset(EMGPlaneAxes::PlaneXZ, EMGPlaneDirections::MinusUPlusV), FIntVector(-1, 0, 1));
    EXPECT_EQ(Neighbours::GetPlaneNbrOffset(EMGPlaneAxes::PlaneYZ, EMGPlaneDirections::PlusU), FIntVector(0, 1, 0));
    EXPECT_EQ(Neighbours::GetFaceNbrCellIndex({1, 1, 1}, EModelGridBPAxisDirection::MinusZ), FIntVector(1, 1, 0));

    FMGCellPlaneNbrsV1 Empty;
    // A default record holds Empty in its eight neighbours, so it can be counted without a grid;
    // with the last argument true the same record gives 0.
    EXPECT_EQ(Neighbours::CountPlaneNbrsOfType(Empty, EModelGridBPCellType::Empty, false), 8);
    EXPECT_EQ(Neighbours::CountPlaneNbrsOfType(Empty, EModelGridBPCellType::Empty, true), 0);

    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {1, 0, 0}, FColor(1, 1, 1, 255));
    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {-1, 1, 0}, FColor(1, 1, 1, 255));
    FMGCellPlaneNbrsV1 Plane;
    // Seen from the origin in PlaneXY, the cell at (1, 0, 0) is PlusU and the one at (-1, 1, 0) is
    // MinusUPlusV; the other six stay empty, hence the count of 2.
    Neighbours::GetGridCellPlaneNbrsV1(Grid, {0, 0, 0}, EMGPlaneAxes::PlaneXY, Plane);
    EXPECT_EQ(Plane.PlusU, EModelGridBPCellType::Filled);
    EXPECT_EQ(Plane.MinusUPlusV, EModelGridBPCellType::Filled);
    EXPECT_EQ(Neighbours::CountPlaneNbrsOfType(Plane, EModelGridBPCellType::Filled, false), 2);

    FMGCellFaceNbrsV1 Faces;
    Neighbours::GetGridCellFaceNbrsV1(Grid, {0, 0, 0}, Faces);
    EXPECT_EQ(Faces.PlusX, EModelGridBPCellType::Filled);
    EXPECT_EQ(Faces.MinusX, EModelGridBPCellType::Empty);
    EXPECT_EQ(Neighbours::GetGridCellFaceNbrsV1(nullptr, {0, 0, 0}, Faces), nullptr);
    // The warning names the function without its V1 suffix.
    EXPECT_EQ(Log.Count("[ZVScript:GetGridCellFaceNbrs] Target Grid is null"), 1);
}

TEST_F(ModelGridQueries, TheIteratorVisitsTheClippedRangeInOrderAndCallbacksMayEdit)
{
    UCellVisitor* Visitor = NewObject<UCellVisitor>();
    FProcessGridCellDelegate Callback;
    Callback.BindUFunction(Visitor, "Visit");
    // Stops here if the binding failed, since an unbound callback would make the visit checks
    // below fail for a misleading reason.
    ASSERT_TRUE(Callback.IsBound());

    FZVIntBox3 Range;
    Range.Min = FIntVector(126, 0, 0);
    // X runs to 200 but the grid ends at 127, so 126 and 127 remain for Y 0 and 1: four cells, X
    // changing fastest.
    Range.Max = FIntVector(200, 1, 0);
    Visitor->bFillVisited = true;
    UZVScriptLibrary_ModelGridIterators::ForEachCellInRangeV1(Grid, Range, Callback);
    const std::vector<FIntVector> Expected = {{126, 0, 0}, {127, 0, 0}, {126, 1, 0}, {127, 1, 0}};
    EXPECT_EQ(Visitor->Visited, Expected);
    EXPECT_EQ(CountOccupied(), 4);
    // The count would be lower if the iterator held an edit bracket open around its loop, as the
    // fills would then be gathered.
    EXPECT_EQ(Notifications, 4) << "one notification per callback edit";

    Visitor->Visited.clear();
    // This range lies wholly outside the grid: clipping leaves nothing to visit, yet the call
    // still returns the grid.
    Range.Min = FIntVector(300, 0, 0);
    Range.Max = FIntVector(400, 0, 0);
    EXPECT_EQ(UZVScriptLibrary_ModelGridIterators::ForEachCellInRangeV1(Grid, Range, Callback), Grid.Get());
    EXPECT_TRUE(Visitor->Visited.empty());
}
} // namespace
