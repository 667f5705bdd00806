#pragma once

// FZVSceneViewInfo: a copy of one drawn view's matrices and pixel rectangle, taken while a tool is
// handed the view, so that pixels can be turned into world rays and world points into pixels later
// (in a tick or an input handler). Valid for the view it was copied from; tools refresh it per frame.

#include "CoreMinimal.h"
#include "SceneView.h"

class IToolsContextRenderAPI;

struct FZVSceneViewInfo
{
    FViewMatrices ViewMatrices;
    /** The view's rectangle in viewport pixels. */
    FIntRect ViewRect = FIntRect(0, 0, 0, 0);

    /** A view has been copied in (its rectangle is not empty). */
    bool IsValid() const { return ViewRect.Width() > 0 && ViewRect.Height() > 0; }

    void InitializeFromSceneView(const FSceneView* View);
    /** The render interface's current view; nothing changes when it has none. */
    void InitializeFromRenderAPI(IToolsContextRenderAPI* RenderAPI);

    /** The world ray through a viewport pixel; pixels outside the rectangle are clamped to its edge. */
    FRay PixelToWorldRay(const FVector2D& Pixel) const;
    /** Where a world point lands in viewport pixels; (0, 0) when it lies in the camera plane. Points
        behind the camera are mirrored, as the divide is by |w|. */
    FVector2D WorldToPixel(const FVector& Point) const;
    /** The point's pixel lies strictly inside the rectangle (a point on its border is outside). */
    bool IsWorldPointInViewport(const FVector& Point) const;
};
