// The input router's capture protocol: who wins a press (priority first, then hit depth, then
// registration order), that the winner keeps every event until its release, how hover yields to a
// capture, how captures end when their source goes, and that work handed in during a capture
// waits for its end.

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseBehaviors/MouseHoverBehavior.h"
#include "RecordingBehaviorTarget.h"
#include "ToolsTestContext.h"

#include <gtest/gtest.h>

namespace
{
using E = EMouseAction;

/** Two sources, each with a click-drag behaviour on its own recording target. */
struct FTwoSources : testing::Test
{
    // Source 0 is registered first and therefore wins when priority and depth are equal. Router is
    // ready here because its member initialiser runs before this body.
    FTwoSources()
    {
        for (int Index = 0; Index < 2; ++Index)
        {
            Drag[Index] = NewObject<UClickDragInputBehavior>();
            Drag[Index]->Initialize(&Targets[Index]);
            Sources[Index].Behaviors->Add(Drag[Index]);
            Router->RegisterSource(&Sources[Index]);
        }
    }
    // The body runs before the members are destroyed, so the router lets go of the sources and
    // targets while they still exist.
    ~FTwoSources() override { Router->Shutdown(); }

    // Sends button events only; hover tests call PostHoverInputEvent themselves.
    void Post(E Action, double X) { Router->PostInputEvent(MakeMouseState(Action, FVector2D(X, 0))); }

