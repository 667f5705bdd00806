/*
 * Covers what the tools framework does each frame on its own: the size of the ground grid, the
 * tick, the stored mouse state, the answers of its queries interface and the coordinate system
 * setting. The grid test calls a free function with plain numbers, while the others need the
 * fixture's running scene. Those change one input, then read the result back through the
 * framework's public accessors or the scene.
 */
#include "ToolsFrameworkFixture.h"

#include "RuntimeToolsFramework/ToolsContextRenderComponent.h"
#include "RuntimeToolsFramework/ZVToolsContextQueriesAPI.h"

TEST(ToolsFrameworkGroundGrid, ExtentFollowsTheCameraHeightAndGroundDistance)
{
    struct FCase
    {
        const char* Name;
        FVector Camera;
        FVector Direction;
        double ExpectedW;
        double ExpectedE;
    };
    const double Diagonal = std::sqrt(0.5);
    // W is the distance to the ground along the view, held to at most 5000, and E is the mean of
    // that and the camera height. From 8000 straight down, W is 5000 and E is (8000 + 5000) / 2 =
    // 6500. Where the view never meets the ground, the results are 1 and 1000.
    const FCase Cases[] = {
        {"looking up never meets the ground", FVector(0, 0, 300), FVector(0, 0, 1), 1.0, 1000.0},
        {"level view never meets the ground", FVector(0, 0, 300), FVector(1, 0, 0), 1.0, 1000.0},
        {"far ground distance is clamped", FVector(0, 0, 8000), FVector(0, 0, -1), 5000.0, 6500.0},
        {"45 degrees down", FVector(0, 0, 2000), FVector(Diagonal, 0, -Diagonal), 2000.0 * std::sqrt(2.0),
         (2000.0 + 2000.0 * std::sqrt(2.0)) * 0.5},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        double E = 0, W = 0;
        // E comes out before W, the reverse of the table's columns. Both are doubles, so a swap
        // would still compile.
        ZV::ComputeGroundGridExtent(Case.Camera, Case.Direction, E, W);
        EXPECT_NEAR(W, Case.ExpectedW, 1e-6);
        EXPECT_NEAR(E, Case.ExpectedE, 1e-6);
    }
}

TEST_F(FToolsFrameworkFixture, TickDoesNothingBeforeTheContextActorBeganPlay)
{
    int32 Runs = 0;
    ASSERT_TRUE(Scene->EnqueueDeferredAction([&Runs] { ++Runs; }));
    AToolsContextActor* Saved = Tools->ContextActor;
    Tools->ContextActor = nullptr;
    Tools->Tick(0.016f);
    EXPECT_EQ(Runs, 0);
    // Putting the actor back and ticking again shows that the queued action was kept during the
    // idle tick, not dropped.
    Tools->ContextActor = Saved;
    Tools->Tick(0.016f);
    EXPECT_EQ(Runs, 1);
}

TEST_F(FToolsFrameworkFixture, RoutedStateCarriesNoWheelOrMiddleButtonAndKeepsDownFlagsAfterRouting)
{
    Queue(EApplicationInputEventType::MouseWheel, "", Center);
    Press("MiddleMouseButton", Center);
    Press("LeftMouseButton", Center);
    const FInputDeviceState& Stored = Tools->GetStoredMouseState();
    EXPECT_FALSE(Stored.Mouse.Left.bPressed) << "routing clears the transition";
    EXPECT_FALSE(Tools->HasPendingMouseStateChange());
    EXPECT_FALSE(Stored.Mouse.Middle.bPressed || Stored.Mouse.Middle.bDown);
    EXPECT_EQ(Stored.Mouse.WheelDelta, 0.0f);
    Release("LeftMouseButton", Center);
    Release("MiddleMouseButton", Center);
}

TEST_F(FToolsFrameworkFixture, QueriesReportTheSceneSelectionAndAFixedViewShape)
{
    FZVToolsContextQueriesAPI* Queries = Tools->GetQueriesAPI();
    UDynamicMeshSO* First = AddSquare(FVector(0, 0, 0));
    FToolBuilderState State;
    Queries->GetCurrentSelectionState(State);
    ASSERT_EQ(State.SelectedActors.size(), 1u) << "a lone object counts as selected";
    EXPECT_EQ(State.SelectedActors[0], First->GetActor());
    EXPECT_EQ(State.SelectedComponents[0], First->GetActor()->GetRootComponent());

    UDynamicMeshSO* Second = AddSquare(FVector(0, 200, 0));
    // Each query gets a new state, so entries left by an earlier one cannot satisfy the check.
    // With two objects and none selected, the lone-object rule no longer applies.
    State = FToolBuilderState();
    Queries->GetCurrentSelectionState(State);
    EXPECT_TRUE(State.SelectedActors.empty());

    // Given in reverse order of creation, to show that the query follows the selection's order.
    Scene->SetSelectedObjects({Second, First});
    State = FToolBuilderState();
    Queries->GetCurrentSelectionState(State);
    EXPECT_EQ(State.SelectedActors, (std::vector<AActor*>{Second->GetActor(), First->GetActor()}));

    FViewCameraState View;
    // A value the query never reports, so the check below proves that the field was written.
    View.AspectRatio = 7.0;
    Queries->GetCurrentViewState(View);
    EXPECT_EQ(View.HorizontalFOVDegrees, 90.0);
    EXPECT_EQ(View.AspectRatio, 1.0);
}

TEST_F(FToolsFrameworkFixture, CoordinateSystemCyclesThroughTheSavedSetting)
{
    const bool bStartWorld = Tools->IsWorldCoordinateSystem();
    Tools->CycleCurrentCoordinateSystem();
    EXPECT_NE(Tools->IsWorldCoordinateSystem(), bStartWorld);
    EXPECT_EQ(UZVSceneSettings::GetActiveGizmoCoordSystem(), Tools->CurrentCoordinateSystem);
    EXPECT_EQ(Tools->GetQueriesAPI()->GetCurrentCoordinateSystem(), Tools->CurrentCoordinateSystem);
    // Two steps make a full cycle, which also leaves the saved setting as the test found it.
    Tools->CycleCurrentCoordinateSystem();
    EXPECT_EQ(Tools->IsWorldCoordinateSystem(), bStartWorld);
}
