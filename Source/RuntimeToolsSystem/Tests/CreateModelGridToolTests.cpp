// The create-grid tool on the headless application: the initial cells of every shape, automatic
// placement in front of the camera, a grid scene object on accept with one undoable "Add SceneObject"
// step, the cell size taken from a selected grid, and its settings panel. Nothing registers the tool
// in the palette, so the fixture registers it by name.

#include "GizmoHandlePixel.h"
#include "PanelTestUtils.h"
#include "ToolsFrameworkFixture.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"
#include "GridActor/ZVModelGridComponent.h"
#include "Mechanics/ConstructionPlaneMechanic.h"
#include "MeshScene/ModelGridSO.h"
#include "PreviewMesh.h"
#include "Tools/ModelGridCreate/RuntimeCreateModelGridTool.h"
#include "Tools/ModelGridCreate/ZVCreateModelGridToolUI.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

#include <cmath>
#include <optional>
#include <set>
#include <tuple>

namespace
{
using FCellKey = std::tuple<int, int, int>;

// Reads a grid back as a set of keys, so that a test can compare exactly which cells are filled,
// whatever order they were made in. Both ends of the bounds are scanned inclusively, and the empty
// cells inside the box are dropped; an inverted box runs no loop and gives the empty set.
std::set<FCellKey> FilledKeys(const ZV::ModelGrid& Grid)
{
    std::set<FCellKey> Keys;
    const ZV::AxisBox3i Bounds = Grid.GetModifiedKeyBounds(0);
    for (int Z = Bounds.Min.z; Z <= Bounds.Max.z; ++Z)
        for (int Y = Bounds.Min.y; Y <= Bounds.Max.y; ++Y)
            for (int X = Bounds.Min.x; X <= Bounds.Max.x; ++X)
                if (!Grid.IsCellEmpty(ZV::Vector3i(X, Y, Z))) Keys.insert({X, Y, Z});
    return Keys;
}

// Builds the set that FilledKeys() should return for a solid block. Both ends of each range are
// inclusive: KeyBox(-2, 1, -2, 1, 0, 3) holds 4 x 4 x 4 = 64 keys.
std::set<FCellKey> KeyBox(int X0, int X1, int Y0, int Y1, int Z0, int Z1)
{
    std::set<FCellKey> Keys;
    for (int Z = Z0; Z <= Z1; ++Z)
        for (int Y = Y0; Y <= Y1; ++Y)
            for (int X = X0; X <= X1; ++X) Keys.insert({X, Y, Z});
    return Keys;
}

class FCreateModelGridToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // The class default object is shared by all tests of the process, so settings cached on it
        // by one test would otherwise carry over into the defaults that the next test relies on.
        GetMutableDefault<UCreateModelGridSettings>()->CachedPropertiesMap.clear();
        // Has to follow the base SetUp(), since it goes through Tools. The name given here is the
        // one that BeginToolByName() is called with.
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<URuntimeCreateModelGridTool>(), "Create ModelGrid",
                                                          NewObject<URuntimeCreateModelGridToolBuilder>(GetTransientPackage()));
        // 400 units up, looking along +X and 20 degrees down at the ground.
        Actor->SetCameraTransform(FTransform(FRotator(-20, 0, 0).Quaternion(), FVector(-500, 0, 400)));
        Frame();
    }
    // Starts the tool and lets it tick twice before the test reads or edits it. The result is null
    // when the tool did not start or is of another class, so each test asserts on it first.
    URuntimeCreateModelGridTool* Begin()
    {
        auto* Tool = Cast<URuntimeCreateModelGridTool>(Tools->BeginToolByName("Create ModelGrid"));
        Frame();
        Frame();
        return Tool;
    }
    // Relies on a new object being the last one in the scene's list. Gives null for an empty scene
    // and also when the last object is not a grid.
    UModelGridSO* LastGridObject() const
    {
        const std::vector<UZVSceneObject*> Objects = Scene->GetAllObjects();
        return Objects.empty() ? nullptr : Cast<UModelGridSO>(Objects.back());
    }
};
} // namespace

