// The triangle-select tool, built by its builder (nothing registers it in the palette), on a flat grid
// facing the camera: a click selects the triangles under the brush, each stroke is an undo step while
// the tool runs, the panel's buttons reach the tool's actions, and a mesh edit accepted is one step.

#include "ToolsFrameworkFixture.h"
#include "PanelTestUtils.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "Drawing/MeshElementsVisualizer.h"
#include "MeshScene/SceneHistoryManager.h"
#include "Tools/TriSelect/ZVTriSelectTool.h"
#include "Tools/TriSelect/ZVTriSelectToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

namespace
{
using UE::Geometry::FDynamicMesh3;

// Fixes the widget type, so that the tests can name a button by its label alone.
std::shared_ptr<ZV::ActionButton> FindButton(ZV::ControlPanel& Panel, const std::string& Label)
{
    return FindWidget<ZV::ActionButton>(Panel, Label);
}

// Gives each test a registered tool and a selected grid object. Grid is kept as the reference for
// counts and centroids, while edits are read back from Object or from the running tool.
class FTriSelectToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // Both property sets cache their values on shared default objects. Without clearing them,
        // a mode or brush size left by one test could be restored in the next.
        GetMutableDefault<UMeshSelectionToolProperties>()->CachedPropertiesMap.clear();
        GetMutableDefault<UBrushBaseProperties>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVTriSelectTool>(), "Tri Select",
                                                          NewObject<UZVTriSelectToolBuilder>(GetTransientPackage()));
        // A 200 × 200 grid of 10 × 10 quads in the plane x = 0, facing the camera at x = -500.
        constexpr int32 Cells = 10;
        // Vertices are appended row by row to an empty mesh, so a vertex ID is Row * 11 + Column.
        // The 121 points run from -100 to 100 in steps of 20, which puts one vertex exactly at the
        // origin.
        for (int32 Row = 0; Row <= Cells; ++Row)
            for (int32 Column = 0; Column <= Cells; ++Column)
                Grid.AppendVertex(FVector(0, -100 + 20.0 * Column, -100 + 20.0 * Row));
        for (int32 Row = 0; Row < Cells; ++Row)
            for (int32 Column = 0; Column < Cells; ++Column)
            {
                // A is the quad's corner with the lowest ID. Row 1, column 2 gives A = 13, with 14
                // beside it, 24 in the next row and 25 diagonally opposite. Both triangles share
                // the edge from 13 to 25 and wind the same way, so the sheet has one facing and
                // 200 triangles.
                const int32 A = Row * (Cells + 1) + Column;
                Grid.AppendTriangle(A, A + 1, A + Cells + 2);
                Grid.AppendTriangle(A, A + Cells + 2, A + Cells + 1);
            }
        Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Grid); });
        Scene->SetSelected(Object, false, true);
    }
    // Starts the tool on the selected object with a known mode and brush size. The frame lets the
    // tool pick up those settings before a test clicks. The result is null if the tool did not
    // start, so callers assert on it first.
    UZVTriSelectTool* Begin()
    {
        auto* Tool = Cast<UZVTriSelectTool>(Tools->BeginToolByName("Tri Select"));
        if (Tool)
        {
            Tool->SelectionProps->SelectionMode = EMeshSelectionToolPrimaryMode::Brush;
            Tool->BrushProperties->BrushSize = 0.2f;  // radius 0.2 × 200 / 2 = 20
            Frame();
        }
        return Tool;
    }

    FDynamicMesh3 Grid;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FTriSelectToolFixture, AClickSelectsTheTrianglesUnderTheBrushAndUndoTakesItBack)
{
    UZVTriSelectTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    EXPECT_NEAR(Tool->GetBrushRadius(), 20.0, 1e-6) << "the size setting is watched";
    ASSERT_NE(Tool->MeshElementsDisplay, nullptr);
    EXPECT_FALSE(Tool->MeshElementsDisplay->Settings->bShowWireframe);
    EXPECT_FALSE(Tool->MeshElementsDisplay->Settings->bShowUVSeams);
    EXPECT_FALSE(Tool->MeshElementsDisplay->Settings->bShowNormalSeams);
    // Counted after the tool has started, so that only the stroke itself can add to the number.
    const int32 Transactions = NumTransactions();
    Click(Center);
    const std::vector<int32> Selected = Tool->GetSelectedTriangles();
    // A non-empty result proves that the click hit the grid, and fewer than 200 triangles proves
    // that the brush limited it.
    ASSERT_FALSE(Selected.empty());
    EXPECT_LT(Selected.size(), size_t(Grid.TriangleCount()));
    // The clicked point is the origin, so a centroid's length is its distance from the brush
    // centre. The triangle (0,0), (20,0), (20,20) has its centroid at about (13.3, 6.7), 14.9 away
    // and inside the radius of 20; its neighbour one column further is 34 away and outside.
    for (int32 TriangleID : Selected)
        EXPECT_LE(Grid.GetTriCentroid(TriangleID).Size(), 20.0 + 1e-9) << TriangleID;
    EXPECT_EQ(NumTransactions(), Transactions + 1);

    History()->Undo();
    EXPECT_TRUE(Tool->GetSelectedTriangles().empty());
    History()->Redo();
    // Vector equality also compares order, so redo must bring back the same IDs in the same
    // sequence.
    EXPECT_EQ(Tool->GetSelectedTriangles(), Selected);

    Tools->CancelOrCompleteActiveTool(false);
    History()->Undo();  // the tool's steps expired with it: this must not reach a gone tool
    EXPECT_FALSE(Tools->HaveActiveTool());
}

