// The grid gizmos end to end through the gizmo manager and the input router: where the rotation
// gizmo's circles sit and what a click reports, how far the edge gizmo drags and what it shows, which
// part of the box gizmo a click lands on, and who wins a press (priority first, then hit depth,
// except for the presses a gizmo's owner filters out).

#include "BaseBehaviors/SingleClickBehavior.h"
#include "Engine/Canvas.h"
#include "Engine/World.h"
#include "Gizmos/BoxRegionClickGizmo.h"
#include "Gizmos/EdgeOnAxisGizmo.h"
#include "Gizmos/UnitCellRotationGizmo.h"
#include "Gizmos/ZVGridGizmoTypes.h"
#include "GridToolsTestContext.h"
#include "PreviewMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using UE::Geometry::FAxisAlignedBox3d;
using UE::Geometry::FFrame3d;

namespace
{
// The rotation is built from the view direction alone, so the camera has no roll. Position and
// LookAt must differ, or there is no direction to use.
FViewCameraState CameraAt(const FVector& Position, const FVector& LookAt)
{
    FViewCameraState Camera;
    Camera.Position = Position;
    Camera.Orientation = (LookAt - Position).Rotation().Quaternion();
    return Camera;
}

// Takes a target point instead of a direction. The ray normalises the difference, so hit depths
// along it are distances in world units.
FRay RayThrough(const FVector& From, const FVector& To) { return FRay(From, To - From); }

/** A behaviour source with one click behaviour whose target hits at a fixed depth. */
class FCompetingClickSource : public IInputBehaviorSource, public IClickBehaviorTarget
{
public:
    // The behaviour and the router keep referring to this object, so it has to outlive its
    // registration and be deregistered before it goes out of scope.
    FCompetingClickSource(int32 Priority, double InDepth) : Depth(InDepth)
    {
        Set = NewObject<UInputBehaviorSet>();
        USingleClickInputBehavior* Click = NewObject<USingleClickInputBehavior>(Set.Get());
        Click->Initialize(this);
        Click->SetDefaultPriority(FInputCapturePriority(Priority));
        Set->Add(Click, this);
    }
    const UInputBehaviorSet* GetInputBehaviors() const override { return Set.Get(); }
    // Ignores the ray and hits everywhere, which leaves priority and depth as the only things that
    // decide who gets the press.
    FInputRayHit IsHitByClick(const FInputDeviceRay&) override { return FInputRayHit(Depth); }
    void OnClicked(const FInputDeviceRay&) override { ++Clicks; }

    TObjectPtr<UInputBehaviorSet> Set;
    double Depth;
    int Clicks = 0;
};

// A fresh tools context and recording render API for each test or case, with the grid gizmo types
// registered up front because Create looks them up by name.
struct FGizmoFixture
{
    FGizmoFixture() { ZV::RegisterGridGizmoTypes(Tools.Context->GizmoManager.Get()); }

    // The cast gives null when the created gizmo is not a T.
    template <typename T> T* Create(const FString& Type) { return Cast<T>(Tools.Context->GizmoManager->CreateGizmo(Type)); }
    // Empties the recorded lines and points first, so the counts a test checks belong to this one
    // render. Tests call it before clicking because the gizmos take their camera from it, and the
    // rotation circles are placed by that camera.
    void Render(const FViewCameraState& Camera)
    {
        RenderAPI.PDI.Lines.clear();
        RenderAPI.PDI.Points.clear();
        RenderAPI.Camera = Camera;
        Tools.Context->GizmoManager->Render(&RenderAPI);
    }
    // Press and release share one ray and one screen position, so the pointer does not move in
    // between.
    void Click(const FRay& Ray)
    {
        Tools.Context->InputRouter->PostInputEvent(MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0), Ray));
        Tools.Context->InputRouter->PostInputEvent(MakeGridMouseState(EGridMouse::Release, FVector2D(0, 0), Ray));
    }
    // Sends one press, a drag event per move and one release. Moves must not be empty, as the
    // release reads its last entry.
    void Drag(const FRay& Press, const std::vector<FRay>& Moves)
    {
        UInputRouter* Router = Tools.Context->InputRouter.Get();
        Router->PostInputEvent(MakeGridMouseState(EGridMouse::Press, FVector2D(0, 0), Press));
        for (const FRay& Move : Moves) Router->PostInputEvent(MakeGridMouseState(EGridMouse::Drag, FVector2D(50, 0), Move));
        // Releasing on the last move's ray ends the drag exactly where the final update left it.
        Router->PostInputEvent(MakeGridMouseState(EGridMouse::Release, FVector2D(50, 0), Moves.back()));
    }

    FGridTestToolsContext Tools;
    FGridTestRenderAPI RenderAPI;
};

