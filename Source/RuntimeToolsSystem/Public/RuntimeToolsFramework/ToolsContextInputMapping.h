#pragma once

// The project's input configuration for the tools-context pawn: which window keys drive the named
// actions and axes its input set-up binds, and the cursor and modifier sample the tools framework
// reads each frame.
//
// The command keys (Enter accepts, Escape exits the active tool) act on release, and only when
// their press reached the pawn while the interface wanted neither the mouse nor the keyboard: a key
// typed into a field, or released after the interface took its press, belongs to the interface.
// Mouse motion becomes camera axis values measured in fractions of the view.

#include "CoreMinimal.h"

#include <optional>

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

/** What the dispatch remembers between frames. */
struct FToolsContextInputTracking
{
    FVector2D LastCursor = FVector2D(0, 0);
    /** Bits of the command keys whose press reached the pawn and whose release has not come yet. */
    uint8 PressedCommandKeys = 0;
    /** Where the cursor was when the button or key event being handed on happened; empty outside the
        dispatch. A quick click's press and release may both come in one frame, after the cursor has
        moved on: each must act where it happened, not where the frame ends. */
    std::optional<FVector2D> EventCursor;
};

namespace ZV
{
/** Camera axis units of a cursor travel across the whole view width, once the camera has multiplied
    them by the display scale: the orbit's 3 degrees per unit make that half a turn. */
inline constexpr double CameraAxisUnitsAcrossView = 60.0;

/** Camera axis value of a cursor travel of Pixels in a view ViewWidth pixels wide, divided by the
    display scale that the camera multiplies it by again. 0 for a view without width. */
float CursorTravelToCameraAxis(double Pixels, int32 ViewWidth, float DisplayScale);

/** The window's cursor and modifier keys now. */
FApplicationCursorSample SampleApplicationCursor();

/** Hands this frame's key and button events and the cursor motion to Input as the named actions
    ("LeftMouseButtonAction", "StandardRightMouseButton", "StandardAltButton", "ActiveToolAccept",
    ...) and axes ("MouseMovementX", "MouseMovementY", positive right and up, see
    CursorTravelToCameraAxis). Presses count only when no pre-processor consumed them; releases of
    buttons and Alt always count, so none stays held; command keys follow the rule above, with
    bInterfaceWantsInput the interface's wish for the mouse or keyboard. Every event is handed on in
    the order it came, with Tracking.EventCursor its cursor while its action runs. Tracking is updated. */
void DispatchToolsContextInput(UInputComponent& Input, FToolsContextInputTracking& Tracking, int32 ViewWidth,
                               float DisplayScale, bool bInterfaceWantsInput);
}
