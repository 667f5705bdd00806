// The ModelGrid editor end to end on the headless application: a grid scene object is selected, the
// editor is started by name, and synthetic presses, drags and releases at pixels draw, fill,
// select and reshape cells; each edit must be one undo step that restores the cells exactly, and the
// preview's chunk meshes together must stay one closed surface, also where an edit meets a chunk border.

#include "ModelGridEditorSettingsReset.h"
#include "PanelTestUtils.h"
#include "ToolsFrameworkFixture.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "MeshScene/ModelGridSO.h"
#include "Tools/ModelGridEditor/ZVModelGridEditorToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/Toolbar.h"

#include "Gizmos/BoxRegionClickGizmo.h"
#include "Gizmos/EdgeOnAxisGizmo.h"
#include "Gizmos/UnitCellRotationGizmo.h"
#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridComponent.h"
#include "BaseGizmos/TransformProxy.h"
#include "Components/DynamicMeshComponent.h"
#include "GridActor/ZVModelGridPreview.h"
#include "GridActor/ZVModelGridActor.h"
#include "Mechanics/ConstructionPlaneMechanic.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellParams.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using ZV::EModelGridCellType;

// The wall of cells (0, j, k), j in -5..4, k in -2..4, faces the camera at x = 0. With the camera
// at (-500, 0, 0), 0.8 pixels per unit: the face centre of cell (0, j, k) is at pixel
// (420 + 40 j, 280 - 40 k), and a drawn cell lands at x = -1 in front of it.
constexpr int32 WallMinJ = -5, WallMaxJ = 4, WallMinK = -2, WallMaxK = 4;

FVector2D PixelOfCell(int32 J, int32 K)
{
    return FVector2D(420 + 40 * J, 280 - 40 * K);
}

/** Where a world point shows in the fixture's 800 x 600 view (camera at (-500, 0, 0) along +X, 90 degrees wide). */
FVector2D PixelOfPoint(const FVector& P)
{
    const double Depth = P.X + 500.0;
    return FVector2D(400 + 400 * P.Y / Depth, 300 - 400 * P.Z / Depth);
}

/** Edges of the preview's chunk meshes, taken together, used by an odd number of triangles: 0 for a
    closed surface. Vertices are matched by position, since chunk meshes share none. */
int32 OpenEdgesOfPreview(UZVModelGridPreview& Preview)
{
    using FPoint = std::tuple<int64, int64, int64>;
    const auto Key = [](const FVector& P) { return FPoint(std::llround(P.X * 16), std::llround(P.Y * 16), std::llround(P.Z * 16)); };
    std::map<std::pair<FPoint, FPoint>, int32> Uses;
    for (const TObjectPtr<UDynamicMeshComponent>& Component : Preview.GetChunkComponents())
    {
        const UE::Geometry::FDynamicMesh3& Mesh = *Component->GetMesh();
        for (const int32 Triangle : Mesh.TriangleIndicesItr())
        {
            const UE::Geometry::FIndex3i T = Mesh.GetTriangle(Triangle);
            for (int32 Corner = 0; Corner < 3; ++Corner)
            {
                const FPoint A = Key(Mesh.GetVertex(T[Corner])), B = Key(Mesh.GetVertex(T[(Corner + 1) % 3]));
                ++Uses[A < B ? std::make_pair(A, B) : std::make_pair(B, A)];
            }
        }
    }
    int32 Open = 0;
    for (const auto& [Edge, Count] : Uses)
        Open += Count % 2;
    return Open;
}

class FModelGridEditorFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        ResetModelGridEditorSettings();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UModelGridEditorTool>(), "Model Grid Editor",
                                                          NewObject<UModelGridEditorToolBuilder>(GetTransientPackage()));
        GridObject = Scene->CreateModelGridSO([](UModelGridSO* Object) {
            ZV::ModelGrid Grid;
            Grid.Initialize(ZV::Vector3d{50, 50, 50});
            ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(EModelGridCellType::Filled);
            for (int32 J = WallMinJ; J <= WallMaxJ; ++J)
                for (int32 K = WallMinK; K <= WallMaxK; ++K)
                    Grid.SetCell(ZV::Vector3i{0, J, K}, Cell);
            Object->SetGrid(std::move(Grid));
        });
        Scene->SetSelected(GridObject, false, true);
        Tool = Cast<UModelGridEditorTool>(Tools->BeginToolByName("Model Grid Editor"));
        ASSERT_NE(Tool, nullptr);
        Frame();
        Before = Snapshot();
        TransactionsBefore = NumTransactions();
    }

    const ZV::ModelGrid& Working() const { return Tool->GetEditorState()->WorkingGrid; }

    ZV::ModelGridCell CellAt(int32 X, int32 Y, int32 Z) const
    {
        bool bInside = false;
        return Working().GetCellInfo(ZV::Vector3i{X, Y, Z}, bInside);
    }

    /** Every cell of the region around the wall, in a fixed order. An empty cell carries no colour:
        a block allocated by an edit reads its untouched empty cells with another colour word. */
    std::vector<ZV::ModelGridCell> Snapshot() const
    {
        std::vector<ZV::ModelGridCell> Cells;
        for (int32 X = -3; X <= 1; ++X)
            for (int32 Y = WallMinJ - 2; Y <= WallMaxJ + 2; ++Y)
                for (int32 Z = WallMinK - 2; Z <= WallMaxK + 2; ++Z)
                {
                    const ZV::ModelGridCell Cell = CellAt(X, Y, Z);
                    Cells.push_back(Cell.CellType == EModelGridCellType::Empty ? ZV::ModelGridCell() : Cell);
                }
        return Cells;
    }

    /** The keys in front of the wall (x = -1) that hold a cell. */
    std::vector<FIntVector> DrawnKeys() const
    {
        std::vector<FIntVector> Keys;
        for (int32 Y = WallMinJ - 2; Y <= WallMaxJ + 2; ++Y)
            for (int32 Z = WallMinK - 2; Z <= WallMaxK + 2; ++Z)
                if (CellAt(-1, Y, Z).CellType != EModelGridCellType::Empty)
                    Keys.emplace_back(-1, Y, Z);
        return Keys;
    }

    static std::vector<FIntVector> KeysInFront(int32 MinJ, int32 MaxJ, int32 MinK, int32 MaxK)
    {
        std::vector<FIntVector> Keys;
        for (int32 J = MinJ; J <= MaxJ; ++J)
            for (int32 K = MinK; K <= MaxK; ++K)
                Keys.emplace_back(-1, J, K);
        return Keys;
    }

    /** Drags from one wall cell to another in small steps, so that every cell between is hovered. */
    void DragAcross(FVector2D From, FVector2D To)
    {
        Move(From);
        Move(From);
        Drag("LeftMouseButton", From, To, 32);
    }

    void ShiftClick(FVector2D Pixel)
    {
        KeyDown("LeftShift");
        Move(Pixel);
        Move(Pixel);
        Click(Pixel);
        KeyUp("LeftShift");
        Move(Pixel);
    }

    /** The edit made one undo step "Edit Grid"; undo restores every cell, redo brings the edit back. */
    void ExpectOneUndoStep()
    {
        ASSERT_EQ(NumTransactions(), TransactionsBefore + 1);
        EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Edit Grid");
        const std::vector<ZV::ModelGridCell> Edited = Snapshot();
        History()->Undo();
        EXPECT_TRUE(Snapshot() == Before);
        History()->Redo();
        EXPECT_TRUE(Snapshot() == Edited);
    }

    UModelGridSO* GridObject = nullptr;
    UModelGridEditorTool* Tool = nullptr;
    std::vector<ZV::ModelGridCell> Before;
    int32 TransactionsBefore = 0;
};
} // namespace

TEST_F(FModelGridEditorFixture, StartsByNameOnTheSelectedGridWithItsCells)
{
    EXPECT_EQ(Tool->ExistingActor.Get(), GridObject->GetGridActor());
    EXPECT_EQ(CellAt(0, 0, 0).CellType, EModelGridCellType::Filled);
    EXPECT_TRUE(Tool->CanAccept());
    EXPECT_EQ(Tool->GetToolInfo().ToolDisplayName.ToString(), "Model Grid Editor");
}

TEST_F(FModelGridEditorFixture, DragDrawsALineOfCellsAsOneUndoStep)
{
    DragAcross(PixelOfCell(-3, 1), PixelOfCell(3, 1));
    EXPECT_EQ(DrawnKeys(), KeysInFront(-3, 3, 1, 1));
    ExpectOneUndoStep();
}

