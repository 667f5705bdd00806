// The mesh selection tool end to end on the headless application, on the made grid facing the
// camera: brush stamps, double-clicks, the lasso, the surface-distance expansion, its settings and
// keys, its undo steps and its panel.

#include "MeshSelectionFixture.h"
#include "PanelTestUtils.h"

#include "BaseGizmos/BrushStampIndicator.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshScene/SceneHistoryManager.h"
#include "PreviewMesh.h"
#include "Tools/Selection/QKMeshSelectionToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <set>

namespace
{
using UE::Geometry::FDynamicMesh3;

/** The vertex IDs of the grid's corner points (Row, Column). */
int32 GridVertex(int32 Row, int32 Column) { return Row * 11 + Column; }

// The expected result of a loose selection: one listed vertex is enough. The iterator runs through
// the triangle IDs in ascending order, so the result is already sorted and can be compared
// directly with Selected().
std::vector<int32> TrianglesTouching(const FDynamicMesh3& Mesh, const std::set<int32>& Vertices)
{
    std::vector<int32> Result;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const auto Tri = Mesh.GetTriangle(TriangleID);
        if (Vertices.count(Tri.A) || Vertices.count(Tri.B) || Vertices.count(Tri.C))
            Result.push_back(TriangleID);
    }
    return Result;
}

// Gives the tests below their suite name; each test gets a fresh grid, object and cleared settings
// cache from the inherited SetUp.
class FMeshSelectionToolTest : public FMeshSelectionFixture
{
};
} // namespace

TEST_F(FMeshSelectionToolTest, BrushStampsSelectExactlyTheExpectedTriangles)
{
    // At adaptive size 1 the set-up range [0.01 D, 0.6 D] of the 200-unit grid gives radius 30; the
    // point (11, 9) has only the four corners of cell (5, 5) within 30.
    const std::set<int32> CellCorners{GridVertex(5, 5), GridVertex(5, 6), GridVertex(6, 5), GridVertex(6, 6)};
    // The sphere cases leave little room: from (11, 9) the farthest corner of cell (5, 5) is 15.6
    // away and the nearest other grid points, (40, 0) and (20, -20), are 30.36 away. A small
    // change of the radius or of the point brings in more vertices.
    struct FCase
    {
        const char* Name;
        EQKMeshSelectionBrushMode Mode;
        float Size;
        bool bLoose;
        FVector2D Pixel;
        // At size 0 the side of the diagonal decides. Cell (5, 5) starts at (0, 0) and holds
        // triangles 110 and 111: (15, 5) lies below the diagonal and gives 110, (5, 15) lies above
        // it and gives 111.
        std::vector<int32> Expected;
    } Cases[] = {
        {"size 0 takes the triangle under the cursor", EQKMeshSelectionBrushMode::Sphere, 0.0f, false, PixelAt(15, 5), {110}},
        {"size 0 in unwrap mode too", EQKMeshSelectionBrushMode::Unwrap, 0.0f, false, PixelAt(5, 15), {111}},
        {"sphere, all three vertices inside", EQKMeshSelectionBrushMode::Sphere, 1.0f, false, PixelAt(11, 9), CellTriangles(5, 5)},
        {"sphere, loose: one vertex inside", EQKMeshSelectionBrushMode::Sphere, 1.0f, true, PixelAt(11, 9),
         TrianglesTouching(Grid, CellCorners)},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The cases share one object and a plain stroke adds to what is selected, so the result of
        // the previous case has to go first.
        Object->ClearElementSelection();
        UQKMeshSelectionTool* Tool = Begin(Case.Mode, Case.Size);
        ASSERT_NE(Tool, nullptr);
        // Written in every case, also when false, because a new run of the tool starts with the
        // settings of the previous run.
        Tool->Settings->bBrushLoose = Case.bLoose;
        if (Case.Size > 0)
            EXPECT_NEAR(Tool->GetBrushRadius(), 30.0, 1e-6);
        Click(Case.Pixel);
        EXPECT_EQ(Selected(Object), Sorted(Case.Expected));
        // Ends this run so that the next case begins a tool of its own with its own mode and size.
        Tools->GetToolManager()->DeactivateTool(EToolSide::Left, EToolShutdownType::Completed);
        Frame();
    }
}

