// Script grid edits: what each writes, the one notification per call, the cell packing, and
// ranges that reach the ends of the 32-bit index range.

#include "ModelGridEditFunctions.h"
#include "ModelGridQueryFunctions.h"
#include "ScriptLibraryFixture.h"

#include <limits>

namespace
{
using Edits = UZVScriptLibrary_ModelGridEdits;
constexpr int32 IntMin = std::numeric_limits<int32>::min();
constexpr int32 IntMax = std::numeric_limits<int32>::max();

// Both corners belong to the box, and nothing here reorders them, so a Max below Min passes
// through as an empty range; the notification test relies on that.
FZVIntBox3 Box(FIntVector Min, FIntVector Max)
{
    FZVIntBox3 Out;
    Out.Min = Min;
    Out.Max = Max;
    return Out;
}

// The alpha of 200 differs from the usual 255, so an edit that dropped or overwrote the alpha
// would fail the colour comparisons below.
const FColor Red(255, 0, 0, 200);

// GoogleTest builds a new fixture object per test, so a test starts with a fresh 100-unit grid and
// a notification count of zero.
class ModelGridEdits : public FScriptLibraryTest
{
};

TEST_F(ModelGridEdits, ANullGridWarnsOnceWithTheFunctionsScriptName)
{
    const FZVIntBox3 Range = Box({0, 0, 0}, {1, 1, 1});
    struct FCase
    {
        const char* Name;
        std::function<UZVModelGrid*()> Call;
    };
    // Names are matched as the start of the warning's tag, so a versioned suffix may follow them.
    // The entry ending in "]" closes the tag on purpose: the range fill must report itself without
    // the V1 of its C++ name.
    const FCase Cases[] = {
        {"EraseGridCell", [] { return Edits::EraseGridCell(nullptr, {0, 0, 0}); }},
        {"EraseGridCellsInRange", [&] { return Edits::EraseGridCellsInRange(nullptr, Range); }},
        {"FillGridCell", [] { return Edits::FillGridCell(nullptr, {0, 0, 0}, Red); }},
        {"FillGridCellsInRange]", [&] { return Edits::FillGridCellsInRangeV1(nullptr, Range, Red, false); }},
        {"SetGridCellShapeV1", [] { return Edits::SetGridCellShapeV1(nullptr, {0, 0, 0}, EModelGridBPCellType::Ramp, {}, Red); }},
        {"CopyGridCellsInRangeV1", [&] { return Edits::CopyGridCellsInRangeV1(nullptr, Range, {0, 0, 0}, false); }},
        {"TranslateGridCellsInRangeV1", [&] { return Edits::TranslateGridCellsInRangeV1(nullptr, Range, {1, 0, 0}); }},
        {"RemoveAllCellsFromGrid", [] { return Edits::RemoveAllCellsFromGrid(nullptr); }},
        {"SetGridCellDimensions", [] { return Edits::SetGridCellDimensions(nullptr, FVector(1, 1, 1)); }},
        {"SetDeferUpdatesUntilNextTick", [] { return Edits::SetDeferUpdatesUntilNextTick(nullptr); }},
    };
    for (const FCase& Case : Cases)
    {
        // Warnings from the previous case would otherwise be counted in the size check below.
        Log.Warnings.clear();
        EXPECT_EQ(Case.Call(), nullptr) << Case.Name;
        // This has to stop the test on failure, because the next check prints Warnings[0], which
        // does not exist when nothing was logged.
        ASSERT_EQ(Log.Warnings.size(), 1u) << Case.Name;
        EXPECT_EQ(Log.Count((FString("[ZVScript:") + Case.Name).c_str()), 1) << Log.Warnings[0];
        EXPECT_EQ(Log.Count("Target Grid is null"), 1);
    }
}

TEST_F(ModelGridEdits, EachCallNotifiesOnceEvenWhenNothingChanges)
{
    EXPECT_EQ(Edits::FillGridCell(Grid, {1, 2, 3}, Red), Grid.Get());
    EXPECT_EQ(Notifications, 1);
    // X runs from 2 down to 1, so the box holds no cell; the call still counts as an edit and
    // notifies.
    Edits::FillGridCellsInRangeV1(Grid, Box({2, 0, 0}, {1, 5, 5}), Red, false);  // empty in X
    EXPECT_EQ(Notifications, 2);
    EXPECT_EQ(CountOccupied(), 1);

    // A zero translation is no edit at all.
    Edits::CopyGridCellsInRangeV1(Grid, Box({0, 0, 0}, {3, 3, 3}), {0, 0, 0}, false);
    Edits::TranslateGridCellsInRangeV1(Grid, Box({0, 0, 0}, {3, 3, 3}), {0, 0, 0});
    EXPECT_EQ(Notifications, 2);

    // Inside a bracket the notification waits for its close.
    Grid->BeginGridEdits();
    Edits::EraseGridCell(Grid, {1, 2, 3});
    EXPECT_EQ(Notifications, 2);
    // The erase at depth one was held back, so closing the bracket brings the count from 2 to 3,
    // one step for the whole bracket.
    Grid->EndGridEdits(false);
    EXPECT_EQ(Notifications, 3);
}

TEST_F(ModelGridEdits, DeferredUpdatesGatherAFramesEditsIntoOneNotificationAtTheNextTick)
{
    // Must come before the edits it is to gather. The three that follow leave the count at 0 until
    // Tick() releases a single notification.
    Edits::SetDeferUpdatesUntilNextTick(Grid);
    Edits::FillGridCell(Grid, {0, 0, 0}, Red);
    Edits::FillGridCell(Grid, {1, 0, 0}, Red);
    Edits::EraseGridCell(Grid, {0, 0, 0});
    EXPECT_EQ(Notifications, 0);
    Tick();
    EXPECT_EQ(Notifications, 1);
    // Deferral must not leave an edit bracket open after the tick, or later edits would stay
    // silent.
    EXPECT_EQ(Grid->GetGridEditDepth(), 0);
}

TEST_F(ModelGridEdits, FillsReplaceOrRespectWhatIsThere)
{
    FModelGridCellTransformV1 Shape;
    Edits::SetGridCellShapeV1(Grid, {0, 0, 0}, EModelGridBPCellType::Ramp, Shape, Red);
    // Cell 0 already holds the ramp and keeps it; cells 1 and 2 are empty and turn blue.
    Edits::FillGridCellsInRangeV1(Grid, Box({0, 0, 0}, {2, 0, 0}), FColor(0, 0, 255, 255), /*bOnlyFillEmpty=*/true);
    EXPECT_EQ(Type(0, 0, 0), ZV::EModelGridCellType::Ramp);
    EXPECT_EQ(Cell(1, 0, 0).Color, (ZV::ModelGridColor{0, 0, 255, 255}));

    // A plain fill has no such restraint: it replaces the ramp, including its data word, which
    // becomes all ones.
    Edits::FillGridCell(Grid, {0, 0, 0}, Red);
    const ZV::ModelGridCell Filled = Cell(0, 0, 0);
    EXPECT_EQ(Filled.CellType, ZV::EModelGridCellType::Filled);
    EXPECT_EQ(Filled.CellData, 0xFFFFFFFFu);
    EXPECT_EQ(Filled.Color, (ZV::ModelGridColor{255, 0, 0, 200}));

    Edits::SetGridCellShapeV1(Grid, {5, 5, 5}, EModelGridBPCellType::Empty, Shape, Red);
    EXPECT_EQ(Type(5, 5, 5), ZV::EModelGridCellType::Filled) << "an Empty shape writes a filled cell";
}

TEST_F(ModelGridEdits, ShapesPackWithTheirClamps)
{
    struct FCase
    {
        EModelGridBPDimensionType DimensionType;
        FIntVector Dimensions, Translation, PackedDimensions, PackedTranslation;
    };
    // Negative values clamp to 0 and dimensions to 15 in both units. The translation limit depends
    // on the unit: 40 becomes 23 in thirds but 31 in quarters, while 5 fits either way.
    const FCase Cases[] = {
        {EModelGridBPDimensionType::Thirds, {20, -3, 7}, {40, 5, -1}, {15, 0, 7}, {23, 5, 0}},
        {EModelGridBPDimensionType::Quarters, {20, -3, 7}, {40, 5, -1}, {15, 0, 7}, {31, 5, 0}},
    };
    for (const FCase& Case : Cases)
    {
        FModelGridCellTransformV1 Shape;
        Shape.DimensionType = Case.DimensionType;
        Shape.Dimensions = Case.Dimensions;
        Shape.Translation = Case.Translation;
        Edits::SetGridCellShapeV1(Grid, {0, 0, 0}, EModelGridBPCellType::Peak, Shape, Red);

        EModelGridBPCellType ReadType;
        FModelGridCellTransformV1 Read;
        FModelGridBPCellMaterialV1 Material;
        EZVInGridOutcome InGrid;
        UZVScriptLibrary_ModelGridQueries::GetGridCellShapeV1(Grid, {0, 0, 0}, ReadType, Read, Material, InGrid);
        EXPECT_EQ(ReadType, EModelGridBPCellType::Peak);
        EXPECT_EQ(Read.Dimensions, Case.PackedDimensions);
        EXPECT_EQ(Read.Translation, Case.PackedTranslation);
        EXPECT_EQ(Read.DimensionType, Case.DimensionType);
        // Bit 8 of the data word holds the unit, set for thirds and clear for quarters.
        EXPECT_EQ((Cell(0, 0, 0).CellData >> 8) & 1, Case.DimensionType == EModelGridBPDimensionType::Thirds ? 1u : 0u);
        EXPECT_EQ(Material.SolidColor, Red);
    }

    FModelGridCellTransformV1 Ramp;
    Ramp.Orientation = {EModelGridBPAxisDirection::MinusX, EModelGridBPAxisRotation::Ninety};
    Edits::SetGridCellShapeV1(Grid, {1, 0, 0}, EModelGridBPCellType::Ramp, Ramp, Red);
    // Pins the bit layout, not just the round trip. MinusX (3) shifted by 3 gives 24 and Ninety
    // (1) shifted by 6 gives 64, together 0x58; the three default dimensions of 15 fill bits 12 to
    // 23; quarters and a zero translation add nothing.
    EXPECT_EQ(Cell(1, 0, 0).CellData, 0xFFF058u);
}

TEST_F(ModelGridEdits, MovesAndCopiesReadEverySourceBeforeWriting)
{
    // Red equals the cell's X, so a moved cell can be traced back to its source.
    for (int32 X = 0; X < 3; ++X)
        Edits::FillGridCell(Grid, {X, 0, 0}, FColor(uint8(X), 0, 0, 255));
    // Source 0..2 and destination 1..3 overlap. Writing while reading in rising X would copy cell
    // 0 over cell 1 and then carry that colour on, so the red values 0, 1, 2 would not arrive at
    // 1, 2, 3.
    Edits::TranslateGridCellsInRangeV1(Grid, Box({0, 0, 0}, {2, 0, 0}), {1, 0, 0});
    EXPECT_EQ(Type(0, 0, 0), ZV::EModelGridCellType::Empty);
    for (int32 X = 1; X <= 3; ++X)
        EXPECT_EQ(Cell(X, 0, 0).Color.R, X - 1) << X;

    // Empty sources landing on filled cells erase them, unless only empty cells are filled.
    Edits::FillGridCell(Grid, {10, 0, 0}, Red);
    // Cell 0 was emptied by the move above and serves here as the empty source.
    Edits::CopyGridCellsInRangeV1(Grid, Box({0, 0, 0}, {0, 0, 0}), {10, 0, 0}, /*bOnlyFillEmpty=*/true);
    EXPECT_EQ(Type(10, 0, 0), ZV::EModelGridCellType::Filled);
    Edits::CopyGridCellsInRangeV1(Grid, Box({0, 0, 0}, {0, 0, 0}), {10, 0, 0}, /*bOnlyFillEmpty=*/false);
    EXPECT_EQ(Type(10, 0, 0), ZV::EModelGridCellType::Empty);
}

TEST_F(ModelGridEdits, RangesReachingTheEndsOfTheIndexRangeNeitherWrapNorRunForever)
{
    // Every index of X is named; only the grid's 256 keys along X can change.
    Edits::FillGridCellsInRangeV1(Grid, Box({IntMin, 0, 0}, {IntMax, 0, 0}), Red, false);
    EXPECT_EQ(CountOccupied(), 256);
    Edits::EraseGridCellsInRange(Grid, Box({IntMin, 0, 0}, {IntMax, 0, 0}));
    EXPECT_EQ(CountOccupied(), 0);

    // A translation that would overflow 32 bits lands outside the grid: the move only erases.
    Edits::FillGridCell(Grid, {5, 0, 0}, Red);
    // For the filled cell, 5 + IntMax does not fit in 32 bits. Sources near IntMin do land on the
    // grid, from -1 upward, but they lie outside it and bring nothing but empty cells.
    Edits::TranslateGridCellsInRangeV1(Grid, Box({IntMin, 0, 0}, {IntMax, 0, 0}), {IntMax, 0, 0});
    EXPECT_EQ(CountOccupied(), 0);

    // A copy from far outside the grid onto it writes empty cells over it.
    // (IntMin + IntMax is -1, so the destinations are -1..9.)
    Edits::FillGridCell(Grid, {3, 0, 0}, Red);
    // Sources outside the grid read as empty, and destination 3 lies within -1..9, so the red cell
    // is erased.
    Edits::CopyGridCellsInRangeV1(Grid, Box({IntMin, 0, 0}, {IntMin + 10, 0, 0}), {IntMax, 0, 0}, false);
    EXPECT_EQ(Type(3, 0, 0), ZV::EModelGridCellType::Empty);
}

TEST_F(ModelGridEdits, ClearingAndResizing)
{
    Edits::FillGridCell(Grid, {1, 1, 1}, Red);
    Edits::RemoveAllCellsFromGrid(Grid);
    EXPECT_EQ(CountOccupied(), 0);
    FVector Dimensions;
    UZVScriptLibrary_ModelGridQueries::GetGridCellDimensions(Grid, Dimensions);
    // Clearing removes the cells but keeps the cell size the fixture set.
    EXPECT_EQ(Dimensions, FVector(100, 100, 100));

    Edits::SetGridCellDimensions(Grid, FVector(0, -5, 1e30));
    UZVScriptLibrary_ModelGridQueries::GetGridCellDimensions(Grid, Dimensions);
    // Zero and negative sizes rise to the lower limit and 1e30 drops to the upper one. The limits
    // are floats, so the expected values are widened from float to match exactly.
    EXPECT_EQ(Dimensions, FVector(double(1e-6f), double(1e-6f), double(4.611685743549481e18f)));
    Edits::SetGridCellDimensions(Grid, FVector(100.1, 1, 1));
    UZVScriptLibrary_ModelGridQueries::GetGridCellDimensions(Grid, Dimensions);
    // Sizes pass through float: 100.1 comes back as about 100.0999985, and comparing with the
    // double 100.1 would fail.
    EXPECT_EQ(Dimensions.X, double(100.1f));
}
} // namespace
