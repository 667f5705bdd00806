#pragma once

// UGizmoViewContext: the current view as gizmos need it for hit tests in view space, kept in the
// tools context's object store and refreshed by the application each frame.

#include "ToolContextInterfaces.h"
#include "UObject/ObjectGlobals.h"

class UGizmoViewContext : public UObject
{
    OBJECT_BODY(UGizmoViewContext, UObject)

    /** The view's camera and its rectangle in viewport pixels. */
    void ResetFromCameraState(const FViewCameraState& InCameraState, const FIntRect& InViewRect);

    FViewCameraState CameraState;
    FIntRect ViewRect;
    /** False until the first reset. */
    bool bIsValid = false;
};
