// The box region gizmo: its part mesh (a 5 x 5 quad grid on each face, with the border ring of quads
// split off so every face centre, edge strip and corner is a polygroup of its own), hit testing
// through the box and the part mesh, and what a click on a part reports.

#include "Gizmos/BoxRegionClickGizmo.h"

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "BaseBehaviors/SingleClickBehavior.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "InteractiveGizmoManager.h"
#include "Materials/Material.h"
#include "PreviewMesh.h"
#include "ToolDataVisualizer.h"
#include "ToolSetupUtil.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

BEGIN_OBJECT_CLASS(UBoxRegionClickGizmo, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PreviewMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UBoxRegionClickGizmoBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FAxisAlignedBox3d;
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FFrame3d;

namespace
{
constexpr int32 EdgeVertexCount = 6; // five quads along every box edge
// Of the five quads across a face (unit coordinates -1..1, each 0.4 wide) the outer ones are centred
// at +-0.8, the inner ones at most at +-0.4: a quad beyond +-0.6 belongs to the border ring.
constexpr double BorderRingThreshold = 0.6;
// The faces of the box mesh are axis-aligned, so one component of a unit normal is about 1 in size
// and the others about 0; the margin only absorbs rounding.
constexpr double FaceNormalThreshold = 0.99;

// An exact comparison is enough, since it only decides whether the part mesh has to be built
// again.
bool SameBox(const FAxisAlignedBox3d& A, const FAxisAlignedBox3d& B) { return A.Min == B.Min && A.Max == B.Max; }

/** -1, 0 or +1 per axis: which side of the box a face-local unit coordinate lies on. */
int32 RegionOf(double UnitCoordinate)
{
    return UnitCoordinate > BorderRingThreshold ? 1 : (UnitCoordinate < -BorderRingThreshold ? -1 : 0);
}

FDynamicMesh3 BuildPartMesh(const FAxisAlignedBox3d& Box)
{
    const FVector Center = Box.Center();
    const FVector Half = Box.Extents();
    // The mesh is one percent of the longest side larger in each direction, so it encloses the
    // box. A box of 100 x 50 x 10 gets a pad of 1 and half sizes of 51, 26 and 6.
    const double Pad = 0.01 * Box.MaxDim();
    UE::Geometry::FGridBoxMeshGenerator Generator;
    Generator.Box = UE::Geometry::FOrientedBox3d(Center, Half + FVector(Pad, Pad, Pad));
    Generator.EdgeVertices = UE::Geometry::FIndex3i(EdgeVertexCount, EdgeVertexCount, EdgeVertexCount);
    Generator.Generate();
    FDynamicMesh3 Mesh(&Generator);
    Mesh.EnableTriangleGroups(0);

    // Each part is one cell of the 3 x 3 x 3 split of the box (the middle cell excluded), numbered
    // from 1 in order of first appearance.
    const FVector PaddedHalf = Half + FVector(Pad, Pad, Pad);
    std::map<std::tuple<int32, int32, int32>, int32> PartIds;
    for (const int32 Triangle : Mesh.TriangleIndicesItr())
    {
        // Tested per triangle, not per quad. In a border quad from 0.6 to 1.0 the centroids lie at
        // about 0.73 or 0.87, and in the quad next to it at about 0.33 or 0.47, so both halves of
        // a quad fall on the same side of 0.6.
        FVector Unit = Mesh.GetTriCentroid(Triangle) - Center;
        for (int32 Axis = 0; Axis < 3; ++Axis)
        {
            // Guards the division for a box without any size, where the pad is 0 too.
            Unit[Axis] = PaddedHalf[Axis] > 0.0 ? Unit[Axis] / PaddedHalf[Axis] : 0.0;
        }
        const FVector Normal = Mesh.GetTriNormal(Triangle);
        int32 Region[3];
        for (int32 Axis = 0; Axis < 3; ++Axis)
        {
            // The face normal settles its own axis and the position settles the other two. A
            // border triangle on the +X face near +Y gives (1, 1, 0), and so does its neighbour on
            // the +Y face near +X, so an edge part spans both faces.
            Region[Axis] = std::abs(Normal[Axis]) > FaceNormalThreshold ? (Normal[Axis] > 0 ? 1 : -1) : RegionOf(Unit[Axis]);
        }
        const auto Key = std::make_tuple(Region[0], Region[1], Region[2]);
        // The size is read before the insertion, so the first part gets 1. For a known key emplace
        // changes nothing and returns the existing entry, number included.
        const auto [It, bNew] = PartIds.emplace(Key, int32(PartIds.size()) + 1);
        (void)bNew;
        Mesh.SetTriangleGroup(Triangle, It->second);
    }
    return Mesh;
}

/** Entry distance of a ray into a box (0 when it starts inside); false on a miss. */
bool IntersectRayBox(const FRay& Ray, const FAxisAlignedBox3d& Box, double& OutT)
{
    // Starting at 0 rules out boxes behind the origin and yields 0 for a ray that starts inside.
    double TMin = 0.0;
    double TMax = std::numeric_limits<double>::max();
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        const double Origin = Ray.Origin[Axis];
        const double Direction = Ray.Direction[Axis];
        // A ray parallel to this pair of planes never crosses them: it misses if it starts
        // outside, and otherwise the axis sets no limit. This also avoids dividing by almost 0.
        if (std::abs(Direction) < 1e-15)
        {
            if (Origin < Box.Min[Axis] || Origin > Box.Max[Axis])
            {
                return false;
            }
            continue;
        }
        // Distances to the two planes of this axis. From -5 in direction +1, a box from 0 to 2
        // gives 5 and 7; in a negative direction they come out reversed, hence the swap.
        double T0 = (Box.Min[Axis] - Origin) / Direction;
        double T1 = (Box.Max[Axis] - Origin) / Direction;
        if (T0 > T1)
        {
            std::swap(T0, T1);
        }
        // The ray is inside the box only where the spans of all three axes overlap, so the latest
        // entry and the earliest exit are kept. Once they cross, the box is missed.
        TMin = std::max(TMin, T0);
        TMax = std::min(TMax, T1);
        if (TMin > TMax)
        {
            return false;
        }
    }
    OutT = TMin;
    return true;
}
} // namespace