// Follows the undo position through an adding, a removing and a Ctrl stroke, then through the end
// of the tool and two undos.
TEST_F(FMeshSelectionToolTest, AStrokeIsOneUndoStepAndShiftRemoves)
{
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Sphere, 0.0f);
    ASSERT_NE(Tool, nullptr);
    const int32 Before = Position();
    // All points lie in row 5, whose triangles start at 100, in columns 0, 2, 4 and 6. Each is 15
    // along and 5 up in its cell, so below the diagonal: 100, 104, 108 and 112. The columns
    // between stay unselected, since stamps fall on the reported points and not along the line
    // joining them.
    Stroke({PixelAt(-85, 5), PixelAt(-45, 5), PixelAt(-5, 5), PixelAt(35, 5)});
    const std::vector<int32> Painted = Selected(Object);
    EXPECT_EQ(Painted, Sorted({100, 104, 108, 112})) << "one triangle per drag step, below the diagonals";
    EXPECT_EQ(Position(), Before + 1);

    Click(FVector2D(700, 100)); // off the object: a lasso of one point, which changes nothing
    // Read again after the miss, so that the check on the Shift stroke counts that stroke alone.
    const int32 AfterMiss = Position();
    Hold("LeftShift");
    // These two points hit 104 and 108 again, the middle two of the painted triangles, which
    // leaves 100 and 112.
    Stroke({PixelAt(-45, 5), PixelAt(-5, 5)});
    LetGo("LeftShift");
    EXPECT_EQ(Selected(Object), Sorted({100, 112}));
    EXPECT_EQ(Position(), AfterMiss + 1);

    Hold("LeftControl");
    // The point is in column 1 of row 5, so it adds 2 × 51 = 102.
    Stroke({PixelAt(-65, 5)});
    LetGo("LeftControl");
    EXPECT_EQ(Selected(Object), Sorted({100, 102, 112})) << "Ctrl with the left button adds like a plain stroke";

    const int32 Steps = Position();
    // Even a Cancel shutdown keeps the finished strokes: each is already a step of its own in the
    // history, and the undos below still take them back one by one after the tool has gone.
    Tools->GetToolManager()->DeactivateTool(EToolSide::Left, EToolShutdownType::Cancel);
    Frame();
    EXPECT_EQ(Selected(Object), Sorted({100, 102, 112})) << "ending the tool undoes nothing";
    EXPECT_EQ(Position(), Steps);
    History()->Undo();
    EXPECT_EQ(Selected(Object), Sorted({100, 112}));
    History()->Undo();
    EXPECT_EQ(Selected(Object), Painted);
}

// The first pair of points runs along row 5 and the second along row 7, so the two strokes have no
// triangle in common and cannot be mistaken for each other. Selected() returns sorted IDs, so
// plain equality is enough to compare two states.
TEST_F(FMeshSelectionToolTest, AnUndoWhileAStrokeIsHeldTakesBackThatStrokeWhole)
{
    ASSERT_NE(Begin(EQKMeshSelectionBrushMode::Sphere, 0.0f), nullptr);
    ExpectUndoDuringAStrokeWaitsForItsRelease(
        PixelAt(-85, 5), PixelAt(35, 5), PixelAt(-85, 45), PixelAt(35, 45), [this] { return Selected(Object); },
        [](const auto& A, const auto& B) { return A == B; });
}

