// The combined transform gizmo dragged with synthetic input through the tools context's router and
// a synthetic camera: the proxy (and the component behind it) moves, turns and scales by the
// amounts the pointer implies, the drag is one undoable change, and the gizmo takes presses before
// tools.

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseGizmos/TransformGizmoUtil.h"
#include "RecordingBehaviorTarget.h"
#include "ToolsTestContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Off all three world axes, so a ray towards a point on X, Y or Z crosses that axis at an angle
// instead of running along it.
const FVector CameraPosition(-1000, -300, 400);

// Each test calls Target first, then computes handle points from ArrowLength, and posts rays
// through those points. Tools is declared first, so it is destroyed after the object pointers that
// follow it.
struct CombinedTransformGizmoTest : testing::Test
{
    // The context object is registered before the gizmo is requested. The gizmo's owner is this
    // fixture, the key that GizmosAreDestroyedByOwner later destroys it by.
    CombinedTransformGizmoTest()
    {
        Tools.Queries.Camera.Position = CameraPosition;
        // Turns the forward axis +X towards the world origin. FindBetweenNormals expects unit
        // vectors, hence the normalised direction.
        Tools.Queries.Camera.Orientation =
            FQuat::FindBetweenNormals(FVector(1, 0, 0), (-CameraPosition).GetSafeNormal());
        // ArrowLength depends on this value: half of 90 degrees is the PI / 4 in its tangent.
        Tools.Queries.Camera.HorizontalFOVDegrees = 90.0;
        EXPECT_TRUE(UE::TransformGizmoUtil::RegisterTransformGizmoContextObject(Tools.Context));
        Component = NewObject<USceneComponent>();
        Gizmo = UE::TransformGizmoUtil::CreateCustomTransformGizmo(
            Tools.Context->GizmoManager, ETransformGizmoSubElements::FullTranslateRotateScale, this);
    }
    ~CombinedTransformGizmoTest() override { Component->MarkAsGarbage(); }

    // Places the component before the proxy is built over it, so the proxy starts at Start. Proxy
    // is null until this runs, so ArrowLength and the drag checks need it first.
    void Target(const FTransform& Start)
    {
        Component->SetWorldTransform(Start);
        Proxy = NewObject<UTransformProxy>();
        Proxy->AddComponent(Component);
        Gizmo->SetActiveTarget(Proxy);
    }
    /** World length of a gizmo arrow: a fifth of the half view width at the gizmo's depth. */
    double ArrowLength() const
    {
        // The operator | is the dot product, so this is depth along the view direction, not
        // distance along the ray. For a proxy at the origin it is about 1118, which gives an arrow
        // of about 223.6. The length changes as the gizmo moves, so tests read it once before
        // dragging.
        const double Depth = (Proxy->GetTransform().GetLocation() - CameraPosition) | Tools.Queries.Camera.Forward();
        return 0.2 * Depth * std::tan(UE_DOUBLE_PI / 4.0);
    }
    static FRay RayThrough(const FVector& Point) { return FRay(CameraPosition, Point - CameraPosition); }
    void Post(EMouseAction Action, const FVector& Point)
    {
        // The screen position stays at (0, 0) throughout; only the ray carries the pointer's
        // travel.
        Tools.Context->InputRouter->PostInputEvent(MakeMouseState(Action, FVector2D(0, 0), RayThrough(Point)));
    }
    // Sends four events. The midpoint drag adds an intermediate step, so a gizmo that added up its
    // offsets wrongly would miss the expected end at To.
    void DragBetween(const FVector& From, const FVector& To)
    {
        Post(EMouseAction::Press, From);
        Post(EMouseAction::Drag, (From + To) * 0.5);
        Post(EMouseAction::Drag, To);
        Post(EMouseAction::Release, To);
    }
    // Reverts the recorded change, so it has to be the last check on the moved transform. The
    // assertion on the record count keeps Records[0] from being read when empty, but it leaves
    // only this helper, not the calling test.
    void ExpectOneUndoableChangeBackTo(const FTransform& Start)
    {
        ASSERT_EQ(Tools.Transactions.Records.size(), 1u);
        const FTestTransactionsAPI::FRecord& Record = Tools.Transactions.Records[0];
        EXPECT_EQ(Record.Target, Proxy.Get());
        EXPECT_EQ(Record.Change->ToString(), "FTransformProxyChange");
        EXPECT_EQ(Tools.Transactions.BeginCount, 1);
        EXPECT_EQ(Tools.Transactions.Depth, 0);
        Record.Change->Revert(Record.Target);
        EXPECT_TRUE(Component->GetComponentTransform().Equals(Start, 1e-4));
    }

