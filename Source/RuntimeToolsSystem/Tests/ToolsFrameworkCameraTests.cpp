/*
 * Drives the camera with synthetic mouse and key input and checks where it ends up, how far away
 * it orbits and which interaction mode it is in. Each test starts from the base fixture's pose: at
 * (-500, 0, 0), looking along +X, with the focus point at the origin 500 units ahead. The helpers
 * turn the camera transform into distances that can be compared with hand-worked values.
 */
#include "ToolsFrameworkFixture.h"

#include <cmath>

namespace
{
class FCameraFixture : public FToolsFrameworkFixture
{
protected:
    FVector Location() const { return Actor->GetCameraTransform().GetLocation(); }
    FVector Forward() const { return Actor->GetCameraTransform().GetRotation().GetAxisX(); }
    /** Distance from the point to the camera's view axis. */
    double OffAxis(const FVector& Point) const
    {
        // Subtracting the part along the view direction leaves the sideways part (| is the dot
        // product). From (-500, 0, 0) looking along +X, the point (0, 30, 0) gives (500, 30, 0),
        // then (0, 30, 0), so 30.
        const FVector ToPoint = Point - Location();
        return (ToPoint - Forward() * (ToPoint | Forward())).Size();
    }
    void AltDrag(const char* Button, FVector2D Delta, int32 Steps = 4)
    {
        // Alt gets a frame of its own so that it is already down when the button is pressed, and
        // it is let go only after the drag has ended.
        KeyDown("LeftAlt");
        Frame();
        Drag(Button, Center, Center + Delta, Steps);
        KeyUp("LeftAlt");
        Frame();
        Move(Center);
    }
};
}

TEST_F(FCameraFixture, AltLeftDragOrbitsAboutTheFocusPointAtTheOrbitDistance)
{
    AltDrag("LeftMouseButton", FVector2D(200, 0));
    // The focus point is the origin, so the length of the location is the orbit distance.
    EXPECT_NEAR(Location().Size(), 500.0, 1e-6);
    EXPECT_NEAR(OffAxis(FVector(0, 0, 0)), 0.0, 1e-6) << "the camera still looks at the focus point";
    EXPECT_GT(std::abs(Location().Y), 100.0) << "the camera went round";
    EXPECT_EQ(Actor->GetCurrentInteractionMode(), EToolActorInteractionMode::NoInteraction);
}

TEST_F(FCameraFixture, OrbitPitchStopsShortOfStraightUpOrDown)
{
    // The second drag starts from the pose the first one left, so it also crosses from one limit
    // to the other.
    for (const double Direction : {-1.0, 1.0})
    {
        SCOPED_TRACE(Direction);
        AltDrag("LeftMouseButton", FVector2D(0, 600 * Direction), 40);
        // Forward has unit length, so its Z is the sine of the pitch: 0.5 would be 30 degrees.
        const double Pitch = std::asin(Forward().Z) * 180.0 / UE_DOUBLE_PI;
        EXPECT_LE(std::abs(Pitch), 89.0);
        EXPECT_GT(std::abs(Pitch), 45.0);
        EXPECT_NEAR(Location().Size(), 500.0, 1e-6);
    }
}

TEST_F(FCameraFixture, AltMiddleDragPansAndAltRightDragDolliesUpToTheFocusPoint)
{
    // With a 90 degree view 800 pixels wide, a pixel at the focus distance 500 spans 1.25 units: the
    // pan keeps the focus point under the cursor.
    AltDrag("MiddleMouseButton", FVector2D(20, 0));
    // The camera moves against the cursor: 20 pixels to the right take it 25 units towards -Y.
    EXPECT_NEAR(Location().Y, -1.25 * 20, 1e-6);
    EXPECT_NEAR(Location().X, -500.0, 1e-6);
    EXPECT_NEAR(Forward().X, 1.0, 1e-9);

    // Undoes the pan; the orbit distance is stored apart from the transform and has to be reset
    // with it.
    Actor->SetCameraTransform(FTransform(FQuat::Identity, FVector(-500, 0, 0)));
    Actor->CameraOrbitDistance = 500.0;
    // 10 pixels are 12.5 units, so the camera reaches X = -487.5 and the orbit distance shrinks by
    // the same amount.
    AltDrag("RightMouseButton", FVector2D(10, 0), 1);
    EXPECT_NEAR(Location().X, -500.0 + 1.25 * 10, 1e-6);
    EXPECT_NEAR(Actor->CameraOrbitDistance, 500.0 - 12.5, 1e-6);

    // At 1.25 units a pixel this would be 2500 units, far beyond the 487.5 that remain.
    AltDrag("RightMouseButton", FVector2D(2000, 0));
    EXPECT_LE(Location().X, 0.0) << "dolly never passes the focus point";
}

TEST_F(FCameraFixture, RightMouseLookTurnsTheCameraWithoutReachingTools)
{
    AddSquare(FVector(0, 0, 0));
    Press("RightMouseButton", Empty);
    Move(Empty + FVector2D(10, 0));
    EXPECT_EQ(Actor->GetCurrentInteractionMode(), EToolActorInteractionMode::RightMouseCameraControl);
    Move(Empty + FVector2D(100, 0));
    EXPECT_GT(Actor->GetControlRotation().Yaw, 1.0);
    Release("RightMouseButton", Empty + FVector2D(100, 0));
    EXPECT_EQ(Actor->GetCurrentInteractionMode(), EToolActorInteractionMode::NoInteraction);
    EXPECT_FALSE(Scene->HasSelection());
}

TEST_F(FCameraFixture, FocusFramesTheSelectionAndTheCursorPoint)
{
    UDynamicMeshSO* Square = AddSquare(FVector(0, 300, 0));
    Scene->SetSelected(Square);
    ASSERT_TRUE(Actor->FocusCameraOnBounds());
    const FBox Bounds = Scene->GetActiveSelectionBounds();
    const FVector BoxCenter = (Bounds.Min + Bounds.Max) * 0.5;
    // A box of 0 × 100 × 100 has a diagonal of about 141.4, so a half of 70.7 and a camera
    // distance of about 212.
    const double HalfDiagonal = (Bounds.Max - Bounds.Min).Size() * 0.5;
    EXPECT_NEAR(OffAxis(BoxCenter), 0.0, 1e-6);
    EXPECT_NEAR((BoxCenter - Location()).Size(), 3 * HalfDiagonal, 1e-6);
    EXPECT_NEAR(Actor->CameraOrbitDistance, 3 * HalfDiagonal, 1e-6);

    // Back to the start, with the cursor over the square's lower right quarter.
    Actor->SetCameraTransform(FTransform(FQuat::Identity, FVector(-500, 0, 0)));
    // One unit on the plane x = 0 is 0.8 pixels, so pixel (656, 316) looks at y = 320, z = -20.
    // Pixel rows count downwards, hence the minus sign; the square covers y from 250 to 350.
    Move(FVector2D(400 + 320 * 0.8, 300 + 20 * 0.8));
    Actor->FocusCameraOnCursorPoint();
    EXPECT_NEAR(Forward().X, 1.0, 1e-9) << "focusing keeps the rotation";
    EXPECT_NEAR(Location().Y, 320.0, 1.0);
    EXPECT_NEAR(Location().Z, -20.0, 1.0);
    EXPECT_NEAR(Actor->CameraOrbitDistance, 500.0, 1.0);
}