UInteractiveGizmo* UBoxRegionClickGizmoBuilder::BuildGizmo(const FToolBuilderState& SceneState) const
{
    return NewObject<UBoxRegionClickGizmo>(SceneState.GizmoManager);
}

void UBoxRegionClickGizmo::Setup()
{
    UMouseHoverBehavior* Hover = NewObject<UMouseHoverBehavior>(this);
    Hover->Initialize(this);
    Hover->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(Hover);

    USingleClickInputBehavior* Click = NewObject<USingleClickInputBehavior>(this);
    Click->Initialize(this);
    // PressFilter is read at each press, so it may be set or replaced after Setup; without one,
    // every press passes. Hovering does not go through this filter.
    Click->ModifierCheckFunc = [this](const FInputDeviceState& Input) { return !PressFilter || PressFilter(Input); };
    Click->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(Click);
}

void UBoxRegionClickGizmo::InitializeDefaultPreviewMesh(UWorld* World)
{
    PreviewMesh = NewObject<UPreviewMesh>(this);
    // Needed by HitTest, whose ray query on the mesh finds the part.
    PreviewMesh->bBuildSpatialDataStructure = true;
    PreviewMesh->CreateInWorld(World, BoxFrame.ToFTransform());
    // Starts hidden; Tick applies bVisible from then on.
    PreviewMesh->SetVisible(false);
    PreviewMesh->SetShadowsEnabled(false);
    PreviewMesh->SetMaterial(ToolSetupUtil::GetSelectionMaterial(FLinearColor(1, 1, 0, 1), this));
    // Triangles outside the hovered part go to the secondary buffers, which are hidden below, so
    // only the hovered part is drawn. HoveredPart is -1 between hovers and matches no part, so
    // nothing shows then.
    PreviewMesh->EnableSecondaryTriangleBuffers(
        [this](const FDynamicMesh3* Mesh, int32 Triangle) { return Mesh->GetTriangleGroup(Triangle) != HoveredPart; });
    PreviewMesh->SetSecondaryBuffersVisibility(false);
    // SetBox may have run before the mesh existed and recorded the box as built. Resetting the
    // record makes the call below fill the new mesh.
    BuiltBox = FAxisAlignedBox3d::Empty();
    SetBox(BoxFrame, Box);
}

void UBoxRegionClickGizmo::Shutdown()
{
    if (PreviewMesh)
    {
        PreviewMesh->Disconnect();
    }
}

void UBoxRegionClickGizmo::Tick(float DeltaTime)
{
    (void)DeltaTime;
    if (PreviewMesh)
    {
        PreviewMesh->SetVisible(bVisible);
    }
}

void UBoxRegionClickGizmo::SetBox(const FFrame3d& Frame, const FAxisAlignedBox3d& InBox)
{
    BoxFrame = Frame;
    Box = InBox;
    // A change of the frame alone only moves the mesh. The part mesh is in box coordinates and is
    // built again only when the box itself changes.
    if (!SameBox(Box, BuiltBox))
    {
        // Must be set before the rebuild, which takes its dimensions from BuiltBox.
        BuiltBox = Box;
        RebuildPreviewMesh();
    }
    if (PreviewMesh)
    {
        PreviewMesh->SetTransform(BoxFrame.ToFTransform());
    }
}

void UBoxRegionClickGizmo::RebuildPreviewMesh()
{
    if (PreviewMesh && !BuiltBox.IsEmpty())
    {
        PreviewMesh->UpdatePreview(BuildPartMesh(BuiltBox));
    }
}