TEST_F(FMeshSelectionToolTest, UnwrapStaysOnTheNearSideAndStopsAtCreases)
{
    // The grid lies in the plane x = 0, inside the boxes added below, so it is removed first.
    // Object must not be used after this line.
    Scene->DeleteSceneObject(Object);
    // A plate 2 thick facing the camera, and a 100-unit cube: both with the camera 500 in front.
    struct FCase
    {
        const char* Name;
        FVector HalfExtents;
        EQKMeshSelectionBrushMode Mode;
        bool bFrontFacing;
        int32 AngleThreshold;
        FVector2D Pixel;
        // Whether the pick holds a triangle of some face other than the near one. On the plate the
        // back is 2 away, far within the radius. On the cube the front face is at 450 from the
        // camera, so the pixel for y = 48 meets it at 0.9 × 48 = 43.2, which is 6.8 from the edge.
        // The faces meet there at 90 degrees, above the limit of 30.
        bool bExpectOtherFaces;
    } Cases[] = {
        {"unwrap on a plate stays on the front", FVector(1, 50, 50), EQKMeshSelectionBrushMode::Unwrap, true, 0, PixelAt(3, 4), false},
        {"a sphere with back faces allowed reaches the back", FVector(1, 50, 50), EQKMeshSelectionBrushMode::Sphere, false, 0,
         PixelAt(3, 4), true},
        {"crease limit 30 stops at the cube's edge", FVector(50, 50, 50), EQKMeshSelectionBrushMode::Unwrap, false, 30,
         PixelAt(48, 3), false},
        {"no crease limit wraps around the edge", FVector(50, 50, 50), EQKMeshSelectionBrushMode::Unwrap, false, 0,
         PixelAt(48, 3), true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        UE::Geometry::FGridBoxMeshGenerator Box;
        Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), Case.HalfExtents);
        // Nine vertices along y and z make eight 12.5-unit cells on the near face, small enough
        // for the brush to enclose several triangles. The 17 along x divide the depth of the box
        // into 16.
        Box.EdgeVertices = UE::Geometry::FIndex3i(17, 9, 9);
        // Kept beside the scene object because the normals are looked up in it below, by the
        // triangle IDs that the object reports.
        const FDynamicMesh3 Mesh(&Box.Generate());
        UDynamicMeshSO* Target = AddMesh(Mesh);
        Scene->SetSelected(Target, false, true);
        UQKMeshSelectionTool* Tool = Begin(Case.Mode, 2.0f); // radius 37 on these 100-unit boxes
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->bFrontFacing = Case.bFrontFacing;
        Tool->Settings->AngleThreshold = Case.AngleThreshold;
        Click(Case.Pixel);
        const std::vector<int32> Picked = Selected(Target);
        // An empty pick would leave bOtherFace false and let the cases that expect no other face
        // pass without having selected anything.
        ASSERT_GT(Picked.size(), 2u);
        bool bOtherFace = false;
        for (int32 TriangleID : Picked)
            bOtherFace |= Mesh.GetTriNormal(TriangleID).X > -0.5; // not the face towards the camera
        EXPECT_EQ(bOtherFace, Case.bExpectOtherFaces);
        // The tool ends before its target is deleted, so it does not hold on to an object that has
        // gone.
        Tools->GetToolManager()->DeactivateTool(EToolSide::Left, EToolShutdownType::Completed);
        Frame();
        Scene->DeleteSceneObject(Target);
    }
}

// Covers the two outcomes of a second quick press, which depend on whether the triangle hit is
// next to the open boundary, and the return to a plain press on the third.
TEST_F(FMeshSelectionToolTest, DoubleClicksAddTheGroupOrTheBoundaryRing)
{
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Sphere, 0.0f);
    ASSERT_NE(Tool, nullptr);
    const int32 Before = Position();
    Click(PixelAt(15, 5));
    // Two pixels are 2.5 units here, so the second press is at y = 17.5, still on triangle 110,
    // and still counts as a double-click although the cursor has moved a little.
    Click(PixelAt(15, 5) + FVector2D(2, 0));
    EXPECT_EQ(Selected(Object).size(), 200u) << "away from the border the whole (group-less) part is added";
    // The first press adds triangle 110 and the second the other 199, so both change the selection
    // and each leaves a step.
    EXPECT_EQ(Position(), Before + 2) << "each press is its own stroke";

    Object->ClearElementSelection();
    Click(PixelAt(-95, -85)); // corner cell: next to the open boundary
    Click(PixelAt(-95, -85));
    // The ring is every triangle with at least one vertex on the border. The inner 8 × 8 cells
    // touch no border vertex, so 200 - 128 = 72 triangles are expected.
    std::set<int32> Boundary;
    for (int32 VertexID : Grid.VertexIndicesItr())
        if (Grid.IsBoundaryVertex(VertexID))
            Boundary.insert(VertexID);
    EXPECT_EQ(Selected(Object), TrianglesTouching(Grid, Boundary));

    Object->ClearElementSelection();
    Click(PixelAt(15, 5));
    Click(PixelAt(15, 5));
    // Cleared between the second and the third press, so that what remains is the work of the
    // third alone. Had it counted as another double-click, all 200 triangles would be back.
    Object->ClearElementSelection();
    Click(PixelAt(15, 5));
    EXPECT_EQ(Selected(Object), std::vector<int32>{110}) << "a third quick press is a plain press again";
}