const FVector Cell(50, 50, 50);
} // namespace

TEST(UnitCellRotationGizmo, CirclesSitOnTheFacesTheCameraSees)
{
    struct FCase
    {
        FVector CameraPosition;
        // Each centre lies in the middle of its face, pushed out by 5, a tenth of the 50 unit
        // cell: -5 beyond the minimum face or 50 + 5 = 55 beyond the maximum one. A camera level
        // with the middle of the cell, at 25, gets the minimum side.
        FVector ExpectedX, ExpectedY, ExpectedZ;
    };
    const FCase Cases[] = {
        // Looking along +X: the X circle 5 units in front of the minimum-X face.
        {FVector(-500, 25, 25), FVector(-5, 25, 25), FVector(25, -5, 25), FVector(25, 25, -5)},
        // Looking along -X: beyond the maximum-X face.
        {FVector(500, 25, 25), FVector(55, 25, 25), FVector(25, -5, 25), FVector(25, 25, -5)},
        // From above and behind on every axis: all three on the maximum faces.
        {FVector(400, 400, 400), FVector(55, 25, 25), FVector(25, 55, 25), FVector(25, 25, 55)},
    };
    for (const FCase& Case : Cases)
    {
        FGizmoFixture F;
        UUnitCellRotationGizmo* Gizmo = F.Create<UUnitCellRotationGizmo>(ZV::UnitCellRotationGizmoType);
        ASSERT_NE(Gizmo, nullptr);
        // Set before rendering, since the centres checked below are worked out from the cell size
        // during the render.
        Gizmo->CellDimensions = Cell;
        F.Render(CameraAt(Case.CameraPosition, FVector(25, 25, 25)));
        EXPECT_TRUE(Gizmo->HandleCenters[0].Equals(Case.ExpectedX, 1e-9)) << Gizmo->HandleCenters[0].ToString();
        EXPECT_TRUE(Gizmo->HandleCenters[1].Equals(Case.ExpectedY, 1e-9)) << Gizmo->HandleCenters[1].ToString();
        EXPECT_TRUE(Gizmo->HandleCenters[2].Equals(Case.ExpectedZ, 1e-9)) << Gizmo->HandleCenters[2].ToString();
        // Three circles of 16 segments in red, green and blue, drawn over the scene.
        ASSERT_EQ(F.RenderAPI.PDI.Lines.size(), 48u);
        // The first and last recorded lines show the drawing order: X comes first in red and Z
        // last in blue.
        EXPECT_EQ(F.RenderAPI.PDI.Lines[0].Color, FLinearColor(1, 0, 0, 1));
        EXPECT_EQ(F.RenderAPI.PDI.Lines[47].Color, FLinearColor(0, 0, 1, 1));
        // Zero is the depth group of ordinary scene geometry, so any other value means a separate
        // group.
        EXPECT_NE(F.RenderAPI.PDI.Lines[0].DepthPriority, 0);
    }
}