    FTestToolsContext Tools;
    TObjectPtr<USceneComponent> Component;
    TObjectPtr<UTransformProxy> Proxy;
    UCombinedTransformGizmo* Gizmo = nullptr;
};

// Positions along the handle are given in arrow lengths from the gizmo's origin, so the cases hold
// whatever the camera distance.
struct FAxisDragCase
{
    const char* Name;
    FQuat StartRotation;
    EToolContextCoordinateSystem CoordinateSystem;
    ETransformGizmoHandle Handle;
    FVector Axis;  // world direction of the dragged handle
    double FromArrows;
    double ToArrows;
    // For scaling, the factor on the dragged axis is To / From: 2.3 / 1.15 = 2 and 0.575 / 1.15 =
    // 0.5.
    FVector ExpectedScale;  // (1, 1, 1) for translation, where the move is Axis * (To - From) arrows
};
// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// raw bytes.
void PrintTo(const FAxisDragCase& Case, std::ostream* Out) { *Out << Case.Name; }


class GizmoAxisDrag : public CombinedTransformGizmoTest, public testing::WithParamInterface<FAxisDragCase>
{
};

// Takes +X to +Y, which makes local and world X handles easy to tell apart.
const FQuat QuarterTurnAboutZ(FVector(0, 0, 1), UE_DOUBLE_HALF_PI);

// Covers translation and scaling with one body: the handle is checked, dragged, and the whole
// resulting transform compared, including the parts that must not change.
TEST_P(GizmoAxisDrag, MovesTheProxyByThePointerTravelAlongTheAxis)
{
    const FAxisDragCase& Case = GetParam();
    const FTransform Start(Case.StartRotation, FVector(20, 40, -10));
    Target(Start);
    Tools.Queries.CoordinateSystem = Case.CoordinateSystem;
    // Taken before the drag, because moving the proxy changes its depth and with it the arrow
    // length.
    const double L = ArrowLength();
    const FVector From = Start.GetLocation() + Case.Axis * (Case.FromArrows * L);
    const FVector To = Start.GetLocation() + Case.Axis * (Case.ToArrows * L);
    double Depth = 0.0;
    // Makes sure the press will grab the intended handle. Without it, a drag on a neighbouring
    // handle would show up only as a puzzling wrong transform.
    ASSERT_EQ(Gizmo->HitTestHandles(RayThrough(From), Depth), Case.Handle);

    DragBetween(From, To);

    const FTransform Result = Proxy->GetTransform();
    // An expected scale of one on every axis marks a translation case; a scale case must leave the
    // location alone. TranslateWorldY, from 0.6 to 0.9, therefore expects 0.3 arrow lengths along
    // +Y.
    const bool bTranslate = Case.ExpectedScale.Equals(FVector(1, 1, 1));
    const FVector ExpectedLocation =
        Start.GetLocation() + (bTranslate ? Case.Axis * ((Case.ToArrows - Case.FromArrows) * L) : FVector(0, 0, 0));
    EXPECT_TRUE(Result.GetLocation().Equals(ExpectedLocation, 1e-6)) << Result.GetLocation().ToString();
    EXPECT_TRUE(Result.GetScale3D().Equals(Case.ExpectedScale, 1e-9)) << Result.GetScale3D().ToString();
    EXPECT_TRUE(Result.GetRotation().Equals(Start.GetRotation(), 1e-9));
    EXPECT_TRUE(Component->GetComponentTransform().Equals(Result, 1e-4)) << "the component moves with the proxy";
    ExpectOneUndoableChangeBackTo(Start);
}