// In lasso mode the modifiers differ from the brush: a plain stroke replaces, Ctrl removes and
// Shift adds. The steps build on each other, so their order matters.
TEST_F(FMeshSelectionToolTest, ALassoReplacesAddsOrRemovesWhatItEncloses)
{
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Lasso, 0.25f);
    ASSERT_NE(Tool, nullptr);
    // A closed square around the grid points -20..20: the four cells around the centre.
    const std::vector<FVector2D> Square{PixelAt(-30, 30), PixelAt(-15, 30), PixelAt(0, 30),   PixelAt(15, 30),  PixelAt(30, 30),
                                        PixelAt(30, 15),  PixelAt(30, 0),   PixelAt(30, -15), PixelAt(30, -30), PixelAt(15, -30),
                                        PixelAt(0, -30),  PixelAt(-15, -30), PixelAt(-30, -30), PixelAt(-30, -15), PixelAt(-30, 0),
                                        PixelAt(-30, 15), PixelAt(-30, 30)};
    std::vector<int32> Centre;
    for (auto [Row, Column] : {std::pair{4, 4}, {4, 5}, {5, 4}, {5, 5}})
        for (int32 TriangleID : CellTriangles(Row, Column))
            Centre.push_back(TriangleID);

    // Cell (0, 0) lies outside the square; its triangles must vanish for the stroke to count as a
    // replacement. The undo position is read after this set-up.
    Object->ModifyTriangleSelectionFromList({0, 1}, false);
    const int32 Before = Position();
    Stroke(Square);
    EXPECT_EQ(Selected(Object), Sorted(Centre)) << "replace";
    EXPECT_EQ(Position(), Before + 1);
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Lasso Selection Edit");

    Hold("LeftControl");
    std::vector<FVector2D> Small{PixelAt(-10, 30), PixelAt(10, 30), PixelAt(10, -10), PixelAt(-10, -10), PixelAt(-10, 30)};
    Stroke(Small);
    LetGo("LeftControl");
    // The small lasso encloses only the points (0, 0) and (0, 20): no triangle has all three vertices
    // there, so removing changes nothing and records nothing.
    EXPECT_EQ(Selected(Object), Sorted(Centre));
    EXPECT_EQ(Position(), Before + 1);

    Hold("LeftShift");
    // Loose is switched on just for this stroke. With it off, the small lasso would enclose no
    // whole triangle and again change nothing.
    Tool->Settings->bBrushLoose = true;
    Stroke(Small);
    LetGo("LeftShift");
    const std::vector<int32> Loose = TrianglesTouching(Grid, {GridVertex(5, 5), GridVertex(6, 5)});
    // The set drops the triangles found in both lists and yields them in ascending order. The
    // touched triangles outside the centre cells are 128, 130 and 131, so 8 + 3 = 11 are expected.
    std::set<int32> Union(Centre.begin(), Centre.end());
    Union.insert(Loose.begin(), Loose.end());
    EXPECT_EQ(Selected(Object), std::vector<int32>(Union.begin(), Union.end())) << "Shift adds; loose needs one vertex";
}