TEST(UnitCellRotationGizmo, ClickReportsTheAxisWithinTheHitRadius)
{
    FGizmoFixture F;
    UUnitCellRotationGizmo* Gizmo = F.Create<UUnitCellRotationGizmo>(ZV::UnitCellRotationGizmoType);
    Gizmo->CellDimensions = Cell;
    std::vector<int32> Clicked;
    // Records the axis index of each report, so the test sees both how many clicks landed and
    // which circle they hit.
    Gizmo->OnAxisClicked.AddLambda([&](int32 Axis) { Clicked.push_back(Axis); });
    F.Render(CameraAt(FVector(-500, 25, 25), FVector(25, 25, 25)));

    // The circle is drawn at radius 5 (0.1 of the cell) and hit up to 5.5.
    F.Click(FRay(FVector(-500, 25 + 5.25, 25), FVector(1, 0, 0)));
    // This ray passes 5.75 from the centre and misses, whereas the one before, at 5.25, is outside
    // the drawn circle but inside the hit margin. Only the first adds an entry, for axis 0.
    F.Click(FRay(FVector(-500, 25 + 5.75, 25), FVector(1, 0, 0)));
    EXPECT_EQ(Clicked, std::vector<int32>{0});

    Gizmo->bVisible = false;
    // Aimed at the very centre of the circle, so visibility is the only possible reason for a
    // miss.
    F.Click(FRay(FVector(-500, 25, 25), FVector(1, 0, 0)));
    EXPECT_EQ(Clicked.size(), 1u) << "a hidden gizmo is not hit";
}

TEST(GridGizmos, GizmoPriorityWinsFirstThenTheSmallestDepth)
{
    struct FCase
    {
        int32 OtherPriority;
        double OtherDepth;
        // A competitor at the gizmo's own priority wins at depth 1 because 1 is less than 495, and
        // loses at 1000. At tool priority its depth does not matter.
        bool bGizmoWins;
    };
    // The gizmo's circle is 495 units along the ray.
    const FCase Cases[] = {
        {FInputCapturePriority::DEFAULT_TOOL_PRIORITY, 1.0, true},   // a nearer tool hit still loses
        {FInputCapturePriority::DEFAULT_GIZMO_PRIORITY, 1.0, false}, // same priority: nearer wins
        {FInputCapturePriority::DEFAULT_GIZMO_PRIORITY, 1000.0, true},
    };
    for (const FCase& Case : Cases)
    {
        FGizmoFixture F;
        UUnitCellRotationGizmo* Gizmo = F.Create<UUnitCellRotationGizmo>(ZV::UnitCellRotationGizmoType);
        Gizmo->CellDimensions = Cell;
        int Clicks = 0;
        Gizmo->OnAxisClicked.AddLambda([&](int32) { ++Clicks; });
        FCompetingClickSource Other(Case.OtherPriority, Case.OtherDepth);
        F.Tools.Context->InputRouter->RegisterSource(&Other);
        // The circle has to be placed in front of the minimum X face before the click; from -500
        // to -5 gives the 495 units used in the cases.
        F.Render(CameraAt(FVector(-500, 25, 25), FVector(25, 25, 25)));
        F.Click(FRay(FVector(-500, 25, 25), FVector(1, 0, 0)));
        EXPECT_EQ(Clicks, Case.bGizmoWins ? 1 : 0) << Case.OtherPriority << " at " << Case.OtherDepth;
        // The two counts are opposites: a press is captured by one side and never reported to
        // both.
        EXPECT_EQ(Other.Clicks, Case.bGizmoWins ? 0 : 1);
        // Other is a local of this loop pass, so the router must let go of it before it is
        // destroyed.
        F.Tools.Context->InputRouter->DeregisterSource(&Other);
    }
}

