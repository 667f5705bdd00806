// The grid tools in a real window under Xvfb. The create-grid tool: while it runs, the preview of a
// box of cells, the red frame of cell (0, 0, 0) and the plane gizmo show where the grid will stand;
// after accept the grid object itself is drawn there and the tool's frame is gone. The grid editor,
// started from the palette's row: a Shift+click selects a cell, and the part of its box gizmo under
// the pointer lights up yellow; a second Shift+click on that cell deselects it and leaves its shape
// alone. Ctrl+Z pressed while a stroke is held waits for the release and then takes back that
// stroke whole, so undoing everything leaves the grid as it was. From an empty scene the editor
// draws cells on the ground, and accept makes them a selected grid object that undo takes away and
// redo brings back. Screenshots go to Screenshots/.

#include "ToolWindowTest.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "Tools/ModelGridCreate/RuntimeCreateModelGridTool.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace
{
class FModelGridWindowTest : public FToolWindowTest
{
protected:
    FModelGridWindowTest() : FToolWindowTest("modelgrid") {}
    void SetUp() override
    {
        FToolWindowTest::SetUp();
        if (!IsStarted())
            return;
        // Messages live for seconds across windows: an earlier test's would lie over the menu bar.
        FZVToolMessages::Get().Clear();
        // Nothing registers the create-grid tool in the palette; the test starts it by name.
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<URuntimeCreateModelGridTool>(), "Create ModelGrid",
                                                          NewObject<URuntimeCreateModelGridToolBuilder>(GetTransientPackage()));
        Tools->ContextActor->SetCameraTransform(FTransform(FRotator(-30, 0, 0).Quaternion(), FVector(-700, 0, 450)));
        App->RunFrames(3);
    }

    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
        App->RunFrames(2);
    }
    /** Ctrl+Z as the keyboard sends it: the key events carry the Control modifier. */
    void PressCtrlZ(FVector2D Pixel)
    {
        FApplicationModifierState Control;
        Control.bControl = true;
        for (const EApplicationInputEventType Type : {EApplicationInputEventType::KeyDown, EApplicationInputEventType::KeyUp})
        {
            SendWindowInput(Type, "Z", Pixel, Control);
            App->RunFrames(2);
        }
    }
    /** A left-button drag from From to To in Steps moves; Between runs at the middle move. */
    void DragThrough(FVector2D From, FVector2D To, int32 Steps, const std::function<void()>& Between = {})
    {
        Send(EApplicationInputEventType::MouseMove, "", From);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
        for (int32 Step = 1; Step <= Steps; ++Step)
        {
            Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (double(Step) / Steps));
            if (Step == Steps / 2 && Between)
                Between();
        }
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
    }
    /** Shift+click at Pixel, then the pointer rests there (moved off and back, so hover is fresh). */
    void ShiftClick(FVector2D Pixel)
    {
        Send(EApplicationInputEventType::KeyDown, "LeftShift", Pixel);
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Pixel);
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Pixel);
        Send(EApplicationInputEventType::KeyUp, "LeftShift", Pixel);
        Send(EApplicationInputEventType::MouseMove, "", Pixel + FVector2D(1, 0));
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
    }
    /** Accepts the create-grid tool with a box of 4 x 4 x 2 cells; the grid's origin, or the zero
        vector when that failed. */
    FVector CreateBoxGrid()
    {
        auto* Tool = Cast<URuntimeCreateModelGridTool>(Tools->BeginToolByName("Create ModelGrid"));
        if (!Tool) return FVector(0, 0, 0);
        Tool->Settings->GridType = ECreateModelGridInitialGrid::Box;
        Tool->Settings->NumCellsX = 4;
        Tool->Settings->NumCellsY = 4;
        Tool->Settings->NumCellsZ = 2;
        App->RunFrames(4);
        const FVector Origin = Tool->GetGridFrame().Origin;
        Tools->AcceptActiveTool();
        App->RunFrames(6);
        return Origin;
    }

    /** Pixels within Radius of the world point's pixel that differ clearly from Before. */
    int32 ChangedAround(const std::vector<FColor>& Before, const std::vector<FColor>& After, const FVector& World, int32 Radius) const
    {
        const FVector2D Pixel = Tools->GetCurrentViewInfo().WorldToPixel(World);
        int32 Count = 0;
        for (int32 Y = int32(Pixel.Y) - Radius; Y <= int32(Pixel.Y) + Radius; ++Y)
            for (int32 X = int32(Pixel.X) - Radius; X <= int32(Pixel.X) + Radius; ++X)
            {
                if (X < 0 || Y < 0 || X >= CaptureSize.X || Y >= CaptureSize.Y) continue;
                const size_t I = size_t(Y) * size_t(CaptureSize.X) + size_t(X);
                Count += std::abs(After[I].R - Before[I].R) + std::abs(After[I].G - Before[I].G) + std::abs(After[I].B - Before[I].B) > 40;
            }
        return Count;
    }
    /** Pure red pixels: the tool's frame of cell (0, 0, 0) and the gizmo's X handles. */
    static int32 CountRed(const std::vector<FColor>& Pixels)
    {
        int32 Count = 0;
        for (const FColor& C : Pixels) Count += C.R > 200 && C.G < 50 && C.B < 50;
        return Count;
    }
    /** Yellow pixels: the highlighted part of the box gizmo. */
    static int32 CountYellow(const std::vector<FColor>& Pixels)
    {
        int32 Count = 0;
        for (const FColor& C : Pixels) Count += C.R > 180 && C.G > 180 && C.B < 80;
        return Count;
    }

};
} // namespace