// The line at z = 11 crosses row 5, which spans 0 to 20. Its triangles have vertices on both
// sides, so with loose off row 5 is in neither result: below are rows 0 to 4, above are rows 6 to
// 9.
TEST_F(FMeshSelectionToolTest, AnOpenLassoStrokeSelectsOneSideGivenByItsDirection)
{
    struct FCase
    {
        const char* Name;
        FVector2D From;
        FVector2D To;
        int32 FirstRow;
        // One past the last row.
        int32 EndRow;
    } Cases[] = {
        {"left to right: everything below", PixelAt(-150, 11), PixelAt(150, 11), 0, 5},
        {"right to left: everything above", PixelAt(150, 11), PixelAt(-150, 11), 6, 10},
    };
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Sphere, 0.25f);
    ASSERT_NE(Tool, nullptr);
    for (const FCase& Case : Cases)
    {
        // No clearing between the cases: a lasso without modifier replaces, so the rows of the
        // first case must disappear in the second.
        SCOPED_TRACE(Case.Name);
        // Starts off the object, so even in Sphere mode the drag is a lasso.
        StepDrag("LeftMouseButton", Case.From, Case.To, 12);
        std::vector<int32> Expected;
        for (int32 Row = Case.FirstRow; Row < Case.EndRow; ++Row)
            for (int32 Column = 0; Column < Cells; ++Column)
                for (int32 TriangleID : CellTriangles(Row, Column))
                    Expected.push_back(TriangleID);
        EXPECT_EQ(Selected(Object), Sorted(Expected));
    }
}

// Each part starts from a known selection: the undos bring the single cell back after growing and
// after shrinking, and the last part clears it.
TEST_F(FMeshSelectionToolTest, CtrlRightDragGrowsAndShrinksBySurfaceDistanceAsOneStep)
{
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Unwrap, 0.25f);
    ASSERT_NE(Tool, nullptr);
    const std::vector<int32> Start = CellTriangles(5, 5);
    Object->ModifyTriangleSelectionFromList(Start, false);
    const int32 Before = Position();

    // Step = the middle of the range [2, 120] = 61; 400 pixels right reach 0.4 × 61 = 24.4 units, past
    // the grid points 20 away along the edges and short of the diagonal ones 28.3 away.
    Hold("LeftControl");
    // The eight moves of 50 pixels each belong to one drag and must end up as a single undo step.
    StepDrag("RightMouseButton", PixelAt(150, 150), PixelAt(150, 150) + FVector2D(400, 0), 8);
    LetGo("LeftControl");
    const std::vector<int32> Grown = Selected(Object);
    // The edge neighbours of the starting cell have their far corners exactly 20 away, so they are
    // taken whole. The binary search relies on the sorted order that Selected() gives.
    for (auto [Row, Column] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}})
        for (int32 TriangleID : CellTriangles(Row, Column))
            EXPECT_TRUE(std::binary_search(Grown.begin(), Grown.end(), TriangleID)) << TriangleID;
    // Both triangles of these cells contain the corner 28.3 away, so neither may be taken. Cells
    // (4, 6) and (6, 4) are left out of the check because they are mixed: one triangle has all its
    // vertices within 20, the other reaches 28.3.
    for (auto [Row, Column] : {std::pair{4, 4}, {6, 6}})
        for (int32 TriangleID : CellTriangles(Row, Column))
            EXPECT_FALSE(std::binary_search(Grown.begin(), Grown.end(), TriangleID)) << TriangleID;
    EXPECT_EQ(Position(), Before + 1);
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Expand Selection");
    History()->Undo();
    EXPECT_EQ(Selected(Object), Start);

    Hold("LeftControl");
    // All four vertices of the single cell lie on the edge of the selection, so shrinking by any
    // distance leaves nothing.
    StepDrag("RightMouseButton", PixelAt(150, 150), PixelAt(150, 150) + FVector2D(-100, 0), 4);
    LetGo("LeftControl");
    EXPECT_TRUE(Selected(Object).empty()) << "a one-cell selection has no vertex deeper inside";
    History()->Undo();

    Hold("LeftControl");
    StepDrag("RightMouseButton", PixelAt(150, 150), PixelAt(150, 150) + FVector2D(0, 0), 2);
    LetGo("LeftControl");
    EXPECT_EQ(Selected(Object), Start) << "back at the start: the starting selection";

    Object->ClearElementSelection();
    const int32 Empty = Position();
    Hold("LeftControl");
    StepDrag("RightMouseButton", PixelAt(150, 150), PixelAt(150, 150) + FVector2D(200, 0), 4);
    LetGo("LeftControl");
    EXPECT_TRUE(Selected(Object).empty()) << "without a selection the drag does not start";
    EXPECT_EQ(Position(), Empty);
}

