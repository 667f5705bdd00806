/*
 * Drives the scene object list with simulated mouse and keyboard input and checks the selection,
 * visibility and undo steps that result. A selection gesture only queues a deferred action on the
 * scene; the selection changes when RunDeferredActions is called. ClickRow and Chord do both,
 * while a bare Click or DragTo leaves the queue for the test to inspect. The last test skips the
 * window and applies selection requests to plain vectors.
 */
#include "PanelsTestFixture.h"

#include "FrameworkUI/ZVSceneBrowser.h"
#include "MeshScene/SceneHistoryManager.h"
#include "ZorvaneUI/ControlPanel.h"

#include <vector>

namespace
{
class FSceneBrowserTest : public FPanelsFixture
{
protected:
    void SetUp() override
    {
        FPanelsFixture::SetUp();
        Browser = NewObject<UZVSceneBrowser>(GetTransientPackage());
        Browser->Initialize();
        // Only the list is drawn, not the panel around it, so that row positions can be counted
        // from ContentStart.
        Draw = [this](UIActionList&) { Browser->ObjectList->Draw(); };
    }

    /** A mesh object with the requested id, appended at the end of the scene. */
    UDynamicMeshSO* AddObject(int32 ObjectId)
    {
        // One triangle is enough, since the tests look at ids, order, selection and visibility and
        // not at the shape.
        UE::Geometry::FDynamicMesh3 Mesh;
        Mesh.AppendVertex(FVector(0, 0, 0));
        Mesh.AppendVertex(FVector(0, 50, 0));
        Mesh.AppendVertex(FVector(0, 0, 50));
        Mesh.AppendTriangle(0, 1, 2);
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
            [&](UDynamicMeshSO* New) { New->InitializeFromMesh(App->GetWorld(), Mesh); }, ObjectId);
        Objects.push_back(Object);
        return Object;
    }
    void AddObjects(int32 Count)
    {
        for (int32 Index = 0; Index < Count; ++Index)
            AddObject(-1);
    }

    /** Where row Row's name is drawn: table rows are a frame high plus the cell padding. */
    ImVec2 RowPoint(int32 Row) const
    {
        // Adding half a row aims at the middle of the row: with a pitch of 24, row 2 is hit 24 *
        // 2.5 = 60 below ContentStart. The offset of 150 to the right keeps the point clear of the
        // checkbox.
        const float Pitch = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
        return ImVec2(ContentStart.x + 150.0f, ContentStart.y + Pitch * (float(Row) + 0.5f));
    }
    ImVec2 CheckboxPoint(int32 Row) const
    {
        return ImVec2(ContentStart.x + ImGui::GetFrameHeight() * 0.5f + 4.0f, RowPoint(Row).y);
    }

    /** A gesture: its frames, then the tools framework's run of the deferred actions. */
    void ClickRow(int32 Row, bool bCtrl = false, bool bShift = false)
    {
        // The modifiers are held for the frames of the click alone, so they cannot leak into the
        // next gesture.
        SetModifiers(bCtrl, bShift);
        Click(RowPoint(Row));
        SetModifiers(false, false);
        Scene->RunDeferredActions();
    }
    void Chord(ImGuiKey_ Key, bool bCtrl)
    {
        SetModifiers(bCtrl, false);
        PressKey(Key);
        SetModifiers(false, false);
        Scene->RunDeferredActions();
    }

    // Turns row numbers into object pointers in the order given. Comparing the result with
    // GetSelection therefore checks the order of the selection as well as its members.
    std::vector<UZVSceneObject*> Selected(std::initializer_list<int> Indices) const
    {
        std::vector<UZVSceneObject*> Out;
        for (int Index : Indices)
            Out.push_back(Objects[size_t(Index)]);
        return Out;
    }
    // Counts undo steps by their description, so other transactions in the same history, whatever
    // made them, do not disturb the number.
    int32 SelectionChanges() const
    {
        int32 Count = 0;
        for (const FChangeHistoryTransaction& Transaction : Tools->GetSceneHistory()->GetTransactions())
            Count += Transaction.Description.ToString() == "Selection Change" ? 1 : 0;
        return Count;
    }

    UZVSceneBrowser* Browser = nullptr;
    // Filled in order of creation, which is also the displayed order, so index and row number
    // agree until an object is deleted.
    std::vector<UZVSceneObject*> Objects;
};
} // namespace

TEST_F(FSceneBrowserTest, PanelIsACollapsibleSceneWindowHoldingTheList)
{
    EXPECT_EQ(Browser->Panel->GetTitle(), "Scene");
    EXPECT_TRUE(Browser->Panel->GetFlags() & ZV::Widget::Collapsible);
    ASSERT_EQ(Browser->Panel->Sections.size(), 1u);
    EXPECT_EQ(Browser->Panel->Sections[0].Rows[0][0], Browser->ObjectList);
    EXPECT_EQ(Browser->ObjectList->GetTypeCode() >> 32, 29555u);
    EXPECT_FALSE(Browser->ObjectList->CapturesKeyboard());
}