TEST_F(FModelGridEditorFixture, RectangleDragFillsTheRegionAsOneUndoStep)
{
    Tool->ModelSettings->DrawMode = EModelGridDrawMode::Rect2D;
    DragAcross(PixelOfCell(-2, 0), PixelOfCell(1, 2));
    EXPECT_EQ(DrawnKeys(), KeysInFront(-2, 1, 0, 2));
    ExpectOneUndoStep();
}

TEST_F(FModelGridEditorFixture, CtrlDragErasesWallCells)
{
    KeyDown("LeftControl");
    DragAcross(PixelOfCell(-1, 3), PixelOfCell(1, 3));
    KeyUp("LeftControl");
    Move(PixelOfCell(1, 3));
    for (int32 J = -1; J <= 1; ++J)
        EXPECT_EQ(CellAt(0, J, 3).CellType, EModelGridCellType::Empty) << J;
    EXPECT_EQ(CellAt(0, 2, 3).CellType, EModelGridCellType::Filled);
    ExpectOneUndoStep();
}

TEST_F(FModelGridEditorFixture, AnUndoWhileAStrokeIsHeldTakesBackThatStrokeWhole)
{
    // Four cells drawn, then a Ctrl-drag erasing two of them with an undo asked for halfway.
    ExpectUndoDuringAStrokeWaitsForItsRelease(
        PixelOfCell(-2, 1), PixelOfCell(1, 1), PixelOfCell(-2, 1), PixelOfCell(-1, 1), [this] { return Snapshot(); },
        [](const auto& A, const auto& B) { return A == B; }, "LeftControl");
    History()->Undo();
    EXPECT_TRUE(DrawnKeys().empty());
}

TEST_F(FModelGridEditorFixture, EditsAtChunkBordersKeepThePreviewClosed)
{
    // Cell (0, 0, 0) has its -X, -Y and -Z neighbours in other 16-cell chunks; erasing it must bring
    // back the faces of the neighbours in those chunks too, and undo must take them away again.
    ASSERT_NE(Tool->PreviewGeometry.Get(), nullptr);
    EXPECT_EQ(OpenEdgesOfPreview(*Tool->PreviewGeometry), 0);
    KeyDown("LeftControl");
    Move(PixelOfCell(0, 0));
    Move(PixelOfCell(0, 0));
    Click(PixelOfCell(0, 0));
    KeyUp("LeftControl");
    Frame();
    Frame();
    ASSERT_EQ(CellAt(0, 0, 0).CellType, EModelGridCellType::Empty);
    EXPECT_EQ(OpenEdgesOfPreview(*Tool->PreviewGeometry), 0);

    // A cell drawn in front of the wall, on the -X side of the chunk border at x = 0, where the
    // wall cell behind it loses its face.
    Move(PixelOfCell(-1, 0));
    Move(PixelOfCell(-1, 0));
    Click(PixelOfCell(-1, 0));
    Frame();
    Frame();
    ASSERT_EQ(CellAt(-1, -1, 0).CellType, EModelGridCellType::Filled);
    EXPECT_EQ(OpenEdgesOfPreview(*Tool->PreviewGeometry), 0);

    History()->Undo();
    History()->Undo();
    Frame();
    Frame();
    EXPECT_TRUE(Snapshot() == Before);
    EXPECT_EQ(OpenEdgesOfPreview(*Tool->PreviewGeometry), 0);
}

TEST_F(FModelGridEditorFixture, ShiftClickSelectsMovesAndClearsTheSelection)
{
    ShiftClick(PixelOfCell(2, 0));
    ASSERT_TRUE(Tool->IsCellSelected());
    EXPECT_EQ(Tool->GetSelectedKey(), FIntVector(0, 2, 0));
    ASSERT_NE(Tool->BoxPartsClickGizmo.Get(), nullptr);
    EXPECT_TRUE(Tool->BoxPartsClickGizmo->bVisible);

    ShiftClick(PixelOfCell(-2, 3));
    ASSERT_TRUE(Tool->IsCellSelected());
    EXPECT_EQ(Tool->GetSelectedKey(), FIntVector(0, -2, 3));

    ShiftClick(Empty);
    EXPECT_FALSE(Tool->IsCellSelected());
    EXPECT_FALSE(Tool->BoxPartsClickGizmo->bVisible);
    EXPECT_EQ(NumTransactions(), TransactionsBefore);
    EXPECT_TRUE(Snapshot() == Before);
}

