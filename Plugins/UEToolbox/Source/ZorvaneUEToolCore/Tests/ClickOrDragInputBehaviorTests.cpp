// The click-or-drag behaviour against recording targets: which target a press goes to, where a click
// turns into a drag, what a release or a forced end tells each target, the Ctrl rule and the wheel.

#include "Behaviors/ZVClickOrDragInputBehavior.h"
#include "GridToolsTestContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// One recording object plays the click, drag and wheel target at once, so its single Calls list
// shows the order of calls across all three roles. The fixture wires that object into a fresh
// behaviour and can run a whole press, move and release. The tests set the hit flags, then go
// through WantsCapture, BeginCapture and UpdateCapture in that order with synthetic mouse states
// and compare the recorded strings. Each test builds its own fixtures, so no capture state carries
// over between them.
class FRecordingTargets : public IClickBehaviorTarget, public IClickDragBehaviorTarget, public IZVDragWheelTarget
{
public:
    FInputRayHit IsHitByClick(const FInputDeviceRay& Pos) override
    {
        (void)Pos;
        // The flag is read at each query, so a test can change the answer between the press and
        // the release.
        return bClickHits ? FInputRayHit(ClickDepth) : FInputRayHit();
    }
    // The cast cuts the fraction off: a click at x = 2.5 is recorded as "Clicked@2".
    void OnClicked(const FInputDeviceRay& Pos) override { Calls.push_back("Clicked@" + std::to_string(int(Pos.ScreenPosition.X))); }
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& Pos) override
    {
        // The position is stored even when the drag is refused, so a test can check where the
        // question was asked.
        DragAskedAt.push_back(Pos.ScreenPosition.X);
        return bDragHits ? FInputRayHit(DragDepth) : FInputRayHit();
    }
    void OnClickPress(const FInputDeviceRay& Pos) override { Calls.push_back("Press@" + std::to_string(int(Pos.ScreenPosition.X))); }
    void OnClickDrag(const FInputDeviceRay&) override { Calls.push_back("Drag"); }
    void OnClickRelease(const FInputDeviceRay&) override { Calls.push_back("Release"); }
    void OnTerminateDragSequence() override { Calls.push_back("Terminate"); }
    void OnDragWheel(float Delta) override { Calls.push_back("Wheel" + std::to_string(int(Delta))); }
    void OnUpdateModifierState(int Id, bool bOn) override
    {
        // Only id 1 is kept, the id the fixture registers for the Shift key.
        if (Id == 1) ShiftStates.push_back(bOn);
    }

    bool bClickHits = true;
    bool bDragHits = true;
    // The two depths differ so that the HitDepth of a request tells which target supplied it.
    double ClickDepth = 10.0;
    double DragDepth = 20.0;
    std::vector<std::string> Calls;
    std::vector<double> DragAskedAt;
    std::vector<bool> ShiftStates;
};

struct FClickOrDragFixture
{
    FClickOrDragFixture()
    {
        Behavior = UZVClickOrDragInputBehavior::CreateNew(GetTransientPackage());
        Behavior->Initialize(&Targets, &Targets);
        Behavior->SetDragWheelTarget(&Targets);
        Behavior->Modifiers.RegisterModifier(1, FInputDeviceState::IsShiftKeyDown);
    }
    /** Press at x = 0, move to x = MoveTo, release there; returns the request of the press. */
    FInputCaptureRequest PressMoveRelease(double MoveTo)
    {
        const FInputDeviceState Press = MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0));
        const FInputCaptureRequest Request = Behavior->WantsCapture(Press);
        if (!Request.IsBegin()) return Request;
        Behavior->BeginCapture(Press, EInputCaptureSide::Any);
        Behavior->UpdateCapture(MakeGridMouseState(EGridMouse::Drag, FVector2D(MoveTo, 0)), {});
        Final = Behavior->UpdateCapture(MakeGridMouseState(EGridMouse::Release, FVector2D(MoveTo, 0)), {});
        return Request;
    }

    FRecordingTargets Targets;
    // Declared after Targets, so this pointer is destroyed before the object whose address
    // Initialize received.
    TObjectPtr<UZVClickOrDragInputBehavior> Behavior;
    FInputCaptureUpdate Final;
};
} // namespace

