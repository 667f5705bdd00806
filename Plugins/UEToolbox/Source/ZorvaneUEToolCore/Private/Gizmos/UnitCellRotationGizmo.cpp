// The cell rotation gizmo: where its circles sit for the current camera (on the faces the camera
// sees, 5 units off the cell), how they are hit (a disc slightly larger than the drawn circle, so
// clicks on the line itself land) and what a click reports.

#include "Gizmos/UnitCellRotationGizmo.h"

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "BaseBehaviors/SingleClickOrDragBehavior.h"
#include "InteractiveGizmoManager.h"
#include "ToolDataVisualizer.h"
#include "UObject/Reflection.h"

#include <cmath>

BEGIN_OBJECT_CLASS(UUnitCellRotationGizmo, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
/** The gizmo's click-or-drag button, which leaves alone the presses that the gizmo's filter turns away. */
class UUnitCellRotationGizmoButton : public USingleClickOrDragInputBehavior
{
    OBJECT_BODY(UUnitCellRotationGizmoButton, USingleClickOrDragInputBehavior)

    FInputCaptureRequest WantsCapture(const FInputDeviceState& Input) override
    {
        // The filter runs before the base class sees the press, so a refused press is never
        // captured here. With no gizmo or no filter set, the base class decides alone.
        if (Gizmo && Gizmo->PressFilter && !Gizmo->PressFilter(Input))
            return FInputCaptureRequest::Ignore();
        return Super::WantsCapture(Input);
    }

    // Not owned; Setup fills it in with the gizmo that creates this behavior.
    UUnitCellRotationGizmo* Gizmo = nullptr;
};
} // namespace

BEGIN_OBJECT_CLASS(UUnitCellRotationGizmoButton, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UUnitCellRotationGizmoBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FFrame3d;

namespace
{
constexpr double BoxPadding = 5.0;
// Both fractions apply to CellDimensions.X on all three axes, so the circles are equal in size
// even on an uneven cell. An X of 200 draws a radius of 20 and accepts hits within 22.
constexpr double CircleRadiusFraction = 0.1;
constexpr double HitRadiusFraction = 0.11;
const FLinearColor AxisColors[3] = {FLinearColor(1, 0, 0, 1), FLinearColor(0, 1, 0, 1), FLinearColor(0, 0, 1, 1)};

FVector UnitAxis(int32 Axis)
{
    FVector V(0, 0, 0);
    V[Axis] = 1.0;
    return V;
}
} // namespace

UInteractiveGizmo* UUnitCellRotationGizmoBuilder::BuildGizmo(const FToolBuilderState& SceneState) const
{
    return NewObject<UUnitCellRotationGizmo>(SceneState.GizmoManager);
}

void UUnitCellRotationGizmo::Setup()
{
    UMouseHoverBehavior* Hover = NewObject<UMouseHoverBehavior>(this);
    Hover->Initialize(this);
    Hover->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(Hover);

    UUnitCellRotationGizmoButton* Click = NewObject<UUnitCellRotationGizmoButton>(this);
    // Set before the behavior is added, so that the filter already applies to the first press.
    Click->Gizmo = this;
    Click->Initialize(this, this);
    Click->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(Click);
}

void UUnitCellRotationGizmo::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
    {
        return;
    }
    CameraState = RenderAPI->GetCameraState();
    if (!bVisible)
    {
        return;
    }
    const FVector Forward = CameraState.Forward();
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI, CameraState);
    // Drawing happens in the cell's local space, while the handles stored below are in world
    // space, as HitTest works on world rays.
    Draw.PushTransform(CellFrame.ToFTransform());
    // The cell spans from 0 to CellDimensions in its own frame, so its centre is half the size and
    // not the frame origin.
    const FVector Center = CellDimensions * 0.5;
    const FVector HalfExtent = CellDimensions * 0.5 + FVector(BoxPadding, BoxPadding, BoxPadding);
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        const FVector WorldAxis = CellFrame.GetAxis(Axis);
        // The circle sits on the face whose outside the camera looks at.
        const double Side = FVector::DotProduct(Forward, WorldAxis) >= 0.0 ? -1.0 : 1.0;
        // Example: a cell of (200, 200, 300) seen from above has Side 1 on axis 2, so the centre
        // is (100, 100, 150 + 155), 5 units over the top face.
        const FVector LocalCenter = Center + UnitAxis(Axis) * (Side * HalfExtent[Axis]);
        const float Thickness = (bHovering && HoveredHandle == Axis) ? 5.0f : 1.0f;
        Draw.DrawCircle(LocalCenter, UnitAxis(Axis), CircleRadiusFraction * CellDimensions.X, 16, AxisColors[Axis],
                        Thickness, false);
        // HitTest reads these stored handles, so it answers for the circles as last drawn. Render
        // has to run after a change of camera or cell before hits match it.
        HandleCenters[Axis] = CellFrame.FromFramePoint(LocalCenter);
        HandleFrames[Axis] = FFrame3d(HandleCenters[Axis], WorldAxis);
        HandleIds[Axis] = Axis;
    }
    Draw.EndFrame();
}