// Runs one click per mode on the same grid. Local modes must stay within the brush radius, while
// modes that spread over connection, group, angle or UV island must reach all 200 triangles,
// because the grid is a single flat, connected sheet.
TEST_F(FTriSelectToolFixture, EachModePicksWhatItNames)
{
    struct FCase
    {
        EMeshSelectionToolPrimaryMode Mode;
        bool bWholeGrid;
    };
    for (const FCase& Case : {FCase{EMeshSelectionToolPrimaryMode::Brush, false}, FCase{EMeshSelectionToolPrimaryMode::VolumetricBrush, false},
                              FCase{EMeshSelectionToolPrimaryMode::AngleFiltered, false}, FCase{EMeshSelectionToolPrimaryMode::Visible, false},
                              FCase{EMeshSelectionToolPrimaryMode::AllConnected, true}, FCase{EMeshSelectionToolPrimaryMode::AllInGroup, true},
                              FCase{EMeshSelectionToolPrimaryMode::AllWithinAngle, true}, FCase{EMeshSelectionToolPrimaryMode::ByUVIsland, true}})
    {
        SCOPED_TRACE(int32(Case.Mode));
        // Each case starts its own tool and cancels it at the end, so no selection carries over to
        // the next mode.
        UZVTriSelectTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->SelectionProps->SelectionMode = Case.Mode;
        Click(Center);
        const std::vector<int32> Selected = Tool->GetSelectedTriangles();
        ASSERT_FALSE(Selected.empty());
        // Comparing the two booleans checks both directions: a spreading mode that stops early
        // fails, and so does a local mode that takes everything.
        EXPECT_EQ(Selected.size() == size_t(Grid.TriangleCount()), Case.bWholeGrid);
        if (!Case.bWholeGrid)
            for (int32 TriangleID : Selected)
                EXPECT_LE(Grid.GetTriCentroid(TriangleID).Size(), 20.0 + 1e-9) << TriangleID;
        Tools->CancelOrCompleteActiveTool(false);
    }
}

TEST_F(FTriSelectToolFixture, PanelButtonsEditTheSelectionAndDeleteIsOneStepOnAccept)
{
    UZVTriSelectTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    // The container is assigned before OnToolStarted, so that the tool's own UI has somewhere to
    // put its widgets.
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    ASSERT_NE(Cast<UZVTriSelectToolUI>(Settings->ActiveToolUI.Get()), nullptr);
    ZV::ControlPanel& Panel = *Settings->Panel;

    // The drop-downs list their items in the panel's order, whatever the values.
    auto Mode = FindWidget<ZV::EnumComboSelector>(Panel, "Mode");
    auto Size = FindWidget<ZV::RealSlider>(Panel, "Brush Size");
    ASSERT_TRUE(Mode && Size);
    Mode->SetValue(3);
    EXPECT_EQ(Tool->SelectionProps->SelectionMode, EMeshSelectionToolPrimaryMode::AllWithinAngle);
    Mode->SetValue(7);
    EXPECT_EQ(Tool->SelectionProps->SelectionMode, EMeshSelectionToolPrimaryMode::ByUVIsland);
    // The slider is given 20, but the size that arrives in the tool has to be 10.
    Size->SetValue(20.0);
    EXPECT_FLOAT_EQ(Tool->BrushProperties->BrushSize, 10.0f);
    // Returns to the brush and the small size that Begin had set, so that the next click again
    // selects only part of the grid.
    Mode->SetValue(0);
    Size->SetValue(0.2);

    Click(Center);
    const size_t Brushed = Tool->GetSelectedTriangles().size();
    struct FStep
    {
        const char* Button;
        size_t Expected;
    };
    // The steps build on each other: Invert acts on the brushed triangles and leaves 200 minus
    // Brushed, Clear empties that, and All starts from nothing.
    for (const FStep& Step : {FStep{"Invert", size_t(Grid.TriangleCount()) - Brushed}, FStep{"Clear", 0},
                              FStep{"All", size_t(Grid.TriangleCount())}})
    {
        auto Button = FindButton(Panel, Step.Button);
        ASSERT_NE(Button, nullptr) << Step.Button;
        Button->Execute();
        Frame();
        EXPECT_EQ(Tool->GetSelectedTriangles().size(), Step.Expected) << Step.Button;
    }
    FindButton(Panel, "Clear")->Execute();
    Frame();
    // The same click as before selects the same Brushed triangles again, which gives Grow a known
    // starting size.
    Click(Center);
    FindButton(Panel, "Grow")->Execute();
    Frame();
    EXPECT_GT(Tool->GetSelectedTriangles().size(), Brushed);
    FindButton(Panel, "Delete")->Execute();
    Frame();
    // Delete removes the grown selection, which is larger than Brushed, so the remaining count
    // must be strictly below 200 minus Brushed.
    EXPECT_LT(Tool->GetEditedMesh().TriangleCount(), Grid.TriangleCount() - int32(Brushed));

    // Read before accepting, because the tool and its edited mesh must not be used once it has
    // ended.
    const int32 Remaining = Tool->GetEditedMesh().TriangleCount();
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Update Mesh");
    int32 Committed = 0;
    Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Committed = Mesh.TriangleCount(); });
    EXPECT_EQ(Committed, Remaining);
    // A single undo has to restore all 200 triangles, which shows that the whole edit was
    // committed as one step.
    History()->Undo();
    Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Committed = Mesh.TriangleCount(); });
    EXPECT_EQ(Committed, Grid.TriangleCount());
}
