#pragma once

// The project's input configuration for the tools-context pawn: which window keys drive the named
// actions and axes its input set-up binds, and the cursor and modifier sample the tools framework
// reads each frame.

#include "CoreMinimal.h"

class UInputComponent;

struct FApplicationCursorSample
{
    /** Viewport pixels, origin top left. */
    FVector2D Position = FVector2D(0, 0);
    /** Only the left Shift key counts; Ctrl, Alt and Cmd count either key of their pair. */
    bool bLeftShift = false;
    bool bCtrl = false;
    bool bAlt = false;
    bool bCmd = false;
};

namespace ZV
{
/** The window's cursor and modifier keys now. */
FApplicationCursorSample SampleApplicationCursor();

/** Hands this frame's unconsumed key and button events and the cursor motion to Input as the named
    actions ("LeftMouseButtonAction", "StandardRightMouseButton", "StandardAltButton", ...) and axes
    ("MouseMovementX", "MouseMovementY", positive right and up). LastCursor is updated. */
void DispatchToolsContextInput(UInputComponent& Input, FVector2D& LastCursor);
}