TEST(ClickOrDragInputBehavior, DefaultsMatchTheToolConventions)
{
    FClickOrDragFixture F;
    EXPECT_FLOAT_EQ(F.Behavior->ClickDistanceThreshold, 2.5f);
    EXPECT_TRUE(F.Behavior->bBeginDragIfClickTargetNotHit);
    EXPECT_FALSE(F.Behavior->bConsumeEditorCtrlClickDrag);
    EXPECT_FALSE(F.Behavior->bUpdateModifiersDuringDrag);
    // The reflected class name comes without the leading U of the C++ type.
    EXPECT_EQ(F.Behavior->GetClass()->GetName(), "ZVClickOrDragInputBehavior");
}

TEST(ClickOrDragInputBehavior, ClickTurnsIntoDragOnlyBeyondTheThreshold)
{
    struct FCase
    {
        double Move;
        bool bDragAccepts;
        bool bClickHitsAtRelease;
        std::vector<std::string> Expected;
    };
    // In the 2.6 row OnClickPress gets the position of the update that crossed the threshold, cut
    // to 2, although the drag target was asked about x = 0. The two 40.0 rows differ only in the
    // hit test at the release.
    const FCase Cases[] = {
        {0.0, true, true, {"Clicked@0"}},
        {2.5, true, true, {"Clicked@2"}},                       // exactly the threshold stays a click
        {2.6, true, true, {"Press@2", "Drag", "Release"}},      // press, then the drag of the same update
        {40.0, false, true, {"Clicked@40"}},                    // refused drag: a click where it is released
        {40.0, false, false, {}},                               // ... only when the click target is hit there
    };
    for (const FCase& Case : Cases)
    {
        FClickOrDragFixture F;
        F.Targets.bDragHits = Case.bDragAccepts;
        const FInputDeviceState Press = MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0));
        ASSERT_TRUE(F.Behavior->WantsCapture(Press).IsBegin());
        F.Behavior->BeginCapture(Press, EInputCaptureSide::Any);
        F.Behavior->UpdateCapture(MakeGridMouseState(EGridMouse::Drag, FVector2D(Case.Move, 0)), {});
        // Set only after the move: the press still has to hit the click target, so the miss is
        // seen by the release alone.
        F.Targets.bClickHits = Case.bClickHitsAtRelease;
        const FInputCaptureUpdate End = F.Behavior->UpdateCapture(MakeGridMouseState(EGridMouse::Release, FVector2D(Case.Move, 0)), {});
        EXPECT_EQ(End.State, EInputCaptureState::End);
        EXPECT_EQ(F.Targets.Calls, Case.Expected) << "move " << Case.Move;
        // Where the drag target was never asked, the list is empty and the loop checks nothing.
        for (const double AskedAt : F.Targets.DragAskedAt)
        {
            EXPECT_EQ(AskedAt, 0.0) << "the drag target is asked at the press position";
        }
    }
}

TEST(ClickOrDragInputBehavior, PressThatMissesTheClickTargetDragsAtOnce)
{
    FClickOrDragFixture F;
    F.Targets.bClickHits = false;
    // With no movement at all the threshold cannot start the drag; the missed click target alone
    // does.
    const FInputCaptureRequest Request = F.PressMoveRelease(0.0);
    ASSERT_TRUE(Request.IsBegin());
    // 20 is DragDepth: with the click target missed, the request takes its depth from the drag
    // target.
    EXPECT_EQ(Request.HitDepth, 20.0);
    EXPECT_EQ(Request.Side, EInputCaptureSide::Any);
    EXPECT_EQ(F.Targets.Calls, (std::vector<std::string>{"Press@0", "Drag", "Release"}));

    FClickOrDragFixture NoEarlyDrag;
    NoEarlyDrag.Targets.bClickHits = false;
    NoEarlyDrag.Behavior->bBeginDragIfClickTargetNotHit = false;
    // The drag target would still accept, but with the early drag switched off a press needs the
    // click target, so the capture is refused.
    EXPECT_FALSE(NoEarlyDrag.PressMoveRelease(0.0).IsBegin());
    EXPECT_TRUE(NoEarlyDrag.Targets.Calls.empty());
}

TEST(ClickOrDragInputBehavior, ClickHitDepthAndCaptureCheckDecideThePress)
{
    FClickOrDragFixture F;
    // Both targets hit here, and the click target's depth of 10 is reported, not the drag target's
    // 20.
    EXPECT_EQ(F.Behavior->WantsCapture(MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0))).HitDepth, 10.0);
    EXPECT_FALSE(F.Behavior->WantsCapture(MakeGridMouseState(EGridMouse::Move, FVector2D(0, 0))).IsBegin());
    // The check function can veto a press that both targets would accept.
    F.Behavior->CaptureCheckFunc = [](const FInputDeviceState&) { return false; };
    const FInputCaptureRequest Refused = F.Behavior->WantsCapture(MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0)));
    EXPECT_FALSE(Refused.IsBegin());
    EXPECT_EQ(Refused.HitDepth, std::numeric_limits<double>::max());
}