// With the quarter turn, the world X handle still moves along world X, while the local one moves
// along world Y. The scale handle follows the proxy's rotation even in World mode, and its
// expected factor is on the proxy's own X. The move from 0.5 to 0.2 also covers travel in the
// negative direction.
INSTANTIATE_TEST_SUITE_P(
    Gizmo, GizmoAxisDrag,
    testing::Values(
        FAxisDragCase{"TranslateWorldY", FQuat::Identity, EToolContextCoordinateSystem::World,
                      ETransformGizmoHandle::TranslateY, FVector(0, 1, 0), 0.6, 0.9, FVector(1, 1, 1)},
        FAxisDragCase{"TranslateWorldXIgnoresRotation", QuarterTurnAboutZ, EToolContextCoordinateSystem::World,
                      ETransformGizmoHandle::TranslateX, FVector(1, 0, 0), 0.5, 0.2, FVector(1, 1, 1)},
        FAxisDragCase{"TranslateLocalXFollowsRotation", QuarterTurnAboutZ, EToolContextCoordinateSystem::Local,
                      ETransformGizmoHandle::TranslateX, QuarterTurnAboutZ.RotateVector(FVector(1, 0, 0)), 0.6, 1.0,
                      FVector(1, 1, 1)},
        FAxisDragCase{"ScaleLocalZDoubles", FQuat::Identity, EToolContextCoordinateSystem::World,
                      ETransformGizmoHandle::ScaleZ, FVector(0, 0, 1), 1.15, 2.3, FVector(1, 1, 2)},
        FAxisDragCase{"ScaleAlongRotatedAxisInWorldMode", QuarterTurnAboutZ, EToolContextCoordinateSystem::World,
                      ETransformGizmoHandle::ScaleX, QuarterTurnAboutZ.RotateVector(FVector(1, 0, 0)), 1.15, 0.575,
                      FVector(0.5, 1, 1)}),
    [](const testing::TestParamInfo<FAxisDragCase>& Info) { return std::string(Info.param.Name); });

TEST_F(CombinedTransformGizmoTest, DraggingTheZRingTurnsTheProxyByTheSweptAngle)
{
    const FTransform Start(FVector(20, 40, -10));
    Target(Start);
    // The ring lies 1.4 arrow lengths from the centre, in the XY plane for this unrotated proxy.
    const double Radius = 1.4 * ArrowLength();
    const auto RingPoint = [&](double Degrees) {
        const double Radians = FMath::DegreesToRadians(Degrees);
        return Start.GetLocation() + FVector(std::cos(Radians), std::sin(Radians), 0) * Radius;
    };
    double Depth = 0.0;
    ASSERT_EQ(Gizmo->HitTestHandles(RayThrough(RingPoint(30)), Depth), ETransformGizmoHandle::RotateZ);

    // The midpoint drag lies on the chord, inside the ring, at 50 degrees. That still works
    // because the handle is captured by the press and is not hit again.
    DragBetween(RingPoint(30), RingPoint(70));

    const FQuat Rotation = Proxy->GetTransform().GetRotation();
    // Carrying the starting arm onto the ending arm checks the axis and direction of the turn,
    // which the angle of 40 degrees alone would not.
    const FVector Swept = Rotation.RotateVector(RingPoint(30) - Start.GetLocation());
    EXPECT_TRUE(Swept.Equals(RingPoint(70) - Start.GetLocation(), 1e-6)) << Swept.ToString();
    EXPECT_NEAR(FMath::RadiansToDegrees(Rotation.GetAngle()), 40.0, 1e-6);
    EXPECT_TRUE(Proxy->GetTransform().GetLocation().Equals(Start.GetLocation(), 1e-9)) << "turns about its own origin";
    ExpectOneUndoableChangeBackTo(Start);
}

// Both the gizmo and the tool are hit by the first press, and the tool reports the smaller depth,
// so the gizmo can win only by priority.
TEST_F(CombinedTransformGizmoTest, GizmoTakesThePressBeforeANearerTool)
{
    Target(FTransform::Identity);
    FRecordingTarget ToolTarget;
    // Posted events have screen X 0, so this limit makes the tool hit everywhere.
    ToolTarget.HitLimitX = 1e9;
    ToolTarget.HitDepth = 1.0;
    FTestBehaviorSource Tool;
    UClickDragInputBehavior* ToolDrag = NewObject<UClickDragInputBehavior>();
    ToolDrag->Initialize(&ToolTarget);
    Tool.Behaviors->Add(ToolDrag);
    Tools.Context->InputRouter->RegisterSource(&Tool);
    const double L = ArrowLength();

    // Grabs the Z arrow and pulls it from 0.6 to 0.8 arrow lengths, a move of 0.2.
    DragBetween(FVector(0, 0, 0.6 * L), FVector(0, 0, 0.8 * L));
    EXPECT_TRUE(ToolTarget.Log.empty());
    EXPECT_TRUE(Proxy->GetTransform().GetLocation().Equals(FVector(0, 0, 0.2 * L), 1e-6));

    // With no handle under the press, the same four events reach the tool, which shows it was able
    // to receive input all along.
    DragBetween(FVector(0, 10 * L, 0), FVector(0, 11 * L, 0));  // far from every handle
    EXPECT_EQ(ToolTarget.Log, (std::vector<std::string>{"press", "drag", "drag", "release"}));
    // Tool is a local and is destroyed before the fixture's router, so it has to be removed from
    // it here.
    Tools.Context->InputRouter->DeregisterSource(&Tool);
}

