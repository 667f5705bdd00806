// The scene's ModelGrid editor on the headless application: started with no grid it draws on a new
// grid that accept makes a selected grid scene object (undo removes it, redo brings it back); an
// undo or redo reaching history older than the editor ends the editor first, so it never writes
// into an object that history took away; "Hit World" draws on the scene's meshes; and a Ctrl-drag of
// the shown plane gizmo puts the grid onto the surface under the pointer.

#include "GizmoHandlePixel.h"
#include "ModelGridEditorSettingsReset.h"
#include "ToolsFrameworkFixture.h"

#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridActor.h"
#include "Mechanics/ConstructionPlaneMechanic.h"
#include "MeshScene/ModelGridSO.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "Tools/ModelGridEditor/ZVModelGridEditorToolBuilder.h"
#include "ZorvaneGrid/ModelGrid.h"

namespace
{
using ZV::EModelGridCellType;

class FModelGridEditorSceneFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        ResetModelGridEditorSettings();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UModelGridEditorTool>(), "Edit Grid",
                                                          NewObject<UZVModelGridEditorToolBuilder>(GetTransientPackage()));
    }
    UModelGridEditorTool* BeginEditor()
    {
        auto* Tool = Cast<UModelGridEditorTool>(Tools->BeginToolByName("Edit Grid"));
        Frame();
        return Tool;
    }
    /** A click on the view centre, after the hover there found its target. */
    void ClickCenter()
    {
        Move(Center);
        Move(Center);
        Click(Center);
    }
    static bool IsFilled(UModelGridSO* Object, const ZV::Vector3i& Key)
    {
        bool bFilled = false;
        Object->GetGridActor()->GetGrid()->ProcessGrid([&](const ZV::ModelGrid& Grid) { bFilled = !Grid.IsCellEmpty(Key); });
        return bFilled;
    }
    UModelGridSO* OnlyGridObject() const
    {
        return Scene->GetNumObjects() == 1 ? Cast<UModelGridSO>(Scene->GetAllObjects()[0]) : nullptr;
    }
};
} // namespace

TEST_F(FModelGridEditorSceneFixture, FromAnEmptySceneAcceptMakesASelectedGridObjectThatUndoTakesBack)
{
    // Looking down at the ground: the view centre meets it at x = 19.6, inside cell (0, 0, 0).
    Actor->SetCameraTransform(FTransform(FRotator(-30, 0, 0).Quaternion(), FVector(-500, 0, 300)));
    Frame();
    UModelGridEditorTool* Tool = BeginEditor();
    ASSERT_NE(Tool, nullptr);
    EXPECT_FALSE(Tool->ExistingActor.IsValid());
    EXPECT_FALSE(Tool->CanAccept()) << "nothing drawn yet";
    ClickCenter();
    ASSERT_TRUE(Tool->CanAccept());
    ASSERT_TRUE(Tools->AcceptActiveTool());
    Frame();

    UModelGridSO* Created = OnlyGridObject();
    ASSERT_NE(Created, nullptr);
    EXPECT_TRUE(IsFilled(Created, ZV::Vector3i(0, 0, 0)));
    EXPECT_TRUE((Scene->GetSelection() == std::vector<UZVSceneObject*>{Created}));
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "New Grid Actor");

    History()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), 0);
    History()->Redo();
    ASSERT_EQ(OnlyGridObject(), Created);
    EXPECT_TRUE(IsFilled(Created, ZV::Vector3i(0, 0, 0)));
    EXPECT_TRUE((Scene->GetSelection() == std::vector<UZVSceneObject*>{Created}));
}