TEST_F(FModelGridEditorFixture, ShiftClickOnTheSelectedCellDeselectsItThroughItsGizmos)
{
    // A solid cell lies under its box-parts gizmo; a slab's face centre under its rotation circle.
    // Both gizmos capture before the tool, and neither may take the Shift+click meant for it.
    ShiftClick(PixelOfCell(2, 0));
    ASSERT_TRUE(Tool->IsCellSelected());
    ASSERT_TRUE(Tool->BoxPartsClickGizmo->bVisible);
    ShiftClick(PixelOfCell(2, 0));
    EXPECT_FALSE(Tool->IsCellSelected());
    EXPECT_FALSE(Tool->BoxPartsClickGizmo->bVisible);
    EXPECT_EQ(CellAt(0, 2, 0).CellType, EModelGridCellType::Filled);
    EXPECT_EQ(NumTransactions(), TransactionsBefore);

    ShiftClick(PixelOfCell(2, 0));
    Click(PixelOfCell(2, 0));
    const ZV::ModelGridCell Slab = CellAt(0, 2, 0);
    ASSERT_EQ(Slab.CellType, EModelGridCellType::Slab);
    ASSERT_TRUE(Tool->UnitCellRotationGizmo->bVisible);
    const int32 StepsWithSlab = NumTransactions();
    ShiftClick(PixelOfCell(2, 0));
    EXPECT_FALSE(Tool->IsCellSelected());
    EXPECT_FALSE(Tool->UnitCellRotationGizmo->bVisible);
    EXPECT_TRUE(CellAt(0, 2, 0) == Slab);
    EXPECT_EQ(NumTransactions(), StepsWithSlab);
}

TEST_F(FModelGridEditorFixture, EdgeGizmoDragRaisesTheSlabAsOneUndoStep)
{
    ShiftClick(PixelOfCell(2, 1));
    Click(PixelOfCell(2, 1));
    ASSERT_EQ(CellAt(0, 2, 1).CellType, EModelGridCellType::Slab);
    ASSERT_EQ((CellAt(0, 2, 1).CellData >> 12) & 0xF, 7u);
    Before = Snapshot();
    TransactionsBefore = NumTransactions();
    UEdgeOnAxisGizmo* Edge = Tool->EdgeGizmoA.Get();
    ASSERT_TRUE(Edge && Edge->bVisible);

    // From the edge's middle to where the middle stands at full height, in many steps.
    FVector Start, End;
    Edge->GetWorldEdge(Start, End);
    const FVector Middle = (Start + End) * 0.5;
    const FVector Top = Middle + Edge->GetWorldAxis() * (Edge->MaxValue - Edge->CurrentValue);
    Move(PixelOfPoint(Middle));
    Drag("LeftMouseButton", PixelOfPoint(Middle), PixelOfPoint(Top), 8);

    EXPECT_FALSE(Edge->bDragging);
    const ZV::ModelGridCell Raised = CellAt(0, 2, 1);
    EXPECT_EQ(Raised.CellType, EModelGridCellType::Slab);
    EXPECT_EQ((Raised.CellData >> 12) & 0xF, 15u);
    EXPECT_TRUE(Tool->IsCellSelected());
    Frame();
    Frame();
    EXPECT_EQ(OpenEdgesOfPreview(*Tool->PreviewGeometry), 0);
    ExpectOneUndoStep();
}

TEST_F(FModelGridEditorFixture, ClickOnTheBoxPartsGizmoFaceMakesASlab)
{
    ShiftClick(PixelOfCell(2, 0));
    ASSERT_TRUE(Tool->IsCellSelected());
    Click(PixelOfCell(2, 0));
    const ZV::ModelGridCell Cell = CellAt(0, 2, 0);
    ASSERT_EQ(Cell.CellType, EModelGridCellType::Slab);
    EXPECT_EQ(ZV::ModelGridCellParams::GetDirection(Cell.CellData), ZV::ModelGridAxisDirection::MinusX);
    EXPECT_EQ((Cell.CellData >> 12) & 0xF, 7u);
    EXPECT_TRUE(DrawnKeys().empty());
    ExpectOneUndoStep();
}

