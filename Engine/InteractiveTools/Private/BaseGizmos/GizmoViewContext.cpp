/*
 * Stores a camera and its view rectangle together and marks them valid, which the gizmo checks
 * before using them.
 */
#include "BaseGizmos/GizmoViewContext.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UGizmoViewContext, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UGizmoViewContext::ResetFromCameraState(const FViewCameraState& InCameraState, const FIntRect& InViewRect)
{
    CameraState = InCameraState;
    ViewRect = InViewRect;
    bIsValid = true;
}
