// The right-drag clutch on a running tool of the headless application: held Ctrl turns a right
// drag into deltas (and takes it from the camera), a released key or a refusing start test leaves
// the drag alone, and the state callback hears false at the press and true at the end.

#include "Tools/Common/RightClickDragClutchMechanic.h"

#include "ToolsFrameworkFixture.h"

#include "InteractiveToolBuilder.h"
#include "UObject/Reflection.h"

#include <vector>

// The tool ties a clutch to Ctrl and stores what its three callbacks report, so the first two
// tests can read the outcome of simulated input from plain members. The fixture registers a
// builder for the tool and starts it by name, after which keys, frames and drags go through the
// headless application. The last test leaves the tool out and calls the mechanic's own methods in
// the order of a real drag: modifier state, start test, press, moves, end.
class UClutchTestTool : public UInteractiveTool
{
    OBJECT_BODY(UClutchTestTool, UInteractiveTool)
    void Setup() override
    {
        Clutch = NewObject<URightClickDragClutchMechanic>(this);
        Clutch->Setup(this, [](const FInputDeviceState& Input) { return FInputDeviceState::IsCtrlKeyDown(Input); });
        Clutch->OnClutchDragStateChange = [this](bool bEnded) { States.push_back(bEnded); };
        // Steps are summed, so the totals describe the whole drag however many move events it is
        // split into.
        Clutch->OnClutchDragDelta = [this](float Delta) { Scalar += Delta; };
        Clutch->OnClutchDragDelta2D = [this](float X, float Y) { Planar += FVector2D(X, Y); };
    }
    TObjectPtr<URightClickDragClutchMechanic> Clutch;
    std::vector<bool> States;
    double Scalar = 0;
    FVector2D Planar = FVector2D(0, 0);
};
class UClutchTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UClutchTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        return NewObject<UClutchTestTool>(State.ToolManager);
    }
};
BEGIN_OBJECT_CLASS(UClutchTestTool, "QelmarkAppCoreTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UClutchTestToolBuilder, "QelmarkAppCoreTests")
END_OBJECT_CLASS()

namespace
{
class ClutchMechanic : public FToolsFrameworkFixture
{
protected:
    UClutchTestTool* Begin()
    {
        // The name given here is the one BeginToolByName looks up, so registration has to come
        // first.
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UClutchTestTool>(), "Clutch Test",
                                                          NewObject<UClutchTestToolBuilder>(GetTransientPackage()));
        return Cast<UClutchTestTool>(Tools->BeginToolByName("Clutch Test"));
    }
};

TEST_F(ClutchMechanic, AHeldKeyTurnsARightDragIntoDeltasAndKeepsTheCameraStill)
{
    UClutchTestTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // Taken before the key goes down, so a camera that moved during the drag shows up as a
    // difference at the end.
    const FTransform Camera = Actor->GetCameraTransform();
    // The start test answers from the last modifier state it was given, so Ctrl has to be down
    // before the drag begins.
    KeyDown("LeftControl");
    Frame();
    // 60 pixels right and 20 up: the scalar is right minus down.
    Drag("RightMouseButton", Center, Center + FVector2D(60, -20), 4);
    EXPECT_NEAR(Tool->Planar.X, 60, 1e-4);
    EXPECT_NEAR(Tool->Planar.Y, -20, 1e-4);
    // 60 - (-20) = 80.
    EXPECT_NEAR(Tool->Scalar, 80, 1e-4);
    // One start and one end; the moves between them add no entries.
    EXPECT_EQ(Tool->States, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Actor->GetCameraTransform().Equals(Camera));
    KeyUp("LeftControl");
    Frame();
}

TEST_F(ClutchMechanic, WithoutTheKeyOrWithARefusingStartTestTheDragIsNotClaimed)
{
    UClutchTestTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Drag("RightMouseButton", Center, Center + FVector2D(40, 0));
    EXPECT_TRUE(Tool->States.empty());
    EXPECT_EQ(Tool->Scalar, 0);

    // Ctrl is held this time, so this callback is what refuses the drag.
    Tool->Clutch->CanBeginClutchDrag = []() { return false; };
    KeyDown("LeftControl");
    Frame();
    Drag("RightMouseButton", Center, Center + FVector2D(40, 0));
    EXPECT_TRUE(Tool->States.empty());
    EXPECT_EQ(Tool->Scalar, 0);
    KeyUp("LeftControl");
    Frame();
}

TEST_F(ClutchMechanic, StepsWithoutMovementReportZeroAndTerminationEndsTheDrag)
{
    // Setup is not called, so there is no owning tool and no key test; the modifier state is fed
    // in by hand.
    URightClickDragClutchMechanic* Clutch = NewObject<URightClickDragClutchMechanic>(GetTransientPackage());
    std::vector<bool> States;
    std::vector<FVector2D> Steps;
    Clutch->OnClutchDragStateChange = [&](bool bEnded) { States.push_back(bEnded); };
    Clutch->OnClutchDragDelta2D = [&](float X, float Y) { Steps.emplace_back(X, Y); };
    EXPECT_FALSE(Clutch->CanBeginClickDragSequence(FInputDeviceRay()).bHit);
    Clutch->OnUpdateModifierState(1, true);
    EXPECT_FALSE(Clutch->CanBeginClickDragSequence(FInputDeviceRay()).bHit) << "only identifier 2 is the clutch";
    Clutch->OnUpdateModifierState(2, true);
    const FInputRayHit Hit = Clutch->CanBeginClickDragSequence(FInputDeviceRay());
    EXPECT_TRUE(Hit.bHit);
    EXPECT_EQ(Hit.HitDepth, 0.0);

    const FRay Ray(FVector(0, 0, 0), FVector(1, 0, 0));
    // The press sets the reference point. The first move stays on it and gives (0, 0); the second
    // gives 13 - 10 = 3 and 6 - 10 = -4.
    Clutch->OnClickPress(FInputDeviceRay(Ray, FVector2D(10, 10)));
    Clutch->OnClickDrag(FInputDeviceRay(Ray, FVector2D(10, 10)));
    Clutch->OnClickDrag(FInputDeviceRay(Ray, FVector2D(13, 6)));
    // No release follows: termination alone has to report the end of the drag.
    Clutch->OnTerminateDragSequence();
    EXPECT_EQ(Steps, (std::vector<FVector2D>{FVector2D(0, 0), FVector2D(3, -4)}));
    EXPECT_EQ(States, (std::vector<bool>{false, true}));

    // Unbound callbacks: the drag is still claimed and tracked, without effect.
    URightClickDragClutchMechanic* Bare = NewObject<URightClickDragClutchMechanic>(GetTransientPackage());
    Bare->OnUpdateModifierState(2, true);
    EXPECT_TRUE(Bare->CanBeginClickDragSequence(FInputDeviceRay()).bHit);
    Bare->OnClickPress(FInputDeviceRay(Ray, FVector2D(1, 1)));
    Bare->OnClickDrag(FInputDeviceRay(Ray, FVector2D(5, 1)));
    Bare->OnClickRelease(FInputDeviceRay(Ray, FVector2D(5, 1)));
    // The last position is kept up to date even when no callback listens.
    EXPECT_EQ(Bare->LastRay.ScreenPosition, FVector2D(5, 1));
}
} // namespace