// Starts close to the upper limit of 2, so that one step up has to be clamped; the same is done
// near 0 for the lower end.
TEST_F(FMeshSelectionToolTest, SizeKeysModeCycleDisplayAndReset)
{
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Sphere, 1.95f);
    ASSERT_NE(Tool, nullptr);
    // Both indicators are dereferenced below, so a missing one must stop the test here.
    ASSERT_TRUE(Tool->BrushIndicator && Tool->BrushIndicatorMesh);
    ASSERT_TRUE(Tool->ExecuteAction(10050));
    EXPECT_FLOAT_EQ(Tool->Settings->BrushSize.AdaptiveSize, 2.0f);
    Tool->ExecuteAction(10051);
    EXPECT_FLOAT_EQ(Tool->Settings->BrushSize.AdaptiveSize, 2.0f);
    Tool->Settings->BrushSize.AdaptiveSize = 0.02f;
    Tool->ExecuteAction(10062);
    EXPECT_FLOAT_EQ(Tool->Settings->BrushSize.AdaptiveSize, 0.0f);

    Tool->Settings->BrushSize.AdaptiveSize = 0.5f;
    // The indicators follow the settings when a frame runs, so every visibility check comes after
    // one.
    Frame();
    EXPECT_TRUE(Tool->BrushIndicatorMesh->IsVisible());
    EXPECT_FALSE(Tool->BrushIndicator->bVisible);
    // Starting from Sphere, three steps go once round the modes and end on Sphere again. The mesh
    // indicator belongs to Sphere, the stamp indicator to the other two, and exactly one of them
    // shows.
    for (EQKMeshSelectionBrushMode Next : {EQKMeshSelectionBrushMode::Unwrap, EQKMeshSelectionBrushMode::Lasso,
                                           EQKMeshSelectionBrushMode::Sphere})
    {
        Tool->ExecuteAction(19999);
        Frame();
        EXPECT_EQ(Tool->Settings->BrushType, Next);
        EXPECT_EQ(Tool->BrushIndicatorMesh->IsVisible(), Next == EQKMeshSelectionBrushMode::Sphere);
        EXPECT_EQ(Tool->BrushIndicator->bVisible, Next != EQKMeshSelectionBrushMode::Sphere);
    }
    Tool->Settings->BrushSize.AdaptiveSize = 0.0f;
    Frame();
    EXPECT_FALSE(Tool->BrushIndicatorMesh->IsVisible());
    EXPECT_FALSE(Tool->BrushIndicator->bVisible);

    // Each of the five values differs from its default, so a setting that the reset left out would
    // be noticed.
    Tool->Settings->BrushType = EQKMeshSelectionBrushMode::Lasso;
    Tool->Settings->bBrushLoose = true;
    Tool->Settings->bFrontFacing = false;
    Tool->Settings->AngleThreshold = 45;
    Tool->Settings->BrushSize.AdaptiveSize = 0.8f;
    Tool->ResetSettingsToDefaults();
    EXPECT_EQ(Tool->Settings->BrushType, EQKMeshSelectionBrushMode::Unwrap);
    EXPECT_FALSE(Tool->Settings->bBrushLoose);
    EXPECT_TRUE(Tool->Settings->bFrontFacing);
    EXPECT_EQ(Tool->Settings->AngleThreshold, 0);
    EXPECT_FLOAT_EQ(Tool->Settings->BrushSize.AdaptiveSize, 0.3f);
    // The range was derived from the target, 0.6 × 200 = 120, and is not a user setting, so a
    // reset must not touch it.
    EXPECT_NEAR(Tool->Settings->BrushSize.WorldSizeRange.Y, 120.0, 1e-9) << "the size range stays";

    Tool->Settings->bBrushLoose = true;
    Tools->GetToolManager()->DeactivateTool(EToolSide::Left, EToolShutdownType::Completed);
    Frame();
    // Started without Begin(), which would write the mode and the size over the settings brought
    // back from the last run.
    auto* Next = Cast<UQKMeshSelectionTool>(Tools->BeginToolByName("Select"));
    ASSERT_NE(Next, nullptr);
    EXPECT_TRUE(Next->Settings->bBrushLoose) << "a new run comes up with the previous run's settings";
}