TEST(ClickOrDragInputBehavior, CtrlPressesAreConsumedAtTheGreatestDepthWhenAsked)
{
    FClickOrDragFixture F;
    F.Targets.bClickHits = false;
    F.Targets.bDragHits = false;
    FInputDeviceState CtrlRight = MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0), FRay(), 2);
    CtrlRight.bCtrlKeyDown = true;
    // With the option off, Ctrl changes nothing: no target is hit, so the press is refused.
    EXPECT_FALSE(F.Behavior->WantsCapture(CtrlRight).IsBegin());

    F.Behavior->bConsumeEditorCtrlClickDrag = true;
    const FInputCaptureRequest Request = F.Behavior->WantsCapture(CtrlRight);
    ASSERT_TRUE(Request.IsBegin());
    // A refused request carries this same greatest depth, so IsBegin is what tells the two apart.
    EXPECT_EQ(Request.HitDepth, std::numeric_limits<double>::max());
    F.Behavior->BeginCapture(CtrlRight, EInputCaptureSide::Any);
    // A move of 30 is far beyond the 2.5 threshold, yet the capture runs to its end without a
    // call.
    F.Behavior->UpdateCapture(MakeGridMouseState(EGridMouse::Drag, FVector2D(30, 0), FRay(), 2), {});
    EXPECT_EQ(F.Behavior->UpdateCapture(MakeGridMouseState(EGridMouse::Release, FVector2D(30, 0)), {}).State,
              EInputCaptureState::End);
    EXPECT_TRUE(F.Targets.Calls.empty()) << "no target wanted the press, so none hears of it";
}

TEST(ClickOrDragInputBehavior, WheelDuringDragAndForcedEnds)
{
    FClickOrDragFixture F;
    F.Targets.bClickHits = false;
    const FInputDeviceState Press = MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0));
    ASSERT_TRUE(F.Behavior->WantsCapture(Press).IsBegin());
    F.Behavior->BeginCapture(Press, EInputCaptureSide::Any);
    FInputDeviceState Wheel = MakeGridMouseState(EGridMouse::Drag, FVector2D(0, 0));
    F.Behavior->UpdateCapture(Wheel, {});
    // The same state is sent again with a wheel step, so this update reports the drag first and
    // then the wheel.
    Wheel.Mouse.WheelDelta = 3.0f;
    F.Behavior->UpdateCapture(Wheel, {});
    // A forced end during a drag calls OnTerminateDragSequence in place of OnClickRelease.
    F.Behavior->ForceEndCapture({});
    EXPECT_EQ(F.Targets.Calls, (std::vector<std::string>{"Press@0", "Drag", "Drag", "Wheel3", "Terminate"}));
    EXPECT_FALSE(F.Behavior->IsInDrag());

    FClickOrDragFixture Click;
    // Both targets hit and no move follows, so the capture is still a possible click when it is
    // cut short.
    ASSERT_TRUE(Click.Behavior->WantsCapture(Press).IsBegin());
    Click.Behavior->BeginCapture(Press, EInputCaptureSide::Any);
    Click.Behavior->ForceEndCapture({});
    EXPECT_TRUE(Click.Targets.Calls.empty()) << "a pending click is dropped silently";
}

TEST(ClickOrDragInputBehavior, ModifiersAreRefreshedAtBeginAndEveryUpdate)
{
    FClickOrDragFixture F;
    FInputDeviceState Press = MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0));
    ASSERT_TRUE(F.Behavior->WantsCapture(Press).IsBegin());
    F.Behavior->BeginCapture(Press, EInputCaptureSide::Any);
    // Staying at x = 0 keeps this a pending click, so the refresh is seen while
    // bUpdateModifiersDuringDrag has its default, off.
    FInputDeviceState Held = MakeGridMouseState(EGridMouse::Drag, FVector2D(0, 0));
    Held.bShiftKeyDown = true;
    F.Behavior->UpdateCapture(Held, {});
    // Both targets are the same object here, so every refresh reports twice.
    EXPECT_EQ(F.Targets.ShiftStates, (std::vector<bool>{false, false, true, true}));
}