TEST_F(FSceneBrowserTest, ClickSelectsOneAndCtrlClickTogglesEachAsOneUndoStep)
{
    AddObjects(3);
    Step();
    ClickRow(1);
    EXPECT_EQ(Scene->GetSelection(), Selected({1}));
    EXPECT_EQ(SelectionChanges(), 1);

    // Ctrl+click appends a row that is not selected and removes one that is: {1} becomes {1, 2}
    // here and {2} after the next click. Each click adds its own undo step.
    ClickRow(2, true);
    EXPECT_EQ(Scene->GetSelection(), Selected({1, 2}));
    ClickRow(1, true);
    EXPECT_EQ(Scene->GetSelection(), Selected({2}));
    EXPECT_EQ(SelectionChanges(), 3);

    ClickRow(0);
    EXPECT_EQ(Scene->GetSelection(), Selected({0}));
    EXPECT_EQ(SelectionChanges(), 4);
    EXPECT_TRUE(Browser->ObjectList->PendingSelection.empty());

    // Undo takes back the plain click on row 0 alone and restores the selection it replaced, {2}.
    Tools->GetSceneHistory()->Undo();
    EXPECT_EQ(Scene->GetSelection(), Selected({2}));
}

TEST_F(FSceneBrowserTest, ShiftClickSelectsTheDisplayedRangeNotTheRangeOfIds)
{
    // Displayed in scene order 1, 40, 7: the range from the first row to the last is all three,
    // though id 40 lies outside ids 1 to 7.
    AddObject(1);
    AddObject(40);
    AddObject(7);
    AddObject(2);
    Step();
    ClickRow(0);
    ClickRow(2, false, true);
    EXPECT_EQ(Scene->GetSelection(), Selected({0, 1, 2}));

    // Upwards from the same anchor after a Ctrl click moved it to row 3.
    ClickRow(3, true);
    // The Ctrl click left {0, 1, 2, 3} with the anchor on row 3. The Shift click replaces that
    // with the rows from the anchor to the clicked one, anchor first, hence 3, 2, 1 and not 1, 2,
    // 3.
    ClickRow(1, false, true);
    EXPECT_EQ(Scene->GetSelection(), Selected({3, 2, 1}));
    EXPECT_EQ(SelectionChanges(), 4);
}

TEST_F(FSceneBrowserTest, CtrlASelectsEveryMeshAndEscapeClearsWhileTheListHasFocus)
{
    AddObjects(3);
    Step();
    ClickRow(0);
    // Selecting everything replaces {0} in one step, so the count goes from 1 to 2 and not up by
    // one for each row added.
    Chord(ImGuiKey_A, true);
    EXPECT_EQ(Scene->GetSelection(), Selected({0, 1, 2}));
    EXPECT_EQ(SelectionChanges(), 2);

    Chord(ImGuiKey_A, false); // A alone is no gesture
    EXPECT_EQ(SelectionChanges(), 2);

    Chord(ImGuiKey_Escape, false);
    EXPECT_TRUE(Scene->GetSelection().empty());
    EXPECT_EQ(SelectionChanges(), 3);

    Chord(ImGuiKey_Escape, false); // nothing left to clear
    EXPECT_EQ(Scene->GetNumDeferredActions(), 0);
    EXPECT_EQ(SelectionChanges(), 3);
}

TEST_F(FSceneBrowserTest, BoxDragSelectsTheRowsItCoversAsOneUndoStep)
{
    AddObjects(4);
    Step();
    ClickRow(3);
    DragTo(RowPoint(0), RowPoint(2));
    // However many frames the drag takes, it queues one action and so makes one undo step. Without
    // Ctrl the box replaces the earlier selection of row 3.
    EXPECT_EQ(Scene->GetNumDeferredActions(), 1);
    Scene->RunDeferredActions();
    EXPECT_EQ(Scene->GetSelection(), Selected({0, 1, 2}));
    EXPECT_EQ(SelectionChanges(), 2);

    // From the empty space below the rows up to row 3, adding with Ctrl held.
    SetModifiers(true, false);
    // The fixed height of 500 lies below the four rows. The box covers row 3 alone; rows 0 to 2
    // stay selected because Ctrl adds to the selection.
    DragTo(ImVec2(RowPoint(0).x, 500.0f), RowPoint(3));
    SetModifiers(false, false);
    Scene->RunDeferredActions();
    EXPECT_EQ(Scene->GetSelection(), Selected({0, 1, 2, 3}));
    EXPECT_EQ(SelectionChanges(), 3);
}