TEST(GridGizmos, APressTheOwnerFiltersOutGoesToTheToolBehind)
{
    // Each gizmo is under the ray, in front of a tool behaviour at tool priority.
    FGizmoFixture F;
    TObjectPtr<UWorld> World = UWorld::CreateWorld(FName("FilteredGizmoWorld"));
    UUnitCellRotationGizmo* Rotation = F.Create<UUnitCellRotationGizmo>(ZV::UnitCellRotationGizmoType);
    Rotation->CellDimensions = Cell;
    UBoxRegionClickGizmo* Box = F.Create<UBoxRegionClickGizmo>(ZV::BoxRegionClickGizmoType);
    Box->InitializeDefaultPreviewMesh(World.Get());
    // The box fills the same space as the cell, so the ray to the X circle also runs on into the
    // box and can serve both gizmos.
    Box->SetBox(FFrame3d(), FAxisAlignedBox3d(FVector(0, 0, 0), Cell));
    UEdgeOnAxisGizmo* Edge = F.Create<UEdgeOnAxisGizmo>(ZV::EdgeOnAxisGizmoType);
    // The edge moves along Z and its end points are given in X and Y. At value 25 it runs from (0,
    // 25, 25) to (0, 50, 25), which puts its middle at (0, 37.5, 25).
    Edge->AxisIndex = 2;
    Edge->EdgeStart = FVector2D(0, 25);
    Edge->EdgeEnd = FVector2D(0, 50);
    Edge->MaxValue = 50.0;
    Edge->CurrentValue = 25.0;
    // One counter serves all three gizmos, because only one of them is visible at a time.
    int Reports = 0;
    Rotation->OnAxisClicked.AddLambda([&](int32) { ++Reports; });
    Box->OnRegionClicked.AddLambda([&](UBoxRegionClickGizmo*, int32, const std::vector<FVector>&) { ++Reports; });
    // The edge gizmo has no click event; the start of a drag is its sign that it took the press.
    Edge->OnBeginDrag.AddLambda([&](UEdgeOnAxisGizmo*, double) { ++Reports; });
    // Depth 0 is nearer than any of the gizmos, so a gizmo that wins the press does so by priority
    // alone.
    FCompetingClickSource Tool(FInputCapturePriority::DEFAULT_TOOL_PRIORITY, 0.0);
    F.Tools.Context->InputRouter->RegisterSource(&Tool);
    // One render is enough for all passes, as neither the camera nor the gizmo placement changes
    // afterwards.
    F.Render(CameraAt(FVector(-500, 25, 25), FVector(25, 25, 25)));

    const FRay ToCircle(FVector(-500, 25, 25), FVector(1, 0, 0));      // the X circle, over the box
    const FRay ToEdge = RayThrough(FVector(-500, 25, 25), FVector(0, 37.5, 25)); // the edge's middle
    for (UInteractiveGizmo* Only : {static_cast<UInteractiveGizmo*>(Rotation), static_cast<UInteractiveGizmo*>(Box),
                                    static_cast<UInteractiveGizmo*>(Edge)})
    {
        // Hiding the other two keeps them from taking the press, for instance the circle that lies
        // in front of the box on the same ray.
        Rotation->bVisible = Only == Rotation;
        Box->bVisible = Only == Box;
        Edge->bVisible = Only == Edge;
        const FRay& Ray = Only == Edge ? ToEdge : ToCircle;
        Reports = Tool.Clicks = 0;
        F.Click(Ray);
        EXPECT_EQ(Reports, 1) << Only->GetClass()->GetName() << ": unfiltered, the gizmo takes the press";
        EXPECT_EQ(Tool.Clicks, 0);
        // Returning false refuses the press. The gizmo then does not compete for it, although it
        // is still visible and under the ray.
        const auto Refuse = [](const FInputDeviceState&) { return false; };
        Rotation->PressFilter = Box->PressFilter = Edge->PressFilter = Refuse;
        F.Click(Ray);
        // Reports was not reset after the first click, so a value still at 1 means the filtered
        // click added nothing.
        EXPECT_EQ(Reports, 1) << Only->GetClass()->GetName() << ": filtered out";
        EXPECT_EQ(Tool.Clicks, 1);
        // Clearing the filters lets the next gizmo start its pass unfiltered.
        Rotation->PressFilter = Box->PressFilter = Edge->PressFilter = nullptr;
    }
    // Tool is a local object, so it is removed from the router before the test returns.
    F.Tools.Context->InputRouter->DeregisterSource(&Tool);
    World->DestroyAllActors();
}

