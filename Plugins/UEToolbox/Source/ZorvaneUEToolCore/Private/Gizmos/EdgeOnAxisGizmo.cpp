// The edge gizmo: hit testing a segment by visual angle (it has no area), dragging by intersecting
// the pointer ray with the plane that holds both the axis and the edge, and the clamped value.

#include "Gizmos/EdgeOnAxisGizmo.h"

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseBehaviors/MouseHoverBehavior.h"
#include "Engine/Canvas.h"
#include "InteractiveGizmoManager.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "ToolDataVisualizer.h"
#include "ToolSceneQueriesUtil.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

BEGIN_OBJECT_CLASS(UEdgeOnAxisGizmo, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UEdgeOnAxisGizmoBuilder, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
/** Closest points of a ray (parameter T >= 0) and a segment A-B (parameter S in [0, 1]). */
void ClosestRaySegmentPoints(const FRay& Ray, const FVector& A, const FVector& B, double& OutRayT, FVector& OutRayPoint,
                             FVector& OutSegmentPoint)
{
    // C and F are the projections of R on the ray and on the segment. The formulas leave out the
    // direction's squared length, so Ray.Direction must have unit length. Example: A (0,0,0), B
    // (10,0,0), origin (4,0,5), direction (0,0,-1) gives E 100, Bd 0, C -5, F 40, hence T = 500 /
    // 100 = 5, S = 0.4 and the segment point (4,0,0).
    const FVector D = B - A;
    const FVector R = Ray.Origin - A;
    const double E = D.SizeSquared();
    const double Bd = FVector::DotProduct(Ray.Direction, D);
    const double C = FVector::DotProduct(Ray.Direction, R);
    const double F = FVector::DotProduct(D, R);
    double T = 0.0;
    double S = 0.0;
    // A segment shorter than about 1e-8 counts as the point A, which keeps E out of the divisions
    // below.
    if (E <= 1e-16)
    {
        T = std::max(0.0, -C);
    }
    else
    {
        // Zero when the ray runs parallel to the segment. T then stays at 0 and S comes from the
        // ray origin alone.
        const double Denominator = E - Bd * Bd;
        T = Denominator > 1e-12 ? std::max(0.0, (Bd * F - C * E) / Denominator) : 0.0;
        S = (Bd * T + F) / E;
        // Past an end of the segment, S is pinned to that end and T must be solved again as the
        // end's projection on the ray: -C for A, Bd - C for B.
        if (S < 0.0)
        {
            S = 0.0;
            T = std::max(0.0, -C);
        }
        else if (S > 1.0)
        {
            S = 1.0;
            T = std::max(0.0, Bd - C);
        }
    }
    OutRayT = T;
    OutRayPoint = Ray.Origin + Ray.Direction * T;
    OutSegmentPoint = A + D * S;
}
} // namespace

UInteractiveGizmo* UEdgeOnAxisGizmoBuilder::BuildGizmo(const FToolBuilderState& SceneState) const
{
    return NewObject<UEdgeOnAxisGizmo>(SceneState.GizmoManager);
}

void UEdgeOnAxisGizmo::Setup()
{
    UMouseHoverBehavior* Hover = NewObject<UMouseHoverBehavior>(this);
    Hover->Initialize(this);
    Hover->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(Hover);

    UClickDragInputBehavior* Drag = NewObject<UClickDragInputBehavior>(this);
    Drag->Initialize(this);
    // Without a PressFilter every press passes this check.
    Drag->ModifierCheckFunc = [this](const FInputDeviceState& Input) { return !PressFilter || PressFilter(Input); };
    Drag->SetDefaultPriority(FInputCapturePriority(FInputCapturePriority::DEFAULT_GIZMO_PRIORITY));
    AddInputBehavior(Drag);
    bDragging = false;
}

void UEdgeOnAxisGizmo::GetWorldEdge(FVector& OutStart, FVector& OutEnd) const
{
    // The edge is stored in the XY plane of AxisFrame and slid along the axis by CurrentValue.
    // Render, HitTest and OnClickDrag share this result, so the drawn edge and the one that is hit
    // agree.
    const FVector Offset = GetWorldAxis() * CurrentValue;
    OutStart = AxisFrame.Origin + AxisFrame.Rotation.RotateVector(FVector(EdgeStart.X, EdgeStart.Y, 0)) + Offset;
    OutEnd = AxisFrame.Origin + AxisFrame.Rotation.RotateVector(FVector(EdgeEnd.X, EdgeEnd.Y, 0)) + Offset;
}

void UEdgeOnAxisGizmo::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (!RenderAPI)
    {
        return;
    }
    // Stored before the visibility check, because HitTest measures its visual angle from this
    // camera and not from the one behind the incoming ray.
    CameraState = RenderAPI->GetCameraState();
    if (!bVisible)
    {
        return;
    }
    FVector Start;
    FVector End;
    GetWorldEdge(Start, End);
    FToolDataVisualizer Draw;
    Draw.BeginFrame(RenderAPI, CameraState);
    const bool bHighlight = bHovering || bDragging;
    Draw.DrawLine(Start, End, bHighlight ? FLinearColor(1, 1, 0, 1) : FLinearColor(1, 0, 0, 1), bHighlight ? 6.0f : 3.0f, false);
    // During a drag the whole range from MinValue to MaxValue is drawn along the axis, with a
    // point at the current value.
    if (bDragging)
    {
        const FVector Axis = GetWorldAxis();
        const FLinearColor White(1, 1, 1, 1);
        Draw.DrawLine(AxisFrame.Origin + Axis * MaxValue, AxisFrame.Origin + Axis * MinValue, White, 0.5f, false);
        Draw.DrawPoint(AxisFrame.Origin + Axis * CurrentValue, White, 5.0f, false);
    }
    Draw.EndFrame();
}