TEST_F(FSceneBrowserTest, EmptySceneDrawsNoRowsAndABoxSelectsNothing)
{
    Step();
    DragTo(ImVec2(100.0f, 20.0f), ImVec2(100.0f, 300.0f));
    // A box that covers no row while nothing is selected must queue no action, or an undo step
    // that changes nothing would be recorded.
    EXPECT_EQ(Scene->GetNumDeferredActions(), 0);
    EXPECT_EQ(SelectionChanges(), 0);
}

TEST_F(FSceneBrowserTest, CheckboxHidesAtOnceWithoutChangingTheSelection)
{
    AddObjects(2);
    Step();
    ClickRow(0);
    // Visibility bypasses the deferred queue: it has changed before any RunDeferredActions. The
    // click must also not count as a click on the row, or row 1 would replace row 0 in the
    // selection.
    Click(CheckboxPoint(1));
    EXPECT_FALSE(Objects[1]->IsVisible());
    EXPECT_TRUE(Objects[0]->IsVisible());
    EXPECT_EQ(Scene->GetNumDeferredActions(), 0);
    EXPECT_EQ(Scene->GetSelection(), Selected({0}));
}

TEST_F(FSceneBrowserTest, GesturesQueuedBeforeTheTickEachApplyTheirOwnSelection)
{
    AddObjects(3);
    Step();
    // Bare clicks, so both actions wait in the queue together. Each must carry its own requests:
    // run in order, the first selects row 0 and the second replaces it with row 2.
    Click(RowPoint(0));
    Click(RowPoint(2));
    EXPECT_EQ(Scene->GetNumDeferredActions(), 2);
    Scene->RunDeferredActions();
    EXPECT_EQ(Scene->GetSelection(), Selected({2}));
}

TEST_F(FSceneBrowserTest, ObjectDeletedBeforeTheChangeRunsIsLeftOut)
{
    AddObjects(2);
    Step();
    ClickRow(0);
    SetModifiers(true, false);
    Click(RowPoint(1));
    SetModifiers(false, false);
    // The queued action was to add row 1 to the selection, but its object goes before the action
    // runs. The action must cope with that and leave row 0 selected.
    Scene->DeleteSceneObject(Objects[1]);
    Scene->RunDeferredActions();
    EXPECT_EQ(Scene->GetSelection(), Selected({0}));
}

TEST(FSceneListSelectionTest, RequestsApplyOverDisplayPositions)
{
    using FRequest = FZVSceneListSelection::FRequest;
    using EType = FRequest::EType;
    // These addresses belong to no real object. ApplyRequests may compare and copy the pointers
    // but must not follow them.
    UZVSceneObject* const A = reinterpret_cast<UZVSceneObject*>(0x10);
    UZVSceneObject* const B = reinterpret_cast<UZVSceneObject*>(0x20);
    UZVSceneObject* const C = reinterpret_cast<UZVSceneObject*>(0x30);
    const std::vector<UZVSceneObject*> Displayed = {A, B, C};
    struct FCase
    {
        std::vector<UZVSceneObject*> Start;
        std::vector<FRequest> Requests;
        std::vector<UZVSceneObject*> Expected;
    };
    // A request holds its kind, whether to select or deselect, and the first and last display
    // position, both included. Range 2 to 0 runs backwards and gives C, B, A. Range -5 to 1 is cut
    // to 0 to 1 and gives A, B, while 5 to 9 and -3 to -1 miss the list and change nothing.
    // Deselecting A from {A, B, A} removes both copies. Requests apply in order, so the last case
    // clears C before it adds B.
    const FCase Cases[] = {
        {{B}, {{EType::SetAll, true, 0, 0}}, {A, B, C}},
        {{A, B}, {{EType::SetAll, false, 0, 0}}, {}},
        {{}, {{EType::SetRange, true, 2, 0}}, {C, B, A}},
        {{B}, {{EType::SetRange, true, 0, 1}}, {B, A}}, // B is not listed twice
        {{A, B, A}, {{EType::SetRange, false, 0, 0}}, {B}},
        {{A}, {{EType::SetRange, true, 5, 9}, {EType::SetRange, true, -3, -1}}, {A}},
        {{}, {{EType::SetRange, true, -5, 1}}, {A, B}},
        {{C}, {{EType::SetAll, false, 0, 0}, {EType::SetRange, true, 1, 1}}, {B}},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<UZVSceneObject*> Selection = Case.Start;
        FZVSceneListSelection::ApplyRequests(Case.Requests, Displayed, Selection);
        EXPECT_EQ(Selection, Case.Expected);
    }
}
