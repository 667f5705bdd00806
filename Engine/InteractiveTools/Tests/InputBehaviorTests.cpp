// Each input behaviour driven through the router with synthetic mouse events: which target calls
// it makes, in which order, and the Shift (1) and Ctrl (2) modifier states the target sees.

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseBehaviors/MouseHoverBehavior.h"
#include "BaseBehaviors/MouseWheelBehavior.h"
#include "BaseBehaviors/SingleClickBehavior.h"
#include "BaseBehaviors/SingleClickOrDragBehavior.h"
#include "RecordingBehaviorTarget.h"
#include "ToolsTestContext.h"

#include <gtest/gtest.h>

namespace
{
// Names a behaviour so that the case table can be static data; MakeBehavior builds the object
// later, once the test has a target for it.
enum class EKind
{
    SingleClick,
    ClickDrag,
    RightButtonClickDrag,
    ClickOrDrag,
    Wheel,
    Hover,
};

// The defaults let a case list only what matters, such as {E::Press, 10}. X is compared with the
// target's HitLimitX of 100, so 10 is on the target and 500 is off it.
struct FEvent
{
    EMouseAction Action;
    double X;
    bool bShift = false;
    bool bCtrl = false;
    // The cases use 2 for the right button and leave 0 for the left.
    int Button = 0;
    float Wheel = 0.0f;
};

struct FBehaviorCase
{
    const char* Name;
    EKind Kind;
    std::vector<FEvent> Events;
    // An empty list means the target must receive no action calls at all.
    std::vector<std::string> Expected;
};
void PrintTo(const FBehaviorCase& Case, std::ostream* Out) { *Out << Case.Name; }


// The numbers must match FRecordingTarget::OnUpdateModifierState, which takes 1 as Shift and any
// other ID as Ctrl.
template <typename T>
T* WithModifiers(T* Behavior)
{
    Behavior->Modifiers.RegisterModifier(1, FInputDeviceState::IsShiftKeyDown);
    Behavior->Modifiers.RegisterModifier(2, FInputDeviceState::IsCtrlKeyDown);
    return Behavior;
}

// The behaviour is tied to Target by address, so Target has to outlive its use.
UInputBehavior* MakeBehavior(EKind Kind, FRecordingTarget& Target)
{
    switch (Kind)
    {
    case EKind::SingleClick:
    {
        auto* Behavior = WithModifiers(NewObject<USingleClickInputBehavior>());
        Behavior->Initialize(&Target);
        return Behavior;
    }
    case EKind::ClickDrag:
    case EKind::RightButtonClickDrag:
    {
        auto* Behavior = WithModifiers(NewObject<UClickDragInputBehavior>());
        Behavior->Initialize(&Target);
        if (Kind == EKind::RightButtonClickDrag)
        {
            Behavior->SetUseRightMouseButton();
        }
        return Behavior;
    }
    case EKind::ClickOrDrag:
    {
        auto* Behavior = WithModifiers(NewObject<USingleClickOrDragInputBehavior>());
        // One target serves both roles, so the single log shows whether the gesture ended as a
        // click or as a drag.
        Behavior->Initialize(&Target, &Target);
        return Behavior;
    }
    case EKind::Wheel:
    {
        auto* Behavior = WithModifiers(NewObject<UMouseWheelInputBehavior>());
        Behavior->Initialize(&Target);
        return Behavior;
    }
    case EKind::Hover:
    {
        auto* Behavior = WithModifiers(NewObject<UMouseHoverBehavior>());
        Behavior->Initialize(&Target);
        return Behavior;
    }
    }
    // Every enumerator returns above; this is reached only for a value outside the enum.
    return nullptr;
}

// The router has separate entry points for hover and for other input. A Move without wheel travel
// goes to hover, while a Move with a wheel delta such as 1.0 goes through the ordinary input path,
// where the wheel behaviour can receive it.
void Post(UInputRouter* Router, const FEvent& Event)
{
    FInputDeviceState State = MakeMouseState(Event.Action, FVector2D(Event.X, 0), FRay(), Event.Button);
    State.SetModifierKeyStates(Event.bShift, false, Event.bCtrl, false);
    State.Mouse.WheelDelta = Event.Wheel;
    if (Event.Action == EMouseAction::Move && Event.Wheel == 0.0f)
    {
        Router->PostHoverInputEvent(State);
    }
    else
    {
        Router->PostInputEvent(State);
    }
}

using E = EMouseAction;
// A drag continues at X 300, off the target, because only the press is hit tested. ClickOrDrag
// treats a move of 5 as a click and one of 20 as a drag. In HoverSequence the move to 500 is still
// delivered as an update; the target answers false, which ends the hover, and 600 then starts
// nothing.
const std::vector<FBehaviorCase> Cases = {
    {"ClickOnTarget", EKind::SingleClick, {{E::Press, 10}, {E::Release, 12}}, {"click"}},
    {"ClickReleasedOffTarget", EKind::SingleClick, {{E::Press, 10}, {E::Release, 500}}, {}},
    {"ClickPressedOffTarget", EKind::SingleClick, {{E::Press, 500}, {E::Release, 10}}, {}},
    {"ClickWithModifiers", EKind::SingleClick, {{E::Press, 10, true, true}, {E::Release, 10, true, true}},
     {"click+shift+ctrl"}},
    {"DragSequence", EKind::ClickDrag, {{E::Press, 10}, {E::Drag, 20}, {E::Drag, 300}, {E::Release, 40}},
     {"press", "drag", "drag", "release"}},
    {"DragSeesModifierChanges", EKind::ClickDrag, {{E::Press, 10}, {E::Drag, 20, true}, {E::Release, 30, true, true}},
     {"press", "drag+shift", "release+shift+ctrl"}},
    {"DragIgnoresOtherButton", EKind::ClickDrag, {{E::Press, 10, false, false, 2}, {E::Release, 10, false, false, 2}},
     {}},
    {"RightButtonDrag", EKind::RightButtonClickDrag,
     {{E::Press, 10}, {E::Press, 10, false, false, 2}, {E::Drag, 20, false, false, 2}, {E::Release, 20, false, false, 2}},
     {"press", "drag", "release"}},
    {"ClickOrDragSmallMoveClicks", EKind::ClickOrDrag, {{E::Press, 10}, {E::Drag, 15}, {E::Release, 15}}, {"click"}},
    {"ClickOrDragFarMoveDrags", EKind::ClickOrDrag, {{E::Press, 10}, {E::Drag, 30}, {E::Drag, 40}, {E::Release, 40}},
     {"press", "drag", "drag", "release"}},
    {"WheelUpAndDown", EKind::Wheel, {{E::Move, 10, false, false, 0, 1.0f}, {E::Move, 10, false, true, 0, -2.0f}},
     {"wheel-up", "wheel-down+ctrl"}},
    {"WheelOffTarget", EKind::Wheel, {{E::Move, 500, false, false, 0, 1.0f}}, {}},
    {"HoverSequence", EKind::Hover, {{E::Move, 10, true}, {E::Move, 20}, {E::Move, 500}, {E::Move, 600}},
     {"hover-begin+shift", "hover-update", "hover-update", "hover-end"}},
};

class InputBehaviorTest : public testing::TestWithParam<FBehaviorCase>
{
};

// Builds a fresh target, source and router for each case, replays the events and compares the
// whole log, so extra or reordered calls fail too.
TEST_P(InputBehaviorTest, DeliversTheExpectedCalls)
{
    const FBehaviorCase& Case = GetParam();
    FRecordingTarget Target;
    FTestBehaviorSource Source;
    Source.Behaviors->Add(MakeBehavior(Case.Kind, Target));
    TObjectPtr<UInputRouter> Router = NewObject<UInputRouter>();
    Router->RegisterSource(&Source);

    for (const FEvent& Event : Case.Events)
    {
        Post(Router, Event);
    }

    EXPECT_EQ(Target.Log, Case.Expected);
    // Whatever the gesture, no capture may be left behind once its events are over.
    EXPECT_FALSE(Router->HasActiveMouseCapture());
    // Shuts the router down while the source and target it refers to still exist.
    Router->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Behaviors, InputBehaviorTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FBehaviorCase>& Info) { return std::string(Info.param.Name); });

