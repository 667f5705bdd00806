// The lasso's drag protocol. The camera is read at the press from the tool manager's context, so the
// finished lasso can be projected into the same view even if the camera moves afterwards. The HUD
// canvas draws only tiles, so the stroke is drawn as square dots along each segment.

#include "Mechanics/PolyLassoMarqueeMechanic.h"

#include "BaseBehaviors/ClickDragBehavior.h"
#include "Engine/Canvas.h"
#include "InteractiveTool.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

BEGIN_OBJECT_CLASS(UPolyLassoMarqueeMechanic, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Behavior)
END_OBJECT_CLASS()

void UPolyLassoMarqueeMechanic::Setup(UInteractiveTool* ParentTool)
{
    Tool = ParentTool;
    Behavior = NewObject<UClickDragInputBehavior>(this);
    Behavior->Initialize(this);
    if (Tool)
        Tool->AddInputBehavior(Behavior.Get(), this);
}

FInputRayHit UPolyLassoMarqueeMechanic::CanBeginClickDragSequence(const FInputDeviceRay& PressPos)
{
    if (!bEnabled || !PressPos.bHas2D)
        return FInputRayHit();
    return FInputRayHit(std::numeric_limits<double>::max());
}

void UPolyLassoMarqueeMechanic::OnClickPress(const FInputDeviceRay& PressPos)
{
    Current = FCameraPolyLasso();
    if (Tool && Tool->GetToolManager() && Tool->GetToolManager()->GetContextQueriesAPI())
        Tool->GetToolManager()->GetContextQueriesAPI()->GetCurrentViewState(Current.CameraState);
    bDrawing = true;
    Current.Polyline.push_back(PressPos.ScreenPosition);
}

void UPolyLassoMarqueeMechanic::AddPoint(const FVector2D& Pixel)
{
    if (Current.Polyline.empty() || FVector2D::Distance(Current.Polyline.back(), Pixel) >= SpacingTolerance)
        Current.Polyline.push_back(Pixel);
}

void UPolyLassoMarqueeMechanic::OnClickDrag(const FInputDeviceRay& DragPos)
{
    if (bDrawing && DragPos.bHas2D)
        AddPoint(DragPos.ScreenPosition);
}

void UPolyLassoMarqueeMechanic::OnClickRelease(const FInputDeviceRay& ReleasePos)
{
    if (!bDrawing)
        return;
    // The release point is kept even when it is close: it is where the user let go.
    if (ReleasePos.bHas2D && (Current.Polyline.empty() || Current.Polyline.back() != ReleasePos.ScreenPosition))
        Current.Polyline.push_back(ReleasePos.ScreenPosition);
    bDrawing = false;
    const FCameraPolyLasso Finished = std::move(Current);
    Current = FCameraPolyLasso();
    OnDrawPolyLassoFinished.Broadcast(Finished);
}

void UPolyLassoMarqueeMechanic::OnTerminateDragSequence()
{
    bDrawing = false;
    Current = FCameraPolyLasso();
}

void UPolyLassoMarqueeMechanic::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    (void)RenderAPI;
    if (!Canvas || !bDrawing || Current.Polyline.size() < 2)
        return;
    const double Size = std::max(1.0, double(LineThickness));
    const FVector2D Half(Size * 0.5, Size * 0.5);
    for (size_t Index = 1; Index < Current.Polyline.size(); ++Index)
    {
        const FVector2D A = Current.Polyline[Index - 1];
        const FVector2D B = Current.Polyline[Index];
        const int32 Dots = std::max(1, int32(std::ceil(FVector2D::Distance(A, B) / (Size * 0.5))));
        for (int32 Dot = 0; Dot < Dots; ++Dot)
            Canvas->DrawTile(A + (B - A) * (double(Dot) / Dots) - Half, FVector2D(Size, Size), LineColor);
    }
}