TEST_F(FModelGridEditorSceneFixture, UndoOrRedoOfHistoryOlderThanTheEditorEndsItFirst)
{
    Actor->SetCameraTransform(FTransform(FRotator(-30, 0, 0).Quaternion(), FVector(-500, 0, 300)));
    UModelGridSO* Object = Scene->CreateModelGridSO([](UModelGridSO* New) {
        ZV::ModelGrid Grid;
        Grid.Initialize(ZV::Vector3d(50, 50, 50));
        New->SetGrid(std::move(Grid));
    });
    ASSERT_NE(Object, nullptr);
    Frame();
    UModelGridEditorTool* Tool = BeginEditor();
    ASSERT_NE(Tool, nullptr);
    ASSERT_EQ(Tool->ExistingActor.Get(), Object->GetGridActor());
    ClickCenter();
    ASSERT_TRUE(!Tool->GetEditorState()->WorkingGrid.IsCellEmpty(ZV::Vector3i(0, 0, 0)));

    // The editor's own step goes back and the editor keeps running.
    History()->Undo();
    EXPECT_TRUE(Tools->HaveActiveTool());
    EXPECT_TRUE(Tool->GetEditorState()->WorkingGrid.IsCellEmpty(ZV::Vector3i(0, 0, 0)));
    // The next step, "Add SceneObject", is older: the editor ends before the object goes.
    History()->Undo();
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(Scene->GetNumObjects(), 0);
    History()->Redo();
    ASSERT_EQ(OnlyGridObject(), Object);
    EXPECT_TRUE(Object->GetGridActor()->GetRootComponent()->IsVisible()) << "shown again, as the editor left it";
    EXPECT_FALSE(IsFilled(Object, ZV::Vector3i(0, 0, 0)));

    // A redo waiting from before the editor started ends it as well.
    History()->Undo();
    ASSERT_EQ(Scene->GetNumObjects(), 0);
    UModelGridEditorTool* NewGridTool = BeginEditor();
    ASSERT_NE(NewGridTool, nullptr);
    EXPECT_FALSE(NewGridTool->ExistingActor.IsValid()) << "the object history took away is not edited";
    History()->Redo();
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_EQ(OnlyGridObject(), Object);
}

TEST_F(FModelGridEditorSceneFixture, HitWorldDrawsOnTheSceneMeshInFrontOfTheCamera)
{
    // The camera at (-500, 0, 0) looks along +X; the ray through the square's point (200, 25, 25)
    // meets it there, and a world hit fills the cell the point lies in, just behind the surface.
    struct FCase
    {
        bool bHitWorld;
        bool bExpectCell;
    };
    for (const FCase Case : {FCase{true, true}, FCase{false, false}})
    {
        UDynamicMeshSO* Square = AddSquare(FVector(200, 0, 0));
        ASSERT_NE(Square, nullptr);
        UModelGridEditorTool* Tool = BeginEditor();
        ASSERT_NE(Tool, nullptr);
        Tool->ModelSettings->bHitWorld = Case.bHitWorld;
        // The camera stands on the ground plane; only the world can be hit.
        Tool->ModelSettings->bHitWorkPlane = false;
        const FVector2D Pixel(400 + 400 * 25.0 / 700.0, 300 - 400 * 25.0 / 700.0);
        Move(Pixel);
        Move(Pixel);
        Click(Pixel);
        const ZV::ModelGrid& Grid = Tool->GetEditorState()->WorkingGrid;
        EXPECT_EQ(!Grid.IsCellEmpty(ZV::Vector3i(4, 0, 0)), Case.bExpectCell) << Case.bHitWorld;
        EXPECT_TRUE(Grid.GetModifiedKeyBounds(0).IsEmpty() != Case.bExpectCell) << "nothing else is drawn";
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
    }
}

TEST_F(FModelGridEditorSceneFixture, CtrlDraggingTheShownPlaneGizmoAlignsTheGridToTheSceneSurface)
{
    // Looking down at the grid's origin, with an upright square ahead whose front is at x = 300.
    Actor->SetCameraTransform(FTransform(FRotator(-20, 0, 0).Quaternion(), FVector(-500, 0, 400)));
    ASSERT_NE(AddSquare(FVector(300, 0, 50)), nullptr);
    UModelGridEditorTool* Tool = BeginEditor();
    ASSERT_NE(Tool, nullptr);
    Tool->MiscSettings->bShowGizmo = true;
    Frame();
    UCombinedTransformGizmo* Gizmo = Tool->PlaneMechanic->PlaneTransformGizmo.Get();
    ASSERT_TRUE(Gizmo && Gizmo->IsVisible());
    const FZVSceneViewInfo View = Tools->GetCurrentViewInfo();
    const std::optional<FVector2D> Handle = FindGizmoHandlePixel(*Gizmo, View, FVector(0, 0, 0), ETransformGizmoHandle::TranslateXY);
    ASSERT_TRUE(Handle.has_value()) << "a pixel on the gizmo's XY handle";

    KeyDown("LeftControl");
    Move(*Handle);
    Move(*Handle);
    Drag("LeftMouseButton", *Handle, View.WorldToPixel(FVector(300, 20, 60)), 8);
    KeyUp("LeftControl");
    Frame();
    const FVector Moved = Tool->GetEditorState()->GridFrame.Origin;
    EXPECT_NEAR(Moved.X, 300.0, 2.0) << Moved.ToString();
    EXPECT_NEAR(Moved.Z, 0.0, 1e-6) << "kept on the dragged plane";
    EXPECT_TRUE(Tool->GetEditorState()->WorkingGrid.GetModifiedKeyBounds(0).IsEmpty()) << "the drag drew no cells";
}