TEST(EdgeOnAxisGizmo, DragFollowsTheAxisWithinItsBounds)
{
    struct FCase
    {
        // DragToZ is the height the pointer ray is moved to and Expected the value after clamping.
        // A drag to 500 within -100 to 100 gives 100. With minimum 60 and maximum 40, a drag to 50
        // gives 60, because the minimum has the last word.
        double Min, Max, DragToZ;
        double Expected;
    };
    const FCase Cases[] = {
        {-100, 100, 30, 30},
        {-100, 100, 500, 100},  // past the maximum: exactly the maximum
        {-100, 100, -500, -100},
        {60, 40, 50, 60},       // minimum above maximum: the minimum
    };
    // Looks straight along Y at the middle of the edge, so a ray through (50, 0, Z) meets the drag
    // axis at height Z.
    const FVector Camera(50, -500, 0);
    for (const FCase& Case : Cases)
    {
        FGizmoFixture F;
        UEdgeOnAxisGizmo* Gizmo = F.Create<UEdgeOnAxisGizmo>(ZV::EdgeOnAxisGizmoType);
        ASSERT_NE(Gizmo, nullptr);
        Gizmo->AxisIndex = 2;
        Gizmo->EdgeStart = FVector2D(0, 0);
        Gizmo->EdgeEnd = FVector2D(100, 0);
        Gizmo->MinValue = Case.Min;
        Gizmo->MaxValue = Case.Max;
        std::vector<double> Begins, Updates, Ends;
        Gizmo->OnBeginDrag.AddLambda([&](UEdgeOnAxisGizmo*, double V) { Begins.push_back(V); });
        Gizmo->OnUpdateDrag.AddLambda([&](UEdgeOnAxisGizmo*, double V) { Updates.push_back(V); });
        Gizmo->OnEndDrag.AddLambda([&](UEdgeOnAxisGizmo*, double V) { Ends.push_back(V); });
        F.Render(CameraAt(Camera, FVector(50, 0, 0)));

        // The press lands on the edge's middle at height 0, and the single move aims at the same X
        // and Y but at the case's height.
        F.Drag(RayThrough(Camera, FVector(50, 0, 0)), {RayThrough(Camera, FVector(50, 0, Case.DragToZ))});
        // The start reports the value held at the press, 0 in every case, even where the minimum
        // is 60. The bounds show only in the updates and the end value.
        EXPECT_EQ(Begins, std::vector<double>{0.0});
        // One move gives one update; the release is reported through the end event and not as a
        // further update.
        ASSERT_EQ(Updates.size(), 1u);
        EXPECT_NEAR(Updates[0], Case.Expected, 1e-9);
        ASSERT_EQ(Ends.size(), 1u);
        EXPECT_NEAR(Ends[0], Case.Expected, 1e-9);
        EXPECT_FALSE(Gizmo->bDragging);
    }
}

