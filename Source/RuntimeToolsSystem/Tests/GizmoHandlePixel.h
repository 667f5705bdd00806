#pragma once

// Where a transform gizmo's handle shows in the view, so that a test can press there and drag the
// gizmo as a user would.

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "SceneView/ZVSceneViewInfo.h"

#include <optional>

/** A pixel within Reach pixels (each way) of the gizmo origin's pixel whose view ray hits Handle;
    none when no pixel there does. */
inline std::optional<FVector2D> FindGizmoHandlePixel(const UCombinedTransformGizmo& Gizmo, const FZVSceneViewInfo& View,
                                                     const FVector& GizmoOrigin, ETransformGizmoHandle Handle, int32 Reach = 80)
{
    const FVector2D OriginPixel = View.WorldToPixel(GizmoOrigin);
    for (int32 DY = -Reach; DY <= Reach; DY += 2)
        for (int32 DX = -Reach; DX <= Reach; DX += 2)
        {
            const FVector2D Pixel = OriginPixel + FVector2D(DX, DY);
            double Depth = 0.0;
            if (Gizmo.HitTestHandles(View.PixelToWorldRay(Pixel), Depth) == Handle)
                return Pixel;
        }
    return std::nullopt;
}