void UEdgeOnAxisGizmo::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    if (!Canvas || !RenderAPI || !bVisible || !bDragging || !RenderAPI->GetSceneView())
    {
        return;
    }
    FZVSceneViewInfo View;
    View.InitializeFromRenderAPI(RenderAPI);
    // The label follows the same axis point that Render marks during a drag. At a DPI scale of 2,
    // pixel X 200 becomes (200 + 12.5) / 2 = 106.25 on the canvas.
    const FVector2D Pixel = View.WorldToPixel(AxisFrame.Origin + GetWorldAxis() * CurrentValue);
    const double Scale = Canvas->GetDPIScale() > 0.0f ? Canvas->GetDPIScale() : 1.0;
    const FVector2D Position((Pixel.X + 25.0 / Scale) / Scale, (Pixel.Y + 25.0 / Scale) / Scale);
    char Text[64];
    std::snprintf(Text, sizeof(Text), "%.2f", CurrentValue);
    // The black copy goes first, one unit down and right, so that the white text lies over it as a
    // shadow.
    Canvas->DrawText(Position + FVector2D(1, 1), Text, FLinearColor(0, 0, 0, 1));
    Canvas->DrawText(Position, Text, FLinearColor(1, 1, 1, 1));
}

FInputRayHit UEdgeOnAxisGizmo::HitTest(const FRay& WorldRay) const
{
    if (!bVisible)
    {
        return FInputRayHit();
    }
    FVector Start;
    FVector End;
    GetWorldEdge(Start, End);
    double RayT = 0.0;
    FVector RayPoint;
    FVector EdgePoint;
    ClosestRaySegmentPoints(WorldRay, Start, End, RayT, RayPoint, EdgePoint);
    if (!ToolSceneQueriesUtil::PointSnapQuery(CameraState, RayPoint, EdgePoint,
                                              ToolSceneQueriesUtil::GetDefaultVisualAngleSnapThreshD()))
    {
        return FInputRayHit();
    }
    // The hit depth is the distance along the ray to its closest approach, since the ray need not
    // touch the edge.
    return FInputRayHit(RayT);
}

FInputRayHit UEdgeOnAxisGizmo::CanBeginClickDragSequence(const FInputDeviceRay& PressPos) { return HitTest(PressPos.WorldRay); }

void UEdgeOnAxisGizmo::OnClickPress(const FInputDeviceRay& PressPos)
{
    (void)PressPos;
    // No grab offset is recorded: the value stays as it is on the press, and the first drag places
    // it directly from the pointer.
    bDragging = true;
    OnBeginDrag.Broadcast(this, CurrentValue);
}

void UEdgeOnAxisGizmo::OnClickDrag(const FInputDeviceRay& DragPos)
{
    const FVector Axis = GetWorldAxis();
    FVector Start;
    FVector End;
    GetWorldEdge(Start, End);
    // Coinciding end points give a zero direction and so a zero Normal, which the check below
    // catches.
    const FVector EdgeDirection = (End - Start).GetSafeNormal();
    // The plane that holds both the axis and the edge: moving in it moves the edge along the axis.
    const FVector Normal = FVector::CrossProduct(EdgeDirection, Axis);
    const FRay& Ray = DragPos.WorldRay;
    const double Denominator = FVector::DotProduct(Ray.Direction, Normal);
    // The value is left alone when the edge is parallel to the axis, which spans no plane, or when
    // the ray runs along the plane and has no single crossing.
    if (Normal.SizeSquared() > 1e-16 && std::abs(Denominator) > 1e-12)
    {
        const double T = FVector::DotProduct(AxisFrame.Origin - Ray.Origin, Normal) / Denominator;
        // A crossing behind the ray origin is not under the pointer.
        if (T >= 0.0)
        {
            const FVector Point = Ray.Origin + Ray.Direction * T;
            // Only the part along the axis counts; sideways movement is dropped. With Along 120
            // and a range of 0 to 100 the value becomes 100. MinValue is applied last, so it wins
            // if the limits are ever reversed.
            const double Along = FVector::DotProduct(Point - AxisFrame.Origin, Axis);
            CurrentValue = std::max(std::min(Along, MaxValue), MinValue);
        }
    }
    // Sent on every drag step, even if the value did not change.
    OnUpdateDrag.Broadcast(this, CurrentValue);
}

void UEdgeOnAxisGizmo::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    (void)ReleasePos;
    bDragging = false;
    OnEndDrag.Broadcast(this, CurrentValue);
}

void UEdgeOnAxisGizmo::OnTerminateDragSequence()
{
    // A cancelled drag ends like a released one: listeners get OnEndDrag, and the value reached so
    // far is kept, not rolled back.
    bDragging = false;
    OnEndDrag.Broadcast(this, CurrentValue);
}

FInputRayHit UEdgeOnAxisGizmo::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) { return HitTest(PressPos.WorldRay); }

void UEdgeOnAxisGizmo::OnBeginHover(const FInputDeviceRay& DevicePos)
{
    (void)DevicePos;
    bHovering = true;
}

bool UEdgeOnAxisGizmo::OnUpdateHover(const FInputDeviceRay& DevicePos) { return HitTest(DevicePos.WorldRay).bHit; }

void UEdgeOnAxisGizmo::OnEndHover() { bHovering = false; }