TEST_F(FModelGridEditorFixture, ShapeSettingsEditTheSelectedCellAsOneUndoStep)
{
    ShiftClick(PixelOfCell(2, 0));
    Click(PixelOfCell(2, 0));
    ASSERT_EQ(CellAt(0, 2, 0).CellType, EModelGridCellType::Slab);
    Before = Snapshot();
    TransactionsBefore = NumTransactions();
    ASSERT_TRUE(Tool->CellSettings_StandardRST->IsPropertySetEnabled());

    // Values beyond a field's range are stored as its largest value.
    Tool->CellSettings_StandardRST->DimensionZ.SelectedIndex = 3;
    Tool->CellSettings_StandardRST->TranslateX.SelectedIndex = 40;
    Frame();
    const uint64 Word = CellAt(0, 2, 0).CellData;
    EXPECT_EQ((Word >> 12) & 0xF, 3u);
    EXPECT_EQ((Word >> 24) & 0x1F, 31u);
    ExpectOneUndoStep();
}

TEST_F(FModelGridEditorFixture, RotateActionTurnsTheSelectedShapedCell)
{
    ShiftClick(PixelOfCell(2, 0));
    Click(PixelOfCell(2, 0));
    ASSERT_EQ(CellAt(0, 2, 0).CellType, EModelGridCellType::Slab);
    const uint64 Original = CellAt(0, 2, 0).CellData;
    Before = Snapshot();
    TransactionsBefore = NumTransactions();
    ASSERT_TRUE(Tool->ExecuteAction(10530));
    EXPECT_NE(CellAt(0, 2, 0).CellData, Original);
    ExpectOneUndoStep();
    for (int32 Turn = 0; Turn < 3; ++Turn)
        Tool->ExecuteAction(10530);
    EXPECT_EQ(CellAt(0, 2, 0).CellData, Original);
}

TEST_F(FModelGridEditorFixture, AcceptWritesTheCellsAndRetiresTheEditSteps)
{
    DragAcross(PixelOfCell(0, 1), PixelOfCell(2, 1));
    ASSERT_EQ(NumTransactions(), TransactionsBefore + 1);
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Frame();
    int32 Found = 0;
    GridObject->GetGridActor()->GetGrid()->ProcessGrid([&](const ZV::ModelGrid& Grid) {
        bool bInside = false;
        for (int32 J = 0; J <= 2; ++J)
            Found += Grid.GetCellInfo(ZV::Vector3i{-1, J, 1}, bInside).CellType == EModelGridCellType::Filled ? 1 : 0;
    });
    EXPECT_EQ(Found, 3);
    // The working grid the stroke edited is gone with the tool: its step expired and left the history.
    for (const FChangeHistoryTransaction& Transaction : History()->GetTransactions())
        EXPECT_NE(Transaction.Description.ToString(), "Edit Grid");

    // The accepted edit is one step of its own that undo takes back and redo brings again.
    ASSERT_EQ(History()->GetTransactions().back().Description.ToString(), "Update Grid");
    auto CountDrawn = [&] {
        int32 Count = 0;
        GridObject->GetGridActor()->GetGrid()->ProcessGrid([&](const ZV::ModelGrid& Grid) {
            bool bInside = false;
            for (int32 J = 0; J <= 2; ++J)
                Count += Grid.GetCellInfo(ZV::Vector3i{-1, J, 1}, bInside).CellType == EModelGridCellType::Filled ? 1 : 0;
        });
        return Count;
    };
    History()->Undo();
    EXPECT_EQ(CountDrawn(), 0);
    History()->Redo();
    EXPECT_EQ(CountDrawn(), 3);
}

TEST_F(FModelGridEditorFixture, ThreeEscapesInARowCancelTheTool)
{
    EXPECT_TRUE(Tools->CancelOrCompleteActiveTool(false));
    EXPECT_TRUE(Tools->HaveActiveTool());
    EXPECT_TRUE(Tools->CancelOrCompleteActiveTool(false));
    EXPECT_TRUE(Tools->HaveActiveTool());
    // An edit between Escapes starts the count again.
    DragAcross(PixelOfCell(0, 1), PixelOfCell(1, 1));
    Tools->CancelOrCompleteActiveTool(false);
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_TRUE(Tools->HaveActiveTool());
    Tools->CancelOrCompleteActiveTool(false);
    EXPECT_FALSE(Tools->HaveActiveTool());
}