// Intersects the ray with the plane of each circle and keeps the nearest point inside the hit
// radius. The out parameters are written only when it returns true.
bool UUnitCellRotationGizmo::HitTest(const FRay& WorldRay, int32& OutId, double& OutDistance, FVector& OutPoint) const
{
    if (!bVisible)
    {
        return false;
    }
    bool bFound = false;
    for (int32 Index = 0; Index < 3; ++Index)
    {
        const FVector Normal = HandleFrames[Index].Z();
        const double Denominator = FVector::DotProduct(WorldRay.Direction, Normal);
        // A circle seen edge-on has no usable crossing, and dividing by this value would blow up.
        if (std::abs(Denominator) < 1e-8)
        {
            continue;
        }
        const double T = FVector::DotProduct(HandleCenters[Index] - WorldRay.Origin, Normal) / Denominator;
        // The plane lies behind the ray origin.
        if (T < 0.0)
        {
            continue;
        }
        const FVector Point = WorldRay.Origin + WorldRay.Direction * T;
        if (FVector::Distance(Point, HandleCenters[Index]) >= HitRadiusFraction * CellDimensions.X)
        {
            continue;
        }
        // Where circles overlap on screen, the one nearer to the ray origin wins. bFound is tested
        // first because OutDistance holds only the caller's start value until then.
        if (!bFound || T < OutDistance)
        {
            bFound = true;
            OutId = HandleIds[Index];
            OutDistance = T;
            OutPoint = Point;
        }
    }
    return bFound;
}

FInputRayHit UUnitCellRotationGizmo::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    int32 Id = -1;
    double Distance = 0.0;
    FVector Point;
    return HitTest(ClickPos.WorldRay, Id, Distance, Point) ? FInputRayHit(Distance) : FInputRayHit();
}

void UUnitCellRotationGizmo::OnClicked(const FInputDeviceRay& ClickPos)
{
    int32 Id = -1;
    double Distance = 0.0;
    FVector Point;
    if (HitTest(ClickPos.WorldRay, Id, Distance, Point) && Id >= 0)
    {
        OnAxisClicked.Broadcast(Id);
    }
}

FInputRayHit UUnitCellRotationGizmo::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    (void)PressPos;
    // Never reporting a hit keeps the click-or-drag behavior from starting a drag, so this gizmo
    // reacts to clicks alone.
    return FInputRayHit();
}

FInputRayHit UUnitCellRotationGizmo::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) { return IsHitByClick(PressPos); }

void UUnitCellRotationGizmo::OnBeginHover(const FInputDeviceRay& DevicePos)
{
    (void)DevicePos;
    bHovering = true;
    // No circle is thickened until OnUpdateHover finds out which one is under the pointer.
    HoveredHandle = -1;
}

bool UUnitCellRotationGizmo::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    int32 Id = -1;
    double Distance = 0.0;
    FVector Point;
    if (HitTest(DevicePos.WorldRay, Id, Distance, Point))
    {
        HoveredHandle = Id;
    }
    return true;
}

void UUnitCellRotationGizmo::OnEndHover()
{
    bHovering = false;
    HoveredHandle = -1;
}
