// Picking and camera moves with the field of view the application draws at (45 degrees): clicks and
// gizmo hits land where the renderer shows things, a drag turns the camera by a bounded angle, and
// a press left over from camera control does not take the mouse afterwards.

#include "ToolsFrameworkFixture.h"

#include "RuntimeToolsFramework/SceneObjectTransformInteraction.h"

#include "FrameworkUI/ToolsContextHUD.h"
#include "GameFramework/PlayerController.h"
#include "SceneView.h"

#include <cmath>

namespace
{
// Given to the camera manager and to both projection helpers below, which must agree for a
// computed pixel to match the drawn one. It is narrower than the 90 degrees that the selection
// tests compute with, so picking at the wrong angle shows up as a miss.
constexpr float DrawnFieldOfView = 45.0f;

class FPickingFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
        ASSERT_TRUE(Player && Player->PlayerCameraManager);
        Player->PlayerCameraManager->SetFOV(DrawnFieldOfView);
        // One frame passes with the new angle before a test body runs.
        Frame();
    }
    void TearDown() override
    {
        // The scale is a global that the orbit test raises to 2, so it is reset here to keep it
        // from reaching later tests.
        GToolsDPIScale = 1.0f;
        FToolsFrameworkFixture::TearDown();
    }

    /** The renderer's view of the camera now. */
    FSceneViewDesc DrawnView() const
    {
        // Built from the camera at each call, so a view kept across a camera move would be out of
        // date.
        FSceneViewDesc View;
        const FTransform Camera = Actor->GetCameraTransform();
        View.Location = Camera.GetLocation();
        View.Rotation = Camera.Rotator();
        View.FOVDegrees = DrawnFieldOfView;
        View.ViewportSize = FIntPoint(800, 600);
        return View;
    }
    /** The point on the plane x = 0 that the renderer draws at Pixel (camera at x = -500 looking +X). */
    FVector DrawnPointAt(FVector2D Pixel) const
    {
        // The angle is horizontal, so the vertical offset is scaled by 600 / 800, and the added
        // 0.5 aims at the pixel's centre. Pixel (50, 50) gives NdcX = -0.874 and NdcY = 0.832.
        // With the plane 500 units away and a half-angle tangent of 0.414, the point is about (0,
        // -181, 129).
        const double TanHalf = std::tan(DrawnFieldOfView * 0.5 * UE_DOUBLE_PI / 180.0);
        const double NdcX = 2.0 * (Pixel.X + 0.5) / 800.0 - 1.0;
        const double NdcY = 1.0 - 2.0 * (Pixel.Y + 0.5) / 600.0;
        return FVector(0.0, 500.0 * NdcX * TanHalf, 500.0 * NdcY * TanHalf * 600.0 / 800.0);
    }
    double Yaw() const { return Actor->GetCameraTransform().Rotator().Yaw; }
};
}

TEST_F(FPickingFixture, AClickOnAnObjectAtEachCornerOfTheViewSelectsIt)
{
    const FVector2D Corners[] = {{50, 50}, {750, 50}, {50, 550}, {750, 550}};
    std::vector<UDynamicMeshSO*> Objects;
    for (const FVector2D& Corner : Corners)
    {
        Objects.push_back(AddSquare(DrawnPointAt(Corner)));
        FVector2D Drawn;
        // Projecting the placed object back checks the helper's arithmetic against the renderer's
        // own, so a later failure points at picking and not at the test's geometry.
        ASSERT_TRUE(DrawnView().ProjectWorldToPixel(Objects.back()->GetTransform().GetLocation(), Drawn));
        ASSERT_NEAR(Drawn.X, Corner.X, 1.0) << "the renderer draws the object at the corner";
        ASSERT_NEAR(Drawn.Y, Corner.Y, 1.0);
    }
    // Clicking starts only once all four objects stand, so each click has to single out one of
    // them and replace the selection made by the click before.
    for (size_t Index = 0; Index < Objects.size(); ++Index)
    {
        Click(Corners[Index]);
        EXPECT_EQ(Scene->GetSelection(), std::vector<UZVSceneObject*>{Objects[Index]}) << Corners[Index].X << ", "
                                                                                       << Corners[Index].Y;
    }
}

namespace
{
class FDrawnGizmoFixture : public FPickingFixture
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, so the flag is already in place when the scene and tools
        // are set up.
        bGizmoEnabled = true;
        FPickingFixture::SetUp();
    }
};
}