    FRecordingTarget Targets[2];
    FTestBehaviorSource Sources[2];
    TObjectPtr<UClickDragInputBehavior> Drag[2];
    TObjectPtr<UInputRouter> Router = NewObject<UInputRouter>();
};

// A and B are sources 0 and 1, so A is also the one registered first.
struct FArbitrationCase
{
    const char* Name;
    int32 PriorityA;
    double DepthA;
    bool bHitA;
    int32 PriorityB;
    double DepthB;
    bool bHitB;
    int Winner;  // 0 = A, 1 = B, -1 = nobody
};
// Prints the case name in failure messages.
void PrintTo(const FArbitrationCase& Case, std::ostream* Out) { *Out << Case.Name; }


class InputRouterArbitration : public FTwoSources, public testing::WithParamInterface<FArbitrationCase>
{
};

TEST_P(InputRouterArbitration, PressGoesToTheRightBehavior)
{
    const FArbitrationCase& Case = GetParam();
    const int32 Priorities[2] = {Case.PriorityA, Case.PriorityB};
    const double Depths[2] = {Case.DepthA, Case.DepthB};
    const bool bHits[2] = {Case.bHitA, Case.bHitB};
    for (int Index = 0; Index < 2; ++Index)
    {
        // Set after registration, so this also relies on the router using the priority current at
        // the press.
        Drag[Index]->SetDefaultPriority(FInputCapturePriority(Priorities[Index]));
        Targets[Index].HitDepth = Depths[Index];
        // The press comes at X 10: a limit of 100 includes it and -1 does not.
        Targets[Index].HitLimitX = bHits[Index] ? 100.0 : -1.0;
    }

    Post(E::Press, 10);

    for (int Index = 0; Index < 2; ++Index)
    {
        // The loser's log must be empty, since being asked for a hit is not recorded and must not
        // lead to a press.
        const std::vector<std::string> Expected =
            Index == Case.Winner ? std::vector<std::string>{"press"} : std::vector<std::string>{};
        EXPECT_EQ(Targets[Index].Log, Expected) << "target " << Index;
    }
    EXPECT_EQ(Router->HasActiveMouseCapture(), Case.Winner >= 0);
}

// Lower numbers are stronger priorities. Depth counts only between equals: at 100 each, depth 2
// beats 5, and equal depths of 3 go to A. A behaviour that is not hit is out whatever its
// priority, so in MissingBehaviorNeverWins B takes the press with 100 against 50.
INSTANTIATE_TEST_SUITE_P(
    Router, InputRouterArbitration,
    testing::Values(
        FArbitrationCase{"GizmoPriorityBeatsNearerTool", FInputCapturePriority::DEFAULT_GIZMO_PRIORITY, 500.0, true,
                         FInputCapturePriority::DEFAULT_TOOL_PRIORITY, 1.0, true, 0},
        FArbitrationCase{"ToolRegisteredFirstStillLosesToGizmo", FInputCapturePriority::DEFAULT_TOOL_PRIORITY, 1.0,
                         true, FInputCapturePriority::DEFAULT_GIZMO_PRIORITY, 500.0, true, 1},
        FArbitrationCase{"NearerHitWinsAtEqualPriority", 100, 5.0, true, 100, 2.0, true, 1},
        FArbitrationCase{"FirstRegisteredWinsATie", 100, 3.0, true, 100, 3.0, true, 0},
        FArbitrationCase{"MissingBehaviorNeverWins", 50, 1.0, false, 100, 9.0, true, 1},
        FArbitrationCase{"NobodyHit", 50, 1.0, false, 100, 9.0, false, -1}),
    [](const testing::TestParamInfo<FArbitrationCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FTwoSources, CaptureIsHeldUntilRelease)
{
    Targets[1].HitDepth = 1.0;  // B is nearer, but only once A is done
    // Keeps B out of the first press, which it would win with depth 1 against A's default of 10.
    Targets[1].HitLimitX = -1.0;
    Post(E::Press, 10);
    Targets[1].HitLimitX = 100.0;
    Post(E::Drag, 20);
    // X 500 is beyond A's own hit limit, yet A receives the drag, because a capture is not hit
    // tested again.
    Post(E::Drag, 500);
    EXPECT_TRUE(Router->HasActiveMouseCapture());
    Post(E::Release, 30);
    EXPECT_FALSE(Router->HasActiveMouseCapture());
    // With A's capture over, both are hit and B wins by depth.
    Post(E::Press, 10);

    EXPECT_EQ(Targets[0].Log, (std::vector<std::string>{"press", "drag", "drag", "release"}));
    EXPECT_EQ(Targets[1].Log, (std::vector<std::string>{"press"}));
}

// The later drag and release reach nobody: A is gone, and B cannot join a gesture whose press it
// did not receive.
TEST_F(FTwoSources, DeregisteringTheCapturingSourceTerminatesItsDragOnce)
{
    Post(E::Press, 10);
    Router->DeregisterSource(&Sources[0]);
    Post(E::Drag, 20);
    Post(E::Release, 20);

    EXPECT_EQ(Targets[0].Log, (std::vector<std::string>{"press", "terminate"}));
    EXPECT_TRUE(Targets[1].Log.empty());
    EXPECT_FALSE(Router->IsSourceRegistered(&Sources[0]));
}

TEST_F(FTwoSources, SourceThatEndsItselfOnReleaseIsNotTerminatedAgain)
{
    // Runs inside OnClickRelease, so the capturing source is removed while the router is still
    // delivering the release to it. The log must then end with "release" and no "terminate".
    Targets[0].OnRelease = [this] { Router->DeregisterSource(&Sources[0]); };
    Post(E::Press, 10);
    Post(E::Release, 10);
    // A would win this tie if it were still registered, so the press arriving at B confirms that A
    // is gone.
    Post(E::Press, 10);

    EXPECT_EQ(Targets[0].Log, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(Targets[1].Log, (std::vector<std::string>{"press"}));
}

// All parties append to Ran, so its order shows when the waiting work ran relative to the target's
// own release.
TEST_F(FTwoSources, WorkHandedInDuringACaptureRunsInOrderOnceTheCaptureEnds)
{
    std::vector<std::string> Ran;
    Router->RunWhenCaptureEnds([&] { Ran.push_back("idle"); });
    EXPECT_EQ(Ran, (std::vector<std::string>{"idle"})) << "without a capture it runs at once";

    // Ended by the release: after the target's release, in the order handed in.
    Targets[0].OnRelease = [&] { Ran.push_back("release"); };
    Post(E::Press, 10);
    Router->RunWhenCaptureEnds([&] { Ran.push_back("first"); });
    Post(E::Drag, 20);
    Router->RunWhenCaptureEnds([&] { Ran.push_back("second"); });
    // Only "idle" has run so far; both actions are waiting for the capture to end.
    EXPECT_EQ(Ran.size(), 1u);
    Post(E::Release, 20);
    EXPECT_EQ(Ran, (std::vector<std::string>{"idle", "release", "first", "second"}));

    // Ended by force: the owner's next call runs it; a shut-down router drops what waits.
    Ran.clear();
    Post(E::Press, 10);
    Router->RunWhenCaptureEnds([&] { Ran.push_back("after terminate"); });
    // A forced end does not call OnRelease, so no "release" entry appears in Ran this time.
    Router->ForceTerminateAll();
    Router->RunActionsAfterCapture();
    EXPECT_EQ(Ran, (std::vector<std::string>{"after terminate"}));
    Post(E::Press, 10);
    Router->RunWhenCaptureEnds([&] { Ran.push_back("never"); });
    // The fixture's destructor calls Shutdown again, so it has to tolerate a second call.
    Router->Shutdown();
    Router->RunActionsAfterCapture();
    // The one entry is still "after terminate"; the dropped action has added nothing.
    EXPECT_EQ(Ran.size(), 1u);
}

// Follows one pointer through three hand-overs: from nothing to the weaker hover, from that to the
// stronger one, and from hover to a press.
TEST_F(FTwoSources, HoverYieldsToCaptureAndToStrongerHover)
{
    FRecordingTarget HoverTargets[2];
    for (int Index = 0; Index < 2; ++Index)
    {
        UMouseHoverBehavior* Hover = NewObject<UMouseHoverBehavior>();
        Hover->Initialize(&HoverTargets[Index]);
        Hover->SetDefaultPriority(FInputCapturePriority(Index == 0 ? 100 : 50));
        // Added to a source that is already registered, so the router has to notice behaviours
        // that arrive later.
        Sources[Index].Behaviors->Add(Hover);
    }
    HoverTargets[1].HitLimitX = 50.0;  // the stronger hover only covers part of the view

    // X 70 is beyond the stronger hover's limit of 50, so the weaker one begins. At X 30 both are
    // hit, and the one with priority 50 takes over, ending the first.
    Router->PostHoverInputEvent(MakeMouseState(E::Move, FVector2D(70, 0)));
    Router->PostHoverInputEvent(MakeMouseState(E::Move, FVector2D(30, 0)));
    // Starting the capture ends the current hover, which is the second "hover-end" checked below.
    Post(E::Press, 30);
    Router->PostHoverInputEvent(MakeMouseState(E::Move, FVector2D(30, 0)));  // ignored during the capture

    EXPECT_EQ(HoverTargets[0].Log, (std::vector<std::string>{"hover-begin", "hover-end"}));
    EXPECT_EQ(HoverTargets[1].Log, (std::vector<std::string>{"hover-begin", "hover-end"}));
    EXPECT_EQ(Targets[0].Log, (std::vector<std::string>{"press"}));
}
}
