#pragma once

// UPolyLassoMarqueeMechanic: draws a freehand lasso on the screen with a left-button drag and
// hands the finished stroke to its owner. It claims drags at the largest possible depth, so any
// other drag behaviour of the tool that hits something wins; the lasso takes only the drags that
// nothing else wanted. Points closer than SpacingTolerance pixels to the last kept point are
// skipped. The stroke is drawn in the HUD while the drag runs.

#include "BehaviorTargetInterfaces.h"
#include "Delegates/Delegate.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "ToolContextInterfaces.h"
#include "UObject/Object.h"

#include <vector>

class FCanvas;
class UInteractiveTool;
class UClickDragInputBehavior;

/** A finished lasso: its points in viewport pixels (origin top left) and the camera it was drawn in.
    The viewport size is (0, 0) when the mechanic does not know it; the owner then supplies it. */
struct FCameraPolyLasso
{
    std::vector<FVector2D> Polyline;
    FViewCameraState CameraState;
    FIntPoint ViewportSize = FIntPoint(0, 0);
};

class UPolyLassoMarqueeMechanic : public UObject, public IClickDragBehaviorTarget
{
    OBJECT_BODY(UPolyLassoMarqueeMechanic, UObject)

    /** Adds the mechanic's left-button drag behaviour to ParentTool (which must outlive it). */
    void Setup(UInteractiveTool* ParentTool);
    /** Draws the stroke being drawn as a polyline of LineThickness pixels. */
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI);

    /** Minimum distance in pixels between kept points. */
    float SpacingTolerance = 2.0f;
    float LineThickness = 2.0f;
    FLinearColor LineColor = FLinearColor(1, 0, 0, 1);
    bool bEnabled = true;

    /** Sent at the release with the whole stroke. */
    TMulticastDelegate<void(const FCameraPolyLasso&)> OnDrawPolyLassoFinished;

    bool IsDrawing() const { return bDrawing; }
    const std::vector<FVector2D>& GetCurrentPolyline() const { return Current.Polyline; }

    // IClickDragBehaviorTarget
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;

private:
    void AddPoint(const FVector2D& Pixel);

    UInteractiveTool* Tool = nullptr;
    TObjectPtr<UClickDragInputBehavior> Behavior;
    FCameraPolyLasso Current;
    bool bDrawing = false;
};