TEST_F(FModelGridWindowTest, ACreatedGridIsShownWhereThePreviewAndItsGizmoStood)
{
    const std::vector<FColor> Empty = Capture("modelgrid_empty.png");
    auto* Tool = Cast<URuntimeCreateModelGridTool>(Tools->BeginToolByName("Create ModelGrid"));
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->GridType = ECreateModelGridInitialGrid::Box;
    Tool->Settings->NumCellsX = 4;
    Tool->Settings->NumCellsY = 4;
    Tool->Settings->NumCellsZ = 2;
    App->RunFrames(4);
    ASSERT_FALSE(Tool->IsPlacementPending());
    const FVector Origin = Tool->GetGridFrame().Origin;
    ASSERT_TRUE(Tools->GetCurrentViewInfo().IsWorldPointInViewport(Origin));

    const std::vector<FColor> Preview = Capture("modelgrid_create_tool.png");
    // The cells stand on the ground around the origin, one to two cells up.
    const FVector CellsCenter = Origin + FVector(-25, -25, 50);
    EXPECT_GT(ChangedAround(Empty, Preview, CellsCenter, 4), 40) << "the preview of the cells";
    const int32 RedWhileRunning = CountRed(Preview);
    EXPECT_GT(RedWhileRunning - CountRed(Empty), 50) << "the cell frame and the plane gizmo";

    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(6);
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    EXPECT_EQ(Scene->GetAllObjects()[0]->GetClass()->GetName(), "ModelGridSO");
    const std::vector<FColor> After = Capture("modelgrid_created.png");
    EXPECT_GT(ChangedAround(Empty, After, CellsCenter, 4), 40) << "the grid object is drawn where the preview was";
    EXPECT_LT(CountRed(After), RedWhileRunning) << "the tool's frame and gizmo are gone";
}

TEST_F(FModelGridWindowTest, TheEditorShowsTheBoxGizmoOfASelectedCell)
{
    const FVector Origin = CreateBoxGrid();
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    const std::vector<FColor> Before = Capture("modelgrid_before_edit.png");
    ASSERT_NE(Tools->BeginToolByName("Edit Grid"), nullptr);
    App->RunFrames(3);

    // The top face of cell (0, 0, 1), the top layer of the box.
    const FVector TopFace = Origin + FVector(25, 25, 100);
    const FVector2D Pixel = Tools->GetCurrentViewInfo().WorldToPixel(TopFace);
    ShiftClick(Pixel);
    const std::vector<FColor> Selected = Capture("modelgrid_editor_gizmo.png");
    EXPECT_GT(CountYellow(Selected) - CountYellow(Before), 30) << "the hovered part of the selected cell's box gizmo";
    EXPECT_GT(ChangedAround(Before, Selected, TopFace, 3), 10);
}

TEST_F(FModelGridWindowTest, AShiftClickOnTheSelectedCellDeselectsItInsteadOfReshapingIt)
{
    const FVector Origin = CreateBoxGrid();
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    ASSERT_NE(Tools->BeginToolByName("Edit Grid"), nullptr);
    App->RunFrames(3);
    // For the pictures compared the pointer rests on the menu bar, where the viewport has no hover
    // and draws no hover marks.
    const FVector2D OffView(20, 20);
    Send(EApplicationInputEventType::MouseMove, "", OffView);
    const std::vector<FColor> Before = Capture("modelgrid_editor_unselected.png");

    // The box gizmo covers the selected cell and takes plain clicks before the tool (a click on its
    // top face would make a slab); the Shift+click is the tool's and deselects.
    const FVector TopFace = Origin + FVector(25, 25, 100);
    const FVector2D Pixel = Tools->GetCurrentViewInfo().WorldToPixel(TopFace);
    ShiftClick(Pixel);
    ASSERT_GT(CountYellow(Capture("modelgrid_editor_selected.png")) - CountYellow(Before), 30) << "selected, with its gizmo";
    ShiftClick(Pixel);
    Send(EApplicationInputEventType::MouseMove, "", OffView);
    const std::vector<FColor> Deselected = Capture("modelgrid_editor_deselected.png");
    EXPECT_LT(CountYellow(Deselected) - CountYellow(Before), 10) << "neither the selection's frame nor its gizmo is drawn";
    EXPECT_LT(ChangedAround(Before, Deselected, TopFace, 6), 5) << "the cell is drawn as before, still a full cell";
}