// A drag has already told its target about the press, so it must also report its end. A pending
// click has told it nothing, so it is dropped silently.
TEST(InputBehaviorTest, ForcedEndTerminatesADragButDropsAPendingClick)
{
    FRecordingTarget DragTarget;
    FRecordingTarget ClickTarget;
    FTestBehaviorSource DragSource;
    FTestBehaviorSource ClickSource;
    DragSource.Behaviors->Add(MakeBehavior(EKind::ClickDrag, DragTarget));
    ClickSource.Behaviors->Add(MakeBehavior(EKind::SingleClick, ClickTarget));
    TObjectPtr<UInputRouter> Router = NewObject<UInputRouter>();

    // Each source is removed before the next is registered, so a press can reach only the one
    // being tested.
    for (FTestBehaviorSource* Source : {&DragSource, &ClickSource})
    {
        Router->RegisterSource(Source);
        Post(Router, {E::Press, 10});
        Router->ForceTerminateSource(Source);
        // Comes after the forced end, so it must add no "release" to the log.
        Post(Router, {E::Release, 10});
        Router->DeregisterSource(Source);
    }

    EXPECT_EQ(DragTarget.Log, (std::vector<std::string>{"press", "terminate"}));
    EXPECT_TRUE(ClickTarget.Log.empty());
}
}