// Runs each command through its panel button and, where it has one, through its action ID, and
// expects the same count from both.
TEST_F(FMeshSelectionToolTest, KeysAndPanelButtonsRunTheirCommands)
{
    UQKMeshSelectionTool* Tool = Begin(EQKMeshSelectionBrushMode::Unwrap, 0.25f);
    ASSERT_NE(Tool, nullptr);
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    UQKMeshSelectionToolUI* UI = NewObject<UQKMeshSelectionToolUI>(GetTransientPackage());
    EXPECT_EQ(UI->GetToolClass(), UQKMeshSelectionTool::StaticClass());
    UI->InitializeUI(Tool, Panel);

    auto Crease = FindWidget<ZV::IntSlider>(*Panel, "Crease Angle");
    ASSERT_TRUE(Crease);
    EXPECT_TRUE(Crease->IsEnabled());
    // From here on the tool stays in Lasso mode; the selection commands below work in it all the
    // same.
    Tool->ExecuteAction(19999); // to Lasso
    EXPECT_FALSE(Crease->IsEnabled());

    struct FCase
    {
        const char* Button;
        // Negative for a command that is tested by its button alone.
        int32 ActionID;
        std::vector<int32> Before;
        // The grid is one connected part of 200 triangles, so FloodFill and both Largest commands
        // reach all of it, and Invert leaves 200 minus the start. Grow takes every triangle that
        // touches a corner of 110: three corners with six triangles each, less those shared, make
        // 13.
        size_t ExpectedCount;
    } Cases[] = {
        {"All", 10110, {}, 200},
        {"Invert", 10100, {0, 1}, 198},
        {"FloodFill", 10111, {0}, 200},
        {"Invert (Conn)", 10101, {0}, 199},
        {"Grow", 10120, {110}, TrianglesTouching(Grid, {GridVertex(5, 5), GridVertex(5, 6), GridVertex(6, 6)}).size()},
        {"Shrink", 10121, {110, 111}, 0},
        {"Clear", -1, {5}, 0},
        {"Largest (Tris)", -1, {5}, 200},
        {"Largest (Area)", -1, {5}, 200},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Button);
        for (bool bByKey : {false, true})
        {
            if (bByKey && Case.ActionID < 0)
                continue;
            // Set up anew for each of the two ways, since the first run has already changed the
            // selection.
            Object->ClearElementSelection();
            Object->ModifyTriangleSelectionFromList(Case.Before, false);
            if (bByKey)
                ASSERT_TRUE(Tool->ExecuteAction(Case.ActionID));
            else
            {
                auto Button = FindWidget<ZV::ActionButton>(*Panel, Case.Button);
                ASSERT_TRUE(Button);
                Button->Execute();
            }
            EXPECT_EQ(Selected(Object).size(), Case.ExpectedCount);
        }
    }
    ZV::ControlPanel& Settings = *Panel;
    ASSERT_TRUE(Settings.TitleBarMenu);
    Tool->Settings->BrushSize.AdaptiveSize = 0.9f;
    // The first entry of the title bar menu is the reset, which brings the size from 0.9 back to
    // 0.3.
    Settings.TitleBarMenu->Items[0].Action();
    EXPECT_FLOAT_EQ(Tool->Settings->BrushSize.AdaptiveSize, 0.3f);
}