TEST_F(FModelGridWindowTest, CtrlZDuringAHeldEraseStrokeWaitsForTheReleaseAndUndoingAllLeavesTheGridAsItWas)
{
    const FVector Origin = CreateBoxGrid();
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    auto* Tool = Cast<UModelGridEditorTool>(Tools->BeginToolByName("Edit Grid"));
    ASSERT_NE(Tool, nullptr);
    App->RunFrames(3);
    const auto FilledCells = [Tool] {
        int32 Count = 0;
        bool bInside = false;
        for (int32 X = -3; X <= 7; ++X)
            for (int32 Y = -3; Y <= 7; ++Y)
                for (int32 Z = -2; Z <= 5; ++Z)
                    Count += Tool->GetEditorState()->WorkingGrid.GetCellInfo(ZV::Vector3i{X, Y, Z}, bInside).CellType !=
                             ZV::EModelGridCellType::Empty;
        return Count;
    };
    const auto TopOfCell = [&](int32 I, double Height) { return Tools->GetCurrentViewInfo().WorldToPixel(Origin + FVector(25 + 50 * I, 25, Height)); };
    const FVector2D OffView(20, 20);
    const int32 BoxCells = FilledCells();
    Send(EApplicationInputEventType::MouseMove, "", OffView);
    const std::vector<FColor> Before = Capture("modelgrid_heldundo_before.png");

    DragThrough(TopOfCell(0, 100), TopOfCell(3, 100), 12);
    ASSERT_EQ(FilledCells(), BoxCells + 4) << "four cells drawn on the box";
    const std::vector<FColor> Drawn = Capture("modelgrid_heldundo_drawn.png");
    const FVector DrawnRow = Origin + FVector(100, 25, 150);

    Send(EApplicationInputEventType::KeyDown, "LeftControl", TopOfCell(0, 150));
    DragThrough(TopOfCell(0, 150), TopOfCell(1, 150), 8, [&] {
        ASSERT_LT(FilledCells(), BoxCells + 4) << "the erase stroke is under way";
        PressCtrlZ(TopOfCell(1, 150));
        EXPECT_LT(FilledCells(), BoxCells + 4) << "the undo waits while the button is held";
    });
    Send(EApplicationInputEventType::KeyUp, "LeftControl", TopOfCell(1, 150));
    EXPECT_EQ(FilledCells(), BoxCells + 4) << "after the release the undo took back the whole erase stroke";

    PressCtrlZ(OffView);
    EXPECT_EQ(FilledCells(), BoxCells) << "undoing the drawing too leaves no drawn cell";
    Send(EApplicationInputEventType::MouseMove, "", OffView);
    const std::vector<FColor> After = Capture("modelgrid_heldundo_after.png");
    EXPECT_GT(ChangedAround(Before, Drawn, DrawnRow, 6), 20) << "the drawn cells were seen";
    EXPECT_LT(ChangedAround(Before, After, DrawnRow, 6), 5) << "and nothing of them is left on screen";
}

TEST_F(FModelGridWindowTest, FromAnEmptySceneTheEditorDrawsCellsThatAcceptMakesAGridObject)
{
    ASSERT_EQ(Scene->GetNumObjects(), 0);
    const FVector2D OffView(20, 20);
    Send(EApplicationInputEventType::MouseMove, "", OffView);
    const std::vector<FColor> Empty = Capture("modelgrid_new_empty.png");
    ASSERT_NE(Tools->BeginToolByName("Edit Grid"), nullptr) << "the editor starts without a grid";
    App->RunFrames(3);

    // Two clicks on the ground draw cells (1, 0, 0) and (1, 1, 0).
    for (const FVector& Ground : {FVector(75, 25, 0), FVector(75, 75, 0)})
    {
        const FVector2D Pixel = Tools->GetCurrentViewInfo().WorldToPixel(Ground);
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
        Send(EApplicationInputEventType::MouseMove, "", Pixel + FVector2D(1, 0));
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Pixel + FVector2D(1, 0));
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Pixel + FVector2D(1, 0));
    }
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Send(EApplicationInputEventType::MouseMove, "", OffView);
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    EXPECT_EQ(Scene->GetAllObjects()[0]->GetClass()->GetName(), "ModelGridSO");
    EXPECT_EQ(Scene->GetSelection(), Scene->GetAllObjects()) << "the new object is the selection";
    const FVector CellCenter(75, 50, 25);
    const std::vector<FColor> Accepted = Capture("modelgrid_new_accepted.png");
    EXPECT_GT(ChangedAround(Empty, Accepted, CellCenter, 4), 40) << "the new grid object is drawn";

    Tools->GetSceneHistory()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), 0);
    EXPECT_LT(ChangedAround(Empty, Capture("modelgrid_new_undone.png"), CellCenter, 4), 5) << "undo takes it away";
    Tools->GetSceneHistory()->Redo();
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    EXPECT_GT(ChangedAround(Empty, Capture("modelgrid_new_redone.png"), CellCenter, 4), 40) << "redo brings it back";
}
