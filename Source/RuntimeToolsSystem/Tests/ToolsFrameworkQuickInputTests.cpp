// Button input that comes faster than frames: a tap whose press and release both arrive before the
// next frame, several clicks in one frame, a press and a release at different places in one frame.
// Each must reach the tools framework whole, in order, where it happened, with the travel between
// them as a drag.

#include "ToolsFrameworkFixture.h"

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BehaviorTargetInterfaces.h"
#include "InputBehaviorSet.h"
#include "InputRouter.h"

#include <string>
#include <vector>

namespace
{
/** Logs press, drag and release with the pixel each came at, e.g. "press 120,80". */
class FPixelLoggingTarget : public IClickDragBehaviorTarget
{
public:
    // Claims a hit for whatever ray it gets, so whether a press arrives depends on the routing and
    // not on what lies under the cursor.
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay&) override { return FInputRayHit(1.0); }
    void OnClickPress(const FInputDeviceRay& Pos) override { Record("press", Pos); }
    void OnClickDrag(const FInputDeviceRay& Pos) override { Record("drag", Pos); }
    void OnClickRelease(const FInputDeviceRay& Pos) override { Record("release", Pos); }
    // Logged so that a sequence cut off instead of released shows up as an extra entry and fails
    // the exact comparisons.
    void OnTerminateDragSequence() override { Log.push_back("terminate"); }

    std::vector<std::string> Log;

private:
    void Record(const char* What, const FInputDeviceRay& Pos)
    {
        // The casts drop fractions, so the log compares as whole pixels.
        Log.push_back(std::string(What) + " " + std::to_string(int32(Pos.ScreenPosition.X)) + "," +
                      std::to_string(int32(Pos.ScreenPosition.Y)));
    }
};

class FBehaviorSource : public IInputBehaviorSource
{
public:
    FBehaviorSource() : Behaviors(NewObject<UInputBehaviorSet>()) {}
    ~FBehaviorSource() override { Behaviors->MarkAsGarbage(); }
    const UInputBehaviorSet* GetInputBehaviors() const override { return Behaviors; }
    TObjectPtr<UInputBehaviorSet> Behaviors;
};

class FQuickInputFixture : public FToolsFrameworkFixture
{
protected:
    /** Puts a drag behaviour of the button ahead of everything else on the router, logging into Target. */
    void ListenToButtons(bool bRight = false)
    {
        auto* Behavior = NewObject<UClickDragInputBehavior>();
        // The behaviour works through the address of Target, a member of the fixture, so it must
        // not be used once the fixture is gone.
        Behavior->Initialize(&Target);
        if (bRight)
            Behavior->SetUseRightMouseButton();
        // A smaller number is a higher priority, so 0 wins the capture over behaviours with larger
        // values.
        Behavior->SetDefaultPriority(FInputCapturePriority(0));
        Source.Behaviors->Add(Behavior);
        Tools->ToolsContext->InputRouter->RegisterSource(&Source);
    }
    void TearDown() override
    {
        // The router was given the address of Source, so it has to let go before that member is
        // destroyed, and before the base TearDown takes the tools down. The checks cover a setup
        // that stopped early. This also runs for tests that never registered the source.
        if (Tools && Tools->ToolsContext && Tools->ToolsContext->InputRouter)
            Tools->ToolsContext->InputRouter->DeregisterSource(&Source);
        FToolsFrameworkFixture::TearDown();
    }
    void QueueButton(bool bDown, FVector2D Pixel, const char* Button = "LeftMouseButton")
    {
        // The move puts the cursor in place before the button changes. Nothing is processed until
        // the caller runs a frame, which is how several events come to share one.
        Queue(EApplicationInputEventType::MouseMove, "", Pixel);
        Queue(bDown ? EApplicationInputEventType::MouseButtonDown : EApplicationInputEventType::MouseButtonUp, Button, Pixel);
    }

    FPixelLoggingTarget Target;
    FBehaviorSource Source;
};
} // namespace