TEST_F(FModelGridEditorFixture, OversizedBrushStaysWithinTheGrid)
{
    Tool->ModelSettings->DrawMode = EModelGridDrawMode::Brush2D;
    Tool->BrushSettings->BrushRadius = 1 << 30;
    Tool->BrushSettings->BrushShape = EModelGridEditorBrushShape::Square;
    Move(PixelOfCell(0, 0));
    Click(PixelOfCell(0, 0));
    // The whole x = -1 layer of the grid is filled, and no key outside it was asked for.
    EXPECT_EQ(CellAt(-1, -128, -128).CellType, EModelGridCellType::Filled);
    EXPECT_EQ(CellAt(-1, 127, 127).CellType, EModelGridCellType::Filled);
    EXPECT_TRUE(Working().GetModifiedKeyBounds(0).Max.y <= 127);
}

TEST_F(FModelGridEditorFixture, PanelAndPaletteDriveTheModes)
{
    UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
    Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    Settings->OnToolStarted(Tool);
    auto* ToolUI = Cast<UZVModelGridEditorToolUI>(Settings->ActiveToolUI.Get());
    ASSERT_NE(ToolUI, nullptr);
    ASSERT_EQ(Settings->ExtraPanels.size(), 1u);
    EXPECT_EQ(Settings->ExtraPanels[0].Placement.Mode, 1);
    EXPECT_EQ(Settings->ExtraPanels[0].Placement.Anchor.x, 0.5f);
    const ZV::ControlPanel& Panel = *Settings->Panel;
    const auto ToolMode = FindWidget<ZV::EnumButtonSet>(Panel, "Tool Mode");
    const auto DrawMode = FindWidget<ZV::EnumComboSelector>(Panel, "Draw Mode");
    ASSERT_TRUE(ToolMode && DrawMode);
    std::vector<std::shared_ptr<ZV::ToggleButton>> Toggles;
    for (const auto& Widget : ToolUI->SubToolsPalette->Widgets)
        Toggles.push_back(std::dynamic_pointer_cast<ZV::ToggleButton>(Widget));
    ASSERT_EQ(Toggles.size(), 6u);
    const auto OnToggles = [&Toggles] {
        std::vector<std::string> On;
        for (const auto& Toggle : Toggles)
            if (Toggle->GetValue())
                On.push_back(Toggle->GetLabel());
        return On;
    };
    EXPECT_EQ(OnToggles(), std::vector<std::string>{"Single"});

    ToolMode->SetValue(1);
    Frame();
    EXPECT_EQ(Tool->Settings->EditingMode, EModelGridEditorToolType::Paint);
    EXPECT_FALSE(Tool->ModelSettings->IsPropertySetEnabled());
    EXPECT_TRUE(OnToggles().empty());

    Toggles[3]->SetValue(true);
    Frame();
    EXPECT_EQ(Tool->Settings->EditingMode, EModelGridEditorToolType::Model);
    EXPECT_EQ(Tool->ModelSettings->DrawMode, EModelGridDrawMode::Brush2D);
    EXPECT_TRUE(Tool->ModelSettings->IsPropertySetEnabled());
    EXPECT_EQ(OnToggles(), std::vector<std::string>{"Brush2D"});

    DrawMode->SetValue(4);
    EXPECT_EQ(OnToggles(), std::vector<std::string>{"Fill2D"});
}

TEST_F(FModelGridEditorFixture, MovingThePlaneGizmoMovesTheGridAndAcceptPlacesTheActorThere)
{
    ASSERT_NE(Tool->PlaneMechanic.Get(), nullptr);
    ASSERT_NE(Tool->PlaneMechanic->PlaneTransformProxy.Get(), nullptr);
    Tool->PlaneMechanic->PlaneTransformProxy->SetTransform(FTransform(FQuat::Identity, FVector(0, 0, 100)));
    EXPECT_EQ(Tool->GetEditorState()->GridFrame.Origin, FVector(0, 0, 100));
    ASSERT_TRUE(Tools->AcceptActiveTool());
    EXPECT_EQ(GridObject->GetGridActor()->GetActorLocation(), FVector(0, 0, 100));
    EXPECT_EQ(GridObject->GetGridActor()->GetActorScale3D(), FVector(1, 1, 1));
}

