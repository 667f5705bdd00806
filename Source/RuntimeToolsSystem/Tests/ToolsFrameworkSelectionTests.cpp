/*
 * Drives selection and the transform gizmo with simulated clicks, keys and drags on two squares,
 * then reads the scene's selection, the transforms and the undo history. One fixture places the
 * squares, and a second one built on it turns the gizmo on before the setup runs. Selection comes
 * first in the gizmo tests, since the gizmo exists only while something is selected. The pixel
 * positions assume a camera at x = -500 looking along +X.
 */
#include "ToolsFrameworkFixture.h"

#include "RuntimeToolsFramework/SceneObjectTransformInteraction.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AToolsTestGameMode, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

namespace
{
class FSelectionFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        Left = AddSquare(FVector(0, 0, 0));
        // At 500 units from the camera and 0.8 pixels per unit, 200 units along Y is 160 pixels to
        // the right of the centre.
        Right = AddSquare(FVector(0, 200, 0));
    }
    /** Clicks with an optional held modifier key. */
    void ClickWith(const char* Modifier, FVector2D Pixel)
    {
        if (Modifier)
        {
            // The key goes down before the click, so it counts as held when the button arrives.
            KeyDown(Modifier);
        }
        Click(Pixel);
        if (Modifier)
        {
            KeyUp(Modifier);
            // Lets the key's release be processed, so that a following plain click is not taken as
            // a modified one.
            Frame();
        }
    }
    std::vector<UZVSceneObject*> Selected() const { return Scene->GetSelection(); }
    UDynamicMeshSO* Left = nullptr;
    UDynamicMeshSO* Right = nullptr;
};

struct FClickCase
{
    const char* Name;
    const char* Modifier;  // held during the second click
    // Ignored for cases whose name contains "empty", since those click on empty space.
    bool bSecondOnRight;
    bool bExpectLeft;
    bool bExpectRight;
};
}

TEST_F(FSelectionFixture, ClicksSelectAddToggleAndClearEachAsOneUndoStep)
{
    const FClickCase Cases[] = {
        {"plain click replaces", nullptr, true, false, true},
        {"Shift adds", "LeftShift", true, true, true},
        {"Ctrl toggles a second object on", "LeftControl", true, true, true},
        {"Ctrl toggles the selected object off", "LeftControl", false, false, false},
        {"click on empty space clears", nullptr, false, false, false},
        {"Shift on empty space also clears", "LeftShift", false, false, false},
    };
    for (const FClickCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Scene->ClearSelection();
        ClickWith(nullptr, Center);
        ASSERT_EQ(Selected(), std::vector<UZVSceneObject*>{Left});
        // Counted after the clear and the first click, so just the second click's transaction
        // makes the difference.
        const int32 Before = int32(Tools->GetSceneHistory()->GetTransactions().size());

        // The case's name decides where the click goes, so renaming a case can change what it
        // tests.
        const bool bEmpty = std::string(Case.Name).find("empty") != std::string::npos;
        ClickWith(Case.Modifier, bEmpty ? Empty : (Case.bSecondOnRight ? RightOfCenter : Center));

        const std::vector<UZVSceneObject*> Now = Selected();
        // Comparing the count with 1 also rejects an object that is listed twice.
        EXPECT_EQ(std::count(Now.begin(), Now.end(), Left) == 1, Case.bExpectLeft);
        EXPECT_EQ(std::count(Now.begin(), Now.end(), Right) == 1, Case.bExpectRight);
        const auto& Transactions = Tools->GetSceneHistory()->GetTransactions();
        ASSERT_EQ(int32(Transactions.size()), Before + 1);
        EXPECT_EQ(Transactions.back().Description.ToString(), "Selection Change");
    }
}

TEST_F(FSelectionFixture, UndoOfAClickRestoresThePreviousSelection)
{
    ClickWith(nullptr, Center);
    ClickWith("LeftShift", RightOfCenter);
    ASSERT_EQ(Selected().size(), 2u);
    // One undo takes back only the Shift click, leaving the selection of the first.
    Actor->Undo();
    EXPECT_EQ(Selected(), std::vector<UZVSceneObject*>{Left});
}