TEST_F(FQuickInputFixture, EveryPressAndReleaseOfAFrameReachesTheRouterInOrderWhereItHappened)
{
    struct FStep
    {
        bool bDown;
        FVector2D Pixel;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FStep> Steps;
        std::vector<std::string> Expected;
    };
    // Each button event brings its own move. In the flick, the release's move from (120, 80) to
    // (300, 200) falls while the button is down and becomes the drag. In a tap that move goes
    // nowhere, and between two taps the button is up, so neither logs a drag.
    const FCase Cases[] = {
        {"a tap", {{true, {120, 80}}, {false, {120, 80}}}, {"press 120,80", "release 120,80"}},
        {"a flick: the travel to the release comes as one drag",
         {{true, {120, 80}}, {false, {300, 200}}},
         {"press 120,80", "drag 300,200", "release 300,200"}},
        {"two taps", {{true, {10, 10}}, {false, {10, 10}}, {true, {50, 60}}, {false, {50, 60}}},
         {"press 10,10", "release 10,10", "press 50,60", "release 50,60"}},
    };
    // Registered once for all cases, which is why the log is cleared at the start of each.
    ListenToButtons();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Target.Log.clear();
        for (const FStep& Step : Case.Steps)
            QueueButton(Step.bDown, Step.Pixel);
        Frame();
        EXPECT_EQ(Target.Log, Case.Expected);
        EXPECT_FALSE(Tools->IsCapturingMouse()) << "nothing stays captured after the release";
        EXPECT_FALSE(Tools->HasPendingMouseStateChange());
        Frame();
        EXPECT_EQ(Target.Log.size(), Case.Expected.size()) << "nothing is routed again in the next frame";
    }
}

TEST_F(FQuickInputFixture, APressWhoseDragGoesOnInTheSameFrameFollowsTheCursorAndIsReleasedLater)
{
    ListenToButtons();
    QueueButton(true, FVector2D(100, 100));
    // This move follows the press with no release in the frame, so the capture has to last into
    // later frames.
    Queue(EApplicationInputEventType::MouseMove, "", FVector2D(140, 100));
    Frame();
    EXPECT_EQ(Target.Log, (std::vector<std::string>{"press 100,100", "drag 140,100"}));
    EXPECT_TRUE(Tools->IsCapturingMouse());
    Release("LeftMouseButton", FVector2D(150, 100));
    // Only the last entry is compared, because the travel from 140 to 150 may be logged as a drag
    // before it.
    EXPECT_EQ(Target.Log.back(), "release 150,100");
    EXPECT_FALSE(Tools->IsCapturingMouse());
}

TEST_F(FQuickInputFixture, AQuickRightClickReachesARightButtonBehaviourWholeAndLeavesTheCameraAlone)
{
    ListenToButtons(true);
    const FTransform CameraBefore = Actor->GetCameraTransform();
    QueueButton(true, FVector2D(200, 150), "RightMouseButton");
    QueueButton(false, FVector2D(200, 150), "RightMouseButton");
    Frame();
    EXPECT_EQ(Target.Log, (std::vector<std::string>{"press 200,150", "release 200,150"}));
    EXPECT_FALSE(Tools->IsCapturingMouse()) << "the release that came with the press ended the capture";
    EXPECT_EQ(Actor->GetCurrentInteractionMode(), EToolActorInteractionMode::NoInteraction);
    // With the button up, a look mode left over from the click would turn the camera during these
    // 100 pixels.
    Move(FVector2D(300, 150));
    EXPECT_TRUE(Actor->GetCameraTransform().Equals(CameraBefore)) << "no right-drag look starts after the click";
}

TEST_F(FQuickInputFixture, ATapWithinOneFrameSelectsTheObjectUnderIt)
{
    UDynamicMeshSO* Square = AddSquare(FVector(0, 0, 0));
    // No logging behaviour is registered in this test, so the tap goes to the ordinary click
    // selection. Clearing first makes sure that a selection found later came from the tap.
    Scene->ClearSelection();
    ASSERT_FALSE(Scene->HasSelection());
    QueueButton(true, Center);
    QueueButton(false, Center);
    Frame();
    Frame();
    ASSERT_EQ(Scene->GetSelection().size(), 1u);
    EXPECT_EQ(Scene->GetSelection()[0], Square);
}