TEST(EdgeOnAxisGizmo, HitByVisualAngleAndDrawnByState)
{
    FGizmoFixture F;
    // EdgeStart keeps its default, which the line start checked below shows to be the origin of
    // the plane.
    UEdgeOnAxisGizmo* Gizmo = F.Create<UEdgeOnAxisGizmo>(ZV::EdgeOnAxisGizmoType);
    Gizmo->AxisIndex = 2;
    Gizmo->EdgeEnd = FVector2D(100, 0);
    Gizmo->MaxValue = 100;
    Gizmo->CurrentValue = 20;
    const FVector Camera(50, -500, 20);
    F.Render(CameraAt(Camera, FVector(50, 0, 20)));
    // At rest the gizmo draws just the edge, in red with thickness 3.
    ASSERT_EQ(F.RenderAPI.PDI.Lines.size(), 1u);
    EXPECT_EQ(F.RenderAPI.PDI.Lines[0].Color, FLinearColor(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(F.RenderAPI.PDI.Lines[0].Thickness, 3.0f);
    EXPECT_TRUE(F.RenderAPI.PDI.Lines[0].Start.Equals(FVector(0, 0, 20), 1e-9));

    // Calls the gizmo directly, without the router. Four units off at a distance of 500 is atan(4
    // / 500), about 0.46 degrees, while the 20 units tried next come to 2.29 degrees, so the limit
    // lies between the two.
    const FInputRayHit Hit = Gizmo->HitTest(RayThrough(Camera, FVector(50, 0, 24)));  // about 0.5 degrees off
    EXPECT_TRUE(Hit.bHit);
    EXPECT_NEAR(Hit.HitDepth, 500.0, 0.1);
    EXPECT_FALSE(Gizmo->HitTest(RayThrough(Camera, FVector(50, 0, 40))).bHit);  // about 2.3 degrees off

    // A press without a release leaves the gizmo in its dragging state, so the next render shows
    // the drag look: a yellow edge of thickness 6, a range line and a point.
    Gizmo->OnClickPress(FInputDeviceRay(RayThrough(Camera, FVector(50, 0, 20))));
    F.Render(CameraAt(Camera, FVector(50, 0, 20)));
    ASSERT_EQ(F.RenderAPI.PDI.Lines.size(), 2u);
    EXPECT_EQ(F.RenderAPI.PDI.Lines[0].Color, FLinearColor(1, 1, 0, 1));
    EXPECT_FLOAT_EQ(F.RenderAPI.PDI.Lines[0].Thickness, 6.0f);
    // The range line begins at the edge's start point raised to MaxValue, hence Z = 100.
    EXPECT_TRUE(F.RenderAPI.PDI.Lines[1].Start.Equals(FVector(0, 0, 100), 1e-9)) << "the travel range, max to min";
    ASSERT_EQ(F.RenderAPI.PDI.Points.size(), 1u);

    // The value is shown beside its projected position while dragging.
    FSceneViewDesc Desc;
    Desc.Location = Camera;
    // Aiming the view at (0, 0, 20), the edge's start at its current value, projects that point to
    // the centre of the 800 by 600 viewport, (400, 300). The label is expected 25 pixels right of
    // and below it.
    Desc.Rotation = (FVector(0, 0, 20) - Camera).Rotation();
    Desc.ViewportSize = FIntPoint(800, 600);
    F.RenderAPI.View = FSceneView(Desc);
    // The view has to be made available before DrawHUD, which needs it to project the value's
    // position.
    F.RenderAPI.bHasView = true;
    FCanvas Canvas;
    Gizmo->DrawHUD(&Canvas, &F.RenderAPI);
    ASSERT_EQ(Canvas.GetItems().size(), 2u);
    EXPECT_EQ(Canvas.GetItems()[1].Text, "20.00");
    EXPECT_NEAR(Canvas.GetItems()[1].Position.X, 400 + 25, 1e-6);
    EXPECT_NEAR(Canvas.GetItems()[1].Position.Y, 300 + 25, 1e-6);
    // An empty device ray will do, as ending the drag is all that matters here. The canvas is
    // cleared next so that old items cannot hide whether anything new is drawn.
    Gizmo->OnClickRelease(FInputDeviceRay());
    Canvas.Clear();
    Gizmo->DrawHUD(&Canvas, &F.RenderAPI);
    EXPECT_TRUE(Canvas.GetItems().empty());
}

TEST(BoxRegionClickGizmo, ClickReportsTheFacesOfThePartUnderThePointer)
{
    FGizmoFixture F;
    TObjectPtr<UWorld> World = UWorld::CreateWorld(FName("BoxRegionGizmoWorld"));
    UBoxRegionClickGizmo* Gizmo = F.Create<UBoxRegionClickGizmo>(ZV::BoxRegionClickGizmoType);
    ASSERT_NE(Gizmo, nullptr);
    Gizmo->InitializeDefaultPreviewMesh(World.Get());
    // The frame is shifted by 1000 in X but not rotated, so click points go through FromFramePoint
    // while the reported normals stay the plain axis directions.
    const FFrame3d Frame(FVector(1000, 0, 0));
    Gizmo->SetBox(Frame, FAxisAlignedBox3d(FVector(0, 0, 0), FVector(100, 100, 100)));
    // Collects the highest group id in the mesh, which the check below compares with 6 + 12 + 8 =
    // 26.
    int32 Groups = 0;
    Gizmo->PreviewMesh->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) {
        for (const int32 T : Mesh.TriangleIndicesItr()) Groups = std::max(Groups, Mesh.GetTriangleGroup(T));
    });
    EXPECT_EQ(Groups, 26) << "6 face centres, 12 edge strips and 8 corners";

    std::vector<std::vector<FVector>> Reports;
    Gizmo->OnRegionClicked.AddLambda([&](UBoxRegionClickGizmo*, int32 Num, const std::vector<FVector>& Normals) {
        // The count passed to the delegate must agree with the length of the list beside it.
        EXPECT_EQ(Num, int32(Normals.size()));
        Reports.push_back(Normals);
    });
    const FVector Top(0, 0, 1);
    // From above: the middle of the top face, then next to the corner at maximum X and Y.
    F.Click(FRay(Frame.FromFramePoint(FVector(50, 50, 500)), -Top));
    // X and Y are both 5 short of the maximum of 100, inside the corner part, so the report names
    // three faces. At (50, 95) only Y is close to its limit, which gives the edge strip and two
    // faces.
    F.Click(FRay(Frame.FromFramePoint(FVector(95, 95, 500)), -Top));
    F.Click(FRay(Frame.FromFramePoint(FVector(50, 95, 500)), -Top));
    F.Click(FRay(Frame.FromFramePoint(FVector(300, 300, 500)), -Top)); // beside the box
    // The sizes are compared first so that indexing Expected stays in range. Order counts as well:
    // the normals are expected in X, Y, Z order.
    const auto Near = [](const std::vector<FVector>& Got, const std::vector<FVector>& Expected) {
        if (Got.size() != Expected.size()) return false;
        for (size_t I = 0; I < Got.size(); ++I)
            if (!Got[I].Equals(Expected[I], 1e-6)) return false;
        return true;
    };
    // Four clicks but three reports, as the last ray passes beside the box. The check is fatal
    // because the lines below index the list.
    ASSERT_EQ(Reports.size(), 3u);
    EXPECT_TRUE(Near(Reports[0], {Top}));
    EXPECT_TRUE(Near(Reports[1], {FVector(1, 0, 0), FVector(0, 1, 0), Top}));
    EXPECT_TRUE(Near(Reports[2], {FVector(0, 1, 0), Top}));
    World->DestroyAllActors();
}