TEST_F(FDrawnGizmoFixture, TheGizmoIsGrabbedWhereItIsDrawn)
{
    UDynamicMeshSO* Square = AddSquare(DrawnPointAt(FVector2D(620, 420)));
    FVector2D Start;
    ASSERT_TRUE(DrawnView().ProjectWorldToPixel(Square->GetTransform().GetLocation(), Start));
    Click(Start);
    ASSERT_EQ(Scene->GetSelection(), std::vector<UZVSceneObject*>{Square});
    ASSERT_NE(Tools->TransformInteraction->TransformGizmo, nullptr);

    // The Z arrow as the gizmo draws it for this frame's camera: the segment straight above its origin.
    std::vector<UToolsContextRenderComponent::FLine> Lines;
    std::vector<UToolsContextRenderComponent::FPoint> Points;
    FZVToolsContextRenderAPI RenderAPI(Tools->PDIRenderComponent->MakeDrawInterface(), Tools->GetCurrentViewCameraState());
    // Rendering by hand and taking the recorded lines finds the arrow where it is really drawn,
    // whatever length or offset the gizmo gives it for this camera.
    Tools->ToolsContext->GizmoManager->Render(&RenderAPI);
    Tools->PDIRenderComponent->TakeLists(Lines, Points);
    // A copy taken before the drag. It locates the arrow now and is the baseline for the movement
    // afterwards.
    const FVector Origin = Square->GetTransform().GetLocation();
    const UToolsContextRenderComponent::FLine* ZArrow = nullptr;
    for (const auto& Line : Lines)
    {
        // Both ends must share the origin's X and Y, which leaves only vertical lines through the
        // origin. The next test keeps those that start above the origin and run upwards.
        const bool bAboveOrigin = std::abs(Line.Start.X - Origin.X) < 1e-3 && std::abs(Line.Start.Y - Origin.Y) < 1e-3 &&
                                  std::abs(Line.End.X - Origin.X) < 1e-3 && std::abs(Line.End.Y - Origin.Y) < 1e-3;
        if (bAboveOrigin && Line.Start.Z > Origin.Z && Line.End.Z > Line.Start.Z)
            ZArrow = &Line;
    }
    ASSERT_NE(ZArrow, nullptr);
    FVector2D OnArrow;
    ASSERT_TRUE(DrawnView().ProjectWorldToPixel((ZArrow->Start + ZArrow->End) * 0.5, OnArrow));

    // Pixel Y grows downwards, so subtracting 40 drags up. At 500 units and 45 degrees one unit
    // covers about 1.93 pixels, so an arrow that follows the cursor rises about 20.7 units, well
    // over the 10 asked for below.
    Drag("LeftMouseButton", OnArrow, OnArrow - FVector2D(0, 40));

    EXPECT_GT(Square->GetTransform().GetLocation().Z - Origin.Z, 10.0) << "the drag moved the object up";
    EXPECT_NEAR(Square->GetTransform().GetLocation().Y, Origin.Y, 1e-6);
    EXPECT_EQ(Scene->GetSelection(), std::vector<UZVSceneObject*>{Square});
}

TEST_F(FPickingFixture, AHundredPixelDragOrbitsABoundedAngleAtEveryDisplayScale)
{
    for (const float Scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(Scale);
        GToolsDPIScale = Scale;
        // The previous scale's drag has moved the camera, so each pass starts from the same place.
        // The orbit distance of 500 puts the centre of the orbit at the world origin.
        Actor->SetCameraTransform(FTransform(FQuat::Identity, FVector(-500, 0, 0)));
        Actor->CameraOrbitDistance = 500.0;
        // Brings the cursor to the start of the drag first, so travel from where the last pass
        // ended cannot count towards the turn.
        Move(Center);
        const double YawBefore = Yaw();
        KeyDown("LeftAlt");
        Frame();
        Drag("LeftMouseButton", Center, Center + FVector2D(100, 0));
        KeyUp("LeftAlt");
        Frame();
        // A drag across the whole 800-pixel view turns half a turn; an eighth of it an eighth of that.
        EXPECT_NEAR(std::abs(Yaw() - YawBefore), 22.5, 0.5);
    }
}

TEST_F(FPickingFixture, MovingTheMouseUpInRightMouseLookLooksUp)
{
    Press("RightMouseButton", Empty);
    // A small first move gets the look mode going. The pitch is read only after it, so the
    // comparison measures just the next 100 pixels.
    Move(Empty + FVector2D(0, -5));
    ASSERT_EQ(Actor->GetCurrentInteractionMode(), EToolActorInteractionMode::RightMouseCameraControl);
    const double PitchBefore = Actor->GetCameraTransform().Rotator().Pitch;
    Move(Empty + FVector2D(0, -105));
    Release("RightMouseButton", Empty + FVector2D(0, -105));
    EXPECT_GT(Actor->GetCameraTransform().Rotator().Pitch, PitchBefore + 2.0);
}

TEST_F(FPickingFixture, APressLeftPendingByCameraControlDoesNotTakeTheMouseLater)
{
    ASSERT_NE(AddSquare(FVector(0, 0, 0)), nullptr);
    // The press and Alt arrive in one frame: the press is stored, then camera control starts.
    Queue(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Center);
    Queue(EApplicationInputEventType::KeyDown, "LeftAlt", Center);
    Frame();
    ASSERT_TRUE(Actor->InCameraInteraction());
    Move(Center + FVector2D(40, 0));
    // The button goes up while Alt is still held, so the whole press and release pass during
    // camera control.
    Release("LeftMouseButton", Center + FVector2D(40, 0));
    KeyUp("LeftAlt");
    Frame();
    // A further frame with no input gives a press that was still waiting the chance to be routed,
    // which the checks below would reveal.
    Frame();

    EXPECT_FALSE(Tools->HasPendingMouseStateChange());
    EXPECT_FALSE(Tools->IsCapturingMouse());
    EXPECT_FALSE(Scene->HasSelection()) << "the stale press selected nothing";
    // A second orbit, with Alt down a frame before the button, shows that nothing still holds the
    // mouse and keeps the camera from it.
    const double YawBefore = Yaw();
    KeyDown("LeftAlt");
    Frame();
    Drag("LeftMouseButton", Center, Center + FVector2D(100, 0));
    KeyUp("LeftAlt");
    Frame();
    EXPECT_GT(std::abs(Yaw() - YawBefore), 10.0) << "camera moves still start";
}