TEST_F(CombinedTransformGizmoTest, HiddenHandlesAreNeitherDrawnNorHit)
{
    Target(FTransform::Identity);
    FTestRenderAPI Render;
    // Drawing and hit testing use separate camera state, so the render camera is copied from the
    // one the queries use.
    Render.Camera = Tools.Queries.Camera;
    const FVector ScaleXPoint(1.15 * ArrowLength(), 0, 0);
    double Depth = 0.0;

    Tools.Context->GizmoManager->Render(&Render);
    EXPECT_EQ(Render.PDI.Points, 4) << "three axis scale points and the uniform one";
    EXPECT_EQ(Gizmo->HitTestHandles(RayThrough(ScaleXPoint), Depth), ETransformGizmoHandle::ScaleX);

    // Takes effect on the next render and hit test, without setting the target again.
    Gizmo->SetIsNonUniformScaleAllowedFunction([] { return false; });
    // Clears the counts so that the next check sees one render only.
    Render.PDI = FCountingDrawInterface();
    Tools.Context->GizmoManager->Render(&Render);
    EXPECT_EQ(Render.PDI.Points, 1);
    // Compares against ScaleX and not None, since the same ray may still meet another handle.
    EXPECT_NE(Gizmo->HitTestHandles(RayThrough(ScaleXPoint), Depth), ETransformGizmoHandle::ScaleX);

    Gizmo->SetVisibility(false);
    Render.PDI = FCountingDrawInterface();
    Tools.Context->GizmoManager->Render(&Render);
    EXPECT_EQ(Render.PDI.Lines + Render.PDI.Points, 0);
    // The ray goes through the gizmo's own origin and must still find nothing while the gizmo is
    // hidden.
    EXPECT_EQ(Gizmo->HitTestHandles(RayThrough(FVector(0, 0, 0)), Depth), ETransformGizmoHandle::None);
}

TEST_F(CombinedTransformGizmoTest, GizmosAreDestroyedByOwner)
{
    EXPECT_EQ(Tools.Context->GizmoManager->NumGizmos(), 1);
    EXPECT_TRUE(Tools.Context->InputRouter->IsSourceRegistered(Gizmo));
    // Destroying the gizmo must also take it out of the input router, or the router would keep a
    // source that no longer exists.
    Tools.Context->GizmoManager->DestroyAllGizmosByOwner(this);
    EXPECT_EQ(Tools.Context->GizmoManager->NumGizmos(), 0);
    EXPECT_FALSE(Tools.Context->InputRouter->IsSourceRegistered(Gizmo));
}
}

namespace
{
// The centroid is ((0 + 100 + 50) / 3, (0 + 0 + 60) / 3) = (50, 20). A half turn about it sends
// Left from (0, 0) to (100, 40) and Right from (100, 0) to (0, 40).
TEST(TransformProxyTest, SeveralComponentsTurnAboutTheirCentroidAndKeepTheirPlacement)
{
    TObjectPtr<USceneComponent> Left = NewObject<USceneComponent>();
    TObjectPtr<USceneComponent> Right = NewObject<USceneComponent>();
    TObjectPtr<USceneComponent> Anchor = NewObject<USceneComponent>();
    Right->SetWorldLocation(FVector(100, 0, 0));
    Anchor->SetWorldLocation(FVector(50, 60, 0));
    TObjectPtr<UTransformProxy> Proxy = NewObject<UTransformProxy>();
    Proxy->AddComponent(Left);
    Proxy->AddComponent(Right);
    // Passing false makes Anchor count towards the centroid without being moved by the proxy.
    Proxy->AddComponent(Anchor, false);
    EXPECT_TRUE(Proxy->GetTransform().GetLocation().Equals(FVector(50, 20, 0), 1e-9));

    FTransform Turned = Proxy->GetTransform();
    // Only the rotation is replaced; the location stays at the centroid, so the proxy turns in
    // place.
    Turned.SetRotation(FQuat(FVector(0, 0, 1), UE_DOUBLE_PI));
    Proxy->SetTransform(Turned);

    EXPECT_TRUE(Left->GetComponentLocation().Equals(FVector(100, 40, 0), 1e-6)) << Left->GetComponentLocation().ToString();
    EXPECT_TRUE(Right->GetComponentLocation().Equals(FVector(0, 40, 0), 1e-6)) << Right->GetComponentLocation().ToString();
    EXPECT_TRUE(Anchor->GetComponentLocation().Equals(FVector(50, 60, 0), 1e-9)) << "placement-only components stay";
    for (USceneComponent* Component : {Left.Get(), Right.Get(), Anchor.Get()})
    {
        Component->MarkAsGarbage();
    }
}
}