TEST_F(FModelGridEditorFixture, EachMaterialListEntryPaintsWithItsOwnTableEntry)
{
    // Ids that do not run from 0: entry i of the list must still be what a painted cell draws with.
    Tools->CancelOrCompleteActiveTool(true);
    ASSERT_FALSE(Tools->HaveActiveTool());
    UZVGridMaterialSet* Materials = GridObject->GetGridActor()->GetGridComponent()->GetGridMaterials();
    ASSERT_NE(Materials, nullptr);
    Materials->ExternalMaterials = {{nullptr, "Red", FZVGridMaterialID{1, 3}}, {nullptr, "Blue", FZVGridMaterialID{1, 7}}};
    Tool = Cast<UModelGridEditorTool>(Tools->BeginToolByName("Model Grid Editor"));
    ASSERT_NE(Tool, nullptr);
    Frame();
    const std::vector<FGridMaterialListItem>& List = Tool->ColorSettings->AvailableMaterials;
    ASSERT_EQ(List.size(), 3u);
    Tool->Settings->EditingMode = EModelGridEditorToolType::Paint;
    Frame();
    const FZVGridMaterialTable& Table = *Tool->GetEditorState()->MaterialTable;
    for (const int32 Entry : {1, 2})
    {
        Tool->ColorSettings->SelectedMaterialIndex = Entry;
        Move(PixelOfCell(Entry, 0));
        Click(PixelOfCell(Entry, 0));
        const ZV::ModelGridCell Cell = CellAt(0, Entry, 0);
        const int32 Slot = Table.GetMaterialIndex(Cell.MaterialType, Cell.Color.ToWord());
        EXPECT_EQ(Slot, Entry);
        EXPECT_EQ(Table.Names[size_t(Slot)], List[size_t(Entry)].Name);
    }
}

TEST_F(FModelGridEditorFixture, RotatingTheSelectedCellDuringAStrokeWaitsForTheRelease)
{
    // Raised above the ground, the camera sees the ground in front of the wall.
    Actor->SetCameraTransform(FTransform(FQuat::Identity, FVector(-500, 0, 150)));
    Frame();
    const auto FaceOf = [this](int32 J, int32 K) { return Tools->GetCurrentViewInfo().WorldToPixel(FVector(0, 50 * J + 25, 50 * K + 25)); };
    ShiftClick(FaceOf(2, 0));
    Click(FaceOf(2, 0));
    ASSERT_EQ(CellAt(0, 2, 0).CellType, EModelGridCellType::Slab);
    const uint64 Original = CellAt(0, 2, 0).CellData;
    Before = Snapshot();
    TransactionsBefore = NumTransactions();

    // An erase stroke that starts on the ground beside the wall (no cell along that ray) keeps the
    // selection until it meets a cell. The stroke is driven as the tool's drag target drives it.
    const FVector2D Ground = Tools->GetCurrentViewInfo().WorldToPixel(FVector(-150, 400, 0));
    const auto RayAt = [this](FVector2D Pixel) { return Tools->GetCurrentViewInfo().PixelToWorldRay(Pixel); };
    KeyDown("LeftControl");
    Move(Ground);
    Move(Ground);
    Tool->OnStrokeBegin(RayAt(Ground), Ground, false);
    ASSERT_TRUE(Tool->IsStrokeHeld());
    ASSERT_TRUE(Tool->IsCellSelected());
    ASSERT_TRUE(Tool->ExecuteAction(10530));
    EXPECT_EQ(CellAt(0, 2, 0).CellData, Original) << "the shape edit waits for the release";
    for (int32 J = -3; J <= -1; ++J)
        Tool->OnStrokeUpdate(RayAt(FaceOf(J, 3)), FaceOf(J, 3));
    Tool->OnStrokeEnd(RayAt(FaceOf(-1, 3)), FaceOf(-1, 3));
    KeyUp("LeftControl");
    Frame();
    EXPECT_EQ(CellAt(0, -2, 3).CellType, EModelGridCellType::Empty) << "the stroke erased";
    EXPECT_FALSE(Tool->IsStrokeHeld());
    EXPECT_NE(CellAt(0, 2, 0).CellData, Original) << "turned once the stroke was released";

    // Every edit since is in the history: undoing its steps brings back every cell.
    const int32 Steps = NumTransactions() - TransactionsBefore;
    EXPECT_GE(Steps, 1);
    for (int32 Step = 0; Step < Steps; ++Step)
        History()->Undo();
    EXPECT_TRUE(Snapshot() == Before);
    EXPECT_EQ(CellAt(0, 2, 0).CellData, Original);
}