// One tool instance runs through all the cases: the settings are written directly, and the next
// Frame() is what brings the grid and the preview up to date. A case therefore also checks that
// nothing of the previous shape is left behind.
TEST_F(FCreateModelGridToolFixture, EveryShapeMakesItsInitialCells)
{
    struct FCase
    {
        ECreateModelGridInitialGrid Type;
        int X, Y, Z;
        ECreateModelGridOrigin Origin;
        std::set<FCellKey> Expected;
    };
    // The counts are 4 even for SingleCell and NoCells, which have to ignore them. For a Box,
    // BaseZ centres X and Y but starts Z at 0, Center centres all three axes and Zero starts all
    // three at 0. Centring starts at minus half the count: 4 / 2 = 2 gives the keys -2..1.
    const FCase Cases[] = {
        {ECreateModelGridInitialGrid::SingleCell, 4, 4, 4, ECreateModelGridOrigin::BaseZ, {{0, 0, 0}}},
        {ECreateModelGridInitialGrid::NoCells, 4, 4, 4, ECreateModelGridOrigin::BaseZ, {}},
        {ECreateModelGridInitialGrid::Box, 4, 4, 4, ECreateModelGridOrigin::BaseZ, KeyBox(-2, 1, -2, 1, 0, 3)},
        {ECreateModelGridInitialGrid::Box, 4, 4, 4, ECreateModelGridOrigin::Center, KeyBox(-2, 1, -2, 1, -2, 1)},
        {ECreateModelGridInitialGrid::Box, 4, 4, 4, ECreateModelGridOrigin::Zero, KeyBox(0, 3, 0, 3, 0, 3)},
        // Truncating halves: 5 x 3 runs from -2 to 2 and -1 to 1, on one layer whatever NumCellsZ says.
        {ECreateModelGridInitialGrid::Plane, 5, 3, 7, ECreateModelGridOrigin::BaseZ, KeyBox(-2, 2, -1, 1, 0, 0)},
    };
    URuntimeCreateModelGridTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->GetToolInfo().ToolDisplayName.ToString(), "Create ModelGrid");
    for (const FCase& Case : Cases)
    {
        Tool->Settings->GridType = Case.Type;
        Tool->Settings->NumCellsX = Case.X;
        Tool->Settings->NumCellsY = Case.Y;
        Tool->Settings->NumCellsZ = Case.Z;
        Tool->Settings->Origin = Case.Origin;
        Frame();
        EXPECT_EQ(FilledKeys(Tool->GetGrid()), Case.Expected) << int(Case.Type) << " origin " << int(Case.Origin);
        int32 Triangles = 0;
        Tool->PreviewMesh->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
        // Only the presence of triangles is compared, not their number. The NoCells case comes
        // after a filled one, so a preview that was not rebuilt would show up here.
        EXPECT_EQ(Triangles > 0, !Case.Expected.empty()) << "the preview follows the cells";
    }
    // With separate dimensions, only the axis that was edited may change: Z becomes 20 while X
    // keeps the 50 it had, because DimensionX is not touched.
    Tool->Settings->bNonUniform = true;
    Tool->Settings->DimensionZ = 20.0;
    Frame();
    EXPECT_DOUBLE_EQ(Tool->GetGrid().CellDimensions.z, 20.0);
    EXPECT_DOUBLE_EQ(Tool->GetGrid().CellDimensions.x, 50.0);
}

TEST_F(FCreateModelGridToolFixture, AcceptedGridIsOneUndoableSceneObjectWhereItWasPlaced)
{
    URuntimeCreateModelGridTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Two cells per side are centred by 2 / 2 = 1, so the keys run over -1..0 in X and Y on layer
    // 0. These are the four cells expected in the accepted object below.
    Tool->Settings->GridType = ECreateModelGridInitialGrid::Plane;
    Tool->Settings->NumCellsX = 2;
    Tool->Settings->NumCellsY = 2;
    Frame();
    // Placed once, on the ground ahead of the camera, straight along its view.
    EXPECT_FALSE(Tool->IsPlacementPending());
    const FVector Placed = Tool->GetGridFrame().Origin;
    EXPECT_NEAR(Placed.Z, 0.0, 1e-6);
    // The camera stands at X = -500, so this asks only that the grid lies ahead of it. For scale,
    // the centre of the view meets the ground 400 / tan(20 degrees), about 1099 units, ahead, near
    // X = 599.
    EXPECT_GT(Placed.X, -500.0);
    EXPECT_NEAR(Placed.Y, 0.0, 1e-6);
    EXPECT_TRUE(Tool->PreviewMesh->GetTransform().GetTranslation().Equals(Placed, 1e-6));
    EXPECT_TRUE(Tools->GetCurrentViewInfo().IsWorldPointInViewport(Placed));

    // Both counts are taken right before the accept, so that whatever starting the tool and
    // placing the grid did is not mistaken for a part of the accept step.
    const int32 Objects = Scene->GetNumObjects();
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Frame();
    ASSERT_EQ(Scene->GetNumObjects(), Objects + 1);
    UModelGridSO* Created = LastGridObject();
    ASSERT_NE(Created, nullptr);
    EXPECT_TRUE(Created->GetTransform().GetTranslation().Equals(Placed, 1e-6));
    // The grid is only handed to the callback, so its keys are copied out there and compared
    // afterwards.
    std::set<FCellKey> Keys;
    Created->GetGridActor()->GetGridComponent()->GetGrid()->ProcessGrid([&](const ZV::ModelGrid& Grid) { Keys = FilledKeys(Grid); });
    EXPECT_EQ(Keys, KeyBox(-1, 0, -1, 0, 0, 0));
    ASSERT_EQ(NumTransactions(), Transactions + 1);
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Add SceneObject");

    // After the redo the object is looked up in the scene again instead of through Created,
    // because the test does not require redo to bring back the same pointer.
    History()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), Objects);
    History()->Redo();
    EXPECT_EQ(Scene->GetNumObjects(), Objects + 1);
    EXPECT_NE(LastGridObject(), nullptr);
}