namespace
{
class FGizmoFixture : public FSelectionFixture
{
protected:
    void SetUp() override
    {
        bGizmoEnabled = true;
        FSelectionFixture::SetUp();
    }
    USceneObjectTransformInteraction* Transform() const { return Tools->TransformInteraction; }
};
}

TEST_F(FGizmoFixture, GizmoFollowsSelectionAndScalingSettings)
{
    EXPECT_EQ(Transform()->TransformGizmo, nullptr);
    ClickWith(nullptr, Center);
    ASSERT_NE(Transform()->TransformGizmo, nullptr);
    EXPECT_EQ(Transform()->TransformProxy->NumComponents(), 1);
    EXPECT_EQ(Transform()->GetGizmoElements(1), ETransformGizmoSubElements::FullTranslateRotateScale);

    ClickWith("LeftShift", RightOfCenter);
    ASSERT_NE(Transform()->TransformGizmo, nullptr);
    EXPECT_EQ(Transform()->TransformProxy->NumComponents(), 2);
    // Several objects get uniform scaling only, while a single one also gets scaling by axis.
    EXPECT_EQ(Transform()->GetGizmoElements(2), ETransformGizmoSubElements::TranslateRotateUniformScale);

    // The weak pointer tells whether this very gizmo still exists. Comparing addresses could
    // mislead, as a rebuilt gizmo may be given the old one's address.
    TWeakObjectPtr<UCombinedTransformGizmo> Before(Transform()->TransformGizmo.Get());
    Transform()->SetEnableScaling(true);  // unchanged value: no rebuild
    EXPECT_TRUE(Before.IsValid());
    Transform()->SetEnableScaling(false);
    EXPECT_FALSE(Before.IsValid());
    EXPECT_NE(Transform()->TransformGizmo, nullptr);
    EXPECT_EQ(Transform()->GetGizmoElements(1), ETransformGizmoSubElements::StandardTranslateRotate);

    ClickWith(nullptr, Empty);
    EXPECT_EQ(Transform()->TransformGizmo, nullptr);
}

TEST_F(FGizmoFixture, DraggingTheGizmoMovesTheSelectionAsOneUndoStep)
{
    ClickWith(nullptr, Center);
    ClickWith("LeftShift", RightOfCenter);
    ASSERT_NE(Transform()->TransformGizmo, nullptr);
    const FVector LeftStart = Left->GetTransform().GetLocation();
    const FVector RightStart = Right->GetTransform().GetLocation();
    const int32 Before = int32(Tools->GetSceneHistory()->GetTransactions().size());

    // The camera looks along +X, so the gizmo's Z arrow points straight up on screen from its origin.
    const FVector Origin = Transform()->TransformProxy->GetTransform().GetLocation();
    // The 400 pixels of half the view cover as many units as the distance from the camera, so at x
    // = 0 the factor is 400 / 500 = 0.8. The grab point is 50 units above the gizmo's origin: for
    // an origin of (0, 100, 0) that is pixel (480, 260).
    const double PixelsPerUnit = 400.0 / (Origin.X + 500.0);
    const FVector2D OnZArrow(400 + Origin.Y * PixelsPerUnit, 300 - (Origin.Z + 50) * PixelsPerUnit);
    Drag("LeftMouseButton", OnZArrow, OnZArrow - FVector2D(0, 50));

    const double Lift = Left->GetTransform().GetLocation().Z - LeftStart.Z;
    EXPECT_GT(Lift, 10.0);
    // Both objects must rise by the same amount, which shows that the drag moves the selection as
    // a whole.
    EXPECT_NEAR(Right->GetTransform().GetLocation().Z - RightStart.Z, Lift, 1e-6);
    EXPECT_NEAR(Left->GetTransform().GetLocation().Y, LeftStart.Y, 1e-6);
    EXPECT_EQ(Selected().size(), 2u) << "a gizmo drag is not a click";
    EXPECT_EQ(int32(Tools->GetSceneHistory()->GetTransactions().size()), Before + 1);

    // A single undo has to bring both objects back, matching the one transaction counted above.
    Actor->Undo();
    EXPECT_NEAR(Left->GetTransform().GetLocation().Z, LeftStart.Z, 1e-6);
    EXPECT_NEAR(Right->GetTransform().GetLocation().Z, RightStart.Z, 1e-6);
}