// The box decides whether there is a hit, and the part mesh only says which part it was. A hit can
// therefore return true with part -1, for example before the preview mesh is created; on a miss
// the outputs are left as they were.
bool UBoxRegionClickGizmo::HitTest(const FRay& WorldRay, int32& OutPart, FVector& OutPoint, double& OutDistance) const
{
    if (!bVisible || Box.IsEmpty())
    {
        return false;
    }
    // The frame only rotates and moves, so the direction keeps its length (true marks it as
    // already normalized) and T means the same distance in both spaces.
    const FRay LocalRay(BoxFrame.ToFramePoint(WorldRay.Origin), BoxFrame.ToFrameVector(WorldRay.Direction), true);
    double T = 0.0;
    if (!IntersectRayBox(LocalRay, Box, T))
    {
        return false;
    }
    OutPart = -1;
    FPreviewMeshRayHit MeshHit;
    if (PreviewMesh && PreviewMesh->FindRayIntersection(WorldRay, MeshHit))
    {
        PreviewMesh->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            if (Mesh.IsTriangle(MeshHit.TriangleID)) OutPart = Mesh.GetTriangleGroup(MeshHit.TriangleID);
        });
    }
    // The point lies on the box itself and not on the slightly larger part mesh.
    OutPoint = BoxFrame.FromFramePoint(LocalRay.Origin + LocalRay.Direction * T);
    OutDistance = FVector::Distance(WorldRay.Origin, OutPoint);
    return true;
}

FInputRayHit UBoxRegionClickGizmo::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    int32 Part = -1;
    FVector Point;
    double Distance = 0.0;
    return HitTest(ClickPos.WorldRay, Part, Point, Distance) ? FInputRayHit(Distance) : FInputRayHit();
}

void UBoxRegionClickGizmo::OnClicked(const FInputDeviceRay& ClickPos)
{
    int32 Part = -1;
    FVector Point;
    double Distance = 0.0;
    // Without the preview mesh there are no parts to take face normals from, so nothing is
    // reported.
    if (!HitTest(ClickPos.WorldRay, Part, Point, Distance) || !PreviewMesh)
    {
        return;
    }
    bool bAxisMet[3] = {false, false, false};
    FVector AxisNormal[3];
    PreviewMesh->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        for (const int32 Triangle : Mesh.TriangleIndicesItr())
        {
            if (Mesh.GetTriangleGroup(Triangle) != Part) continue;
            const FVector Normal = Mesh.GetTriNormal(Triangle);
            for (int32 Axis = 0; Axis < 3; ++Axis)
            {
                if (std::abs(Normal[Axis]) > FaceNormalThreshold)
                {
                    bAxisMet[Axis] = true;
                    // One normal per axis is enough, because a part lies on a single side of each
                    // axis. The normals are those of the mesh, thus in the frame of the box and
                    // not in world space.
                    AxisNormal[Axis] = Normal;
                }
            }
        }
    });
    // Collected in the order X, Y, Z whatever the order of the triangles. A face centre gives one
    // normal, an edge two and a corner three, so the count tells the listener which kind of part
    // was clicked.
    std::vector<FVector> FaceNormals;
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        if (bAxisMet[Axis]) FaceNormals.push_back(AxisNormal[Axis]);
    }
    // Stays empty for part -1, which no triangle carries, and then no event is sent.
    if (!FaceNormals.empty())
    {
        OnRegionClicked.Broadcast(this, int32(FaceNormals.size()), FaceNormals);
    }
}

FInputRayHit UBoxRegionClickGizmo::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) { return IsHitByClick(PressPos); }

void UBoxRegionClickGizmo::OnBeginHover(const FInputDeviceRay& DevicePos)
{
    (void)DevicePos;
    bHovering = true;
}

bool UBoxRegionClickGizmo::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    int32 Part = -1;
    FVector Point;
    double Distance = 0.0;
    const bool bHit = HitTest(DevicePos.WorldRay, Part, Point, Distance);
    if (bHit)
    {
        // Read by the filter set in InitializeDefaultPreviewMesh, so it has to change before the
        // triangles are sorted again.
        HoveredPart = Part;
        if (PreviewMesh) PreviewMesh->FastNotifySecondaryTrianglesChanged();
    }
    return bHit;
}

void UBoxRegionClickGizmo::OnEndHover()
{
    bHovering = false;
    // Back to the value that matches no part, so the notification below clears the highlight.
    HoveredPart = -1;
    if (PreviewMesh) PreviewMesh->FastNotifySecondaryTrianglesChanged();
}

void UBoxRegionClickGizmo::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
    {
        return;
    }
    // Taken before the early return, so the stored camera stays current even in frames where
    // nothing is drawn.
    CameraState = RenderAPI->GetCameraState();
    if (!bVisible || !bHovering || !bHighlightBoxOnHover || Box.IsEmpty())
    {
        return;
    }
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI, CameraState);
    // Box is given in the coordinates of its frame, so the transform has to be in place before the
    // wire box is drawn.
    Draw.PushTransform(BoxFrame.ToFTransform());
    Draw.DrawWireBox(FBox(Box.Min, Box.Max), FLinearColor(1, 1, 0, 1), 3.0f, true);
    Draw.EndFrame();
}