TEST_F(FCreateModelGridToolFixture, CancelCreatesNothingAndMovingThePlaneStopsPlacement)
{
    // Started without Begin(), whose two frames would already have run before bAutoPosition could
    // be set.
    auto* Tool = Cast<URuntimeCreateModelGridTool>(Tools->BeginToolByName("Create ModelGrid"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->bAutoPosition = true;
    Frame();
    Frame();
    EXPECT_TRUE(Tool->IsPlacementPending()) << "automatic placement repeats every tick";
    // A move of the plane gizmo, as a drag would make it.
    ASSERT_TRUE(Tool->PlaneMechanic && Tool->PlaneMechanic->PlaneTransformGizmo);
    // The test leaves bAutoPosition on, so it is the move itself that has to end the placement.
    // Without the lock, the next tick would put the grid back in front of the camera and lose the
    // position set here.
    Tool->PlaneMechanic->PlaneTransformGizmo->SetNewGizmoTransform(FTransform(FVector(123, 45, 6)));
    Frame();
    EXPECT_FALSE(Tool->IsPlacementPending());
    EXPECT_TRUE(Tool->Settings->bPlacementIsLocked);
    EXPECT_TRUE(Tool->GetGridFrame().Origin.Equals(FVector(123, 45, 6)));

    // Taken after the gizmo move, so that only what the cancel itself adds would be noticed.
    const int32 Objects = Scene->GetNumObjects();
    const int32 Transactions = NumTransactions();
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    EXPECT_EQ(Scene->GetNumObjects(), Objects);
    EXPECT_EQ(NumTransactions(), Transactions);
}

TEST_F(FCreateModelGridToolFixture, SelectedGridGivesCellSizeAndFrame)
{
    ZV::ModelGrid Existing;
    // The sides differ on purpose of the check for bNonUniform, and the single Dimension becomes
    // their mean: (10 + 10 + 20) / 3 = 40 / 3.
    Existing.Initialize(ZV::Vector3d(10, 10, 20));
    UModelGridSO* Source = Scene->CreateModelGridSO([&](UModelGridSO* Object) {
        // The grid is moved out of the local variable, so Existing must not be read after this
        // call.
        Object->SetGrid(std::move(Existing));
        Object->SetTransform(FTransform(FVector(300, 200, 0)));
    });
    ASSERT_NE(Source, nullptr);
    // The selection has to be in place before Begin(), since the tool takes its cell size and
    // frame from it when it starts.
    Scene->SetSelected(Source, false, true);
    Frame();
    URuntimeCreateModelGridTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_TRUE(Tool->Settings->bNonUniform);
    EXPECT_NEAR(Tool->Settings->Dimension, 40.0 / 3.0, 1e-9);
    // Starting from a grid takes over its cell size and position but adds no initial cell, so the
    // key set checked at the end is empty.
    EXPECT_EQ(Tool->Settings->GridType, ECreateModelGridInitialGrid::NoCells);
    EXPECT_FALSE(Tool->IsPlacementPending()) << "a tool started from a grid is placed already";
    EXPECT_TRUE(Tool->GetGridFrame().Origin.Equals(FVector(300, 200, 0)));
    EXPECT_TRUE(FilledKeys(Tool->GetGrid()).empty());
}

TEST_F(FCreateModelGridToolFixture, PanelEnablesWhatTheShapeUsesAndClampsTypedValues)
{
    URuntimeCreateModelGridTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    // The control panel has to exist before OnToolStarted(), which fills it with the widgets
    // looked up below.
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UZVCreateModelGridToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    const ZV::ControlPanel& Panel = *Settings->Panel;
    EXPECT_FALSE(Panel.TitleBarMenu) << "no Reset to Defaults";

    auto Shape = FindWidget<ZV::EnumComboSelector>(Panel, "Grid Shape");
    auto NumX = FindWidget<ZV::IntSlider>(Panel, "Num X");
    auto NumZ = FindWidget<ZV::IntSlider>(Panel, "Num Z");
    auto Origin = FindWidget<ZV::EnumComboSelector>(Panel, "Origin");
    auto Dimension = FindWidget<ZV::RealSlider>(Panel, "Dimension");
    auto DimensionX = FindWidget<ZV::RealSlider>(Panel, "Dimension X");
    auto NonUniform = FindWidget<ZV::Checkbox>(Panel, "NonUniform");
    ASSERT_TRUE(Shape && NumX && NumZ && Origin && Dimension && DimensionX && NonUniform);

    struct FCase
    {
        int Shape;
        bool bNumX, bNumZ, bOrigin;
    };
    // The entries are picked by index, as a user would through the combo box. The first two use no
    // counts, the third uses X but not Z, and the last uses everything. The loop ends on index 3,
    // which leaves Box selected; the cell count at the end of the test depends on that.
    for (const FCase& Case : {FCase{0, false, false, false}, FCase{1, false, false, false}, FCase{2, true, false, true},
                              FCase{3, true, true, true}})
    {
        Shape->SetValue(Case.Shape);
        EXPECT_EQ(NumX->IsEnabled(), Case.bNumX) << Case.Shape;
        EXPECT_EQ(NumZ->IsEnabled(), Case.bNumZ) << Case.Shape;
        EXPECT_EQ(Origin->IsEnabled(), Case.bOrigin) << Case.Shape;
    }
    EXPECT_EQ(Tool->Settings->GridType, ECreateModelGridInitialGrid::Box);

    EXPECT_TRUE(Dimension->IsEnabled());
    EXPECT_FALSE(DimensionX->IsEnabled());
    // The single dimension and the per-axis ones exclude each other: the checkbox has to disable
    // one and enable the other in the same step, without a frame in between.
    NonUniform->SetValue(true);
    EXPECT_FALSE(Dimension->IsEnabled());
    EXPECT_TRUE(DimensionX->IsEnabled());

    // Values beyond the limits are clamped before they reach the settings: 1000 becomes 512, and 0
    // becomes 0.1, which keeps a cell from having no width.
    NumX->SetValue(1000);
    EXPECT_EQ(Tool->Settings->NumCellsX, 512);
    DimensionX->SetValue(0.0);
    EXPECT_DOUBLE_EQ(Tool->Settings->DimensionX, 0.1);
    // Back to a small count before the cells are counted. Y and Z were not edited and still hold
    // 4, so the box has 10 * 4 * 4 = 160 cells.
    NumX->SetValue(10);
    Frame();
    EXPECT_EQ(FilledKeys(Tool->GetGrid()).size(), 10u * 4u * 4u) << "the tool follows the panel";
}

TEST_F(FCreateModelGridToolFixture, PanelSaysWhenACountReachesPastTheGridKeys)
{
    URuntimeCreateModelGridTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    auto Message = FindWidget<ZV::TextView>(*Settings->Panel, "Key Range");
    ASSERT_TRUE(Message);
    struct FCase
    {
        ECreateModelGridInitialGrid Type;
        int X, Z;
        ECreateModelGridOrigin Origin;
        const char* Expected;  // empty: no message
        size_t Columns;        // cells along X actually made
    };
    // A count fits as long as its last key is at most 127. From Zero, 400 columns would be 0..399,
    // of which 0..127 remain: 128. Centred, 256 is exactly -128..127, while 257 starts at 257 / 2
    // = 128 below zero and ends at 128, one key too far. BaseZ starts the layers at 0, so 300 of
    // them are cut to 128 while X keeps its 4 columns.
    const FCase Cases[] = {
        {ECreateModelGridInitialGrid::Plane, 400, 1, ECreateModelGridOrigin::Zero, "Num X is 400, but only 128 columns fit in the grid's keys -128..127.", 128},
        {ECreateModelGridInitialGrid::Plane, 256, 1, ECreateModelGridOrigin::Center, "", 256},
        {ECreateModelGridInitialGrid::Plane, 257, 1, ECreateModelGridOrigin::Center, "Num X is 257, but only 256 columns fit in the grid's keys -128..127.", 256},
        {ECreateModelGridInitialGrid::Box, 4, 300, ECreateModelGridOrigin::BaseZ, "Num Z is 300, but only 128 layers fit in the grid's keys -128..127.", 4},
        // Counts that a shape does not use never warn.
        {ECreateModelGridInitialGrid::SingleCell, 400, 400, ECreateModelGridOrigin::Zero, "", 1},
    };
    for (const FCase& Case : Cases)
    {
        Tool->Settings->GridType = Case.Type;
        Tool->Settings->NumCellsX = Case.X;
        // Held at 1, so that only X or Z can be the cause of a message.
        Tool->Settings->NumCellsY = 1;
        Tool->Settings->NumCellsZ = Case.Z;
        Tool->Settings->Origin = Case.Origin;
        Frame();
        EXPECT_EQ(Message->IsVisible(), Case.Expected[0] != 0) << Case.X;
        EXPECT_EQ(Message->GetValue(), Case.Expected);
        // Distinct X keys are counted, not cells: the Box case has 128 layers but still only 4
        // columns.
        std::set<int> Columns;
        for (const FCellKey& Key : FilledKeys(Tool->GetGrid()))
            Columns.insert(std::get<0>(Key));
        EXPECT_EQ(Columns.size(), Case.Columns) << "the message names what is made";
    }
}

TEST_F(FCreateModelGridToolFixture, CtrlDraggingThePlaneGizmoAlignsTheGridToTheSceneSurface)
{
    // An upright square facing the camera, its front at x = 300; the drag ends over its point
    // (300, 20, 60). Aligned, the grid lands on the square (kept on its own ground plane); otherwise
    // it follows the ground plane under the pointer, far behind the square.
    ASSERT_NE(AddSquare(FVector(300, 0, 50)), nullptr);
    struct FCase
    {
        bool bCtrl;
        bool bOnSurface;
    };
    // Each case starts a new tool and cancels it at the end, so the second drag does not begin
    // from where the first one left the grid. The square stays in the scene for both.
    for (const FCase Case : {FCase{true, true}, FCase{false, false}})
    {
        URuntimeCreateModelGridTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        UCombinedTransformGizmo* Gizmo = Tool->PlaneMechanic->PlaneTransformGizmo.Get();
        ASSERT_NE(Gizmo, nullptr);
        const FZVSceneViewInfo View = Tools->GetCurrentViewInfo();
        const FVector Origin = Tool->GetGridFrame().Origin;
        const std::optional<FVector2D> Handle = FindGizmoHandlePixel(*Gizmo, View, Origin, ETransformGizmoHandle::TranslateXY);
        ASSERT_TRUE(Handle.has_value()) << "a pixel on the gizmo's XY handle";
        // The same pixel serves both cases. The ray through it hits the square at X = 300 and,
        // carried on, reaches Z = 0 at about X = 441: it drops 340 units over the first 800, so
        // 400 units take about 941 from the camera at X = -500.
        const FVector2D Target = View.WorldToPixel(FVector(300, 20, 60));
        if (Case.bCtrl)
            KeyDown("LeftControl");
        Move(*Handle);
        Move(*Handle);
        Drag("LeftMouseButton", *Handle, Target, 8);
        if (Case.bCtrl)
            KeyUp("LeftControl");
        Frame();
        const FVector Moved = Tool->GetGridFrame().Origin;
        // Checked in both directions: with Ctrl the grid has to be within 2 units of the square's
        // front, and without it it must not be.
        EXPECT_EQ(std::abs(Moved.X - 300.0) < 2.0, Case.bOnSurface) << Moved.ToString();
        EXPECT_GT(Moved.X, Origin.X + 50.0) << "the drag moved the grid";
        // The point hit on the square is 60 units up, but the XY handle moves the grid only within
        // its own plane, so the height stays as it was.
        EXPECT_NEAR(Moved.Z, Origin.Z, 1e-6) << "kept on the dragged plane";
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
    }
}