TEST(BoxRegionClickGizmo, SameBoxMovesThePreviewWithoutRebuilding)
{
    FGizmoFixture F;
    TObjectPtr<UWorld> World = UWorld::CreateWorld(FName("BoxRegionGizmoWorld"));
    UBoxRegionClickGizmo* Gizmo = F.Create<UBoxRegionClickGizmo>(ZV::BoxRegionClickGizmoType);
    Gizmo->InitializeDefaultPreviewMesh(World.Get());
    // Three different side lengths, with the same box object passed to both SetBox calls so that
    // only the frame differs.
    const FAxisAlignedBox3d Box(FVector(0, 0, 0), FVector(10, 20, 30));
    Gizmo->SetBox(FFrame3d(), Box);
    int32 Triangles = 0;
    Gizmo->PreviewMesh->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
    // Six faces of 25 quads with two triangles each, 300 in total.
    EXPECT_EQ(Triangles, 6 * 25 * 2);
    // Emptying the mesh by hand leaves a marker: a rebuild in the next SetBox would bring the 300
    // triangles back, while a plain move leaves the count at 0.
    Gizmo->PreviewMesh->EditMesh([](UE::Geometry::FDynamicMesh3& Mesh) { Mesh.Clear(); });
    Gizmo->SetBox(FFrame3d(FVector(5, 6, 7)), Box);
    Gizmo->PreviewMesh->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
    EXPECT_EQ(Triangles, 0) << "an unchanged box is not rebuilt";
    // The new frame must still arrive, and it does so through the preview's transform instead of
    // its vertices.
    EXPECT_TRUE(Gizmo->PreviewMesh->GetTransform().GetTranslation().Equals(FVector(5, 6, 7)));

    Gizmo->bVisible = false;
    // The preview mesh is a separate object with its own visibility, so the check comes after a
    // tick that passes the gizmo's flag on to it.
    Gizmo->Tick(0.0f);
    EXPECT_FALSE(Gizmo->PreviewMesh->IsVisible());
    World->DestroyAllActors();
}
