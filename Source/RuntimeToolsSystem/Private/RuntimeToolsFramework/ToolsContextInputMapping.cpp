/*
 * Replays a frame's key and mouse button events, in order, as named actions on an input component,
 * then sends the cursor's travel as two axis values. A fixed table picks the action, and command
 * keys pass a stricter filter than buttons and modifiers. The caller's tracking struct carries the
 * last cursor position and the held command keys between calls, so the same one must be passed
 * each time. A separate sampler reads the current cursor and modifiers without it.
 */
#include "RuntimeToolsFramework/ToolsContextInputMapping.h"

#include "Application/ApplicationWindowHooks.h"
#include "Components/InputComponent.h"

#include <array>

namespace
{
struct FActionMapping
{
    const char* Key;
    const char* Action;
    /** Bit in FToolsContextInputTracking::PressedCommandKeys, 0 for buttons and modifiers. */
    uint8 CommandBit;
};

// Command bits are combined in one uint8, so each command key needs its own power of two; zero
// selects the button path in DispatchToolsContextInput.
const std::array<FActionMapping, 7> ActionMappings = {{
    {"LeftMouseButton", "LeftMouseButtonAction", 0},
    {"MiddleMouseButton", "StandardMiddleMouseButton", 0},
    {"RightMouseButton", "StandardRightMouseButton", 0},
    {"LeftAlt", "StandardAltButton", 0},
    {"RightAlt", "StandardAltButton", 0},
    {"Enter", "ActiveToolAccept", 1},
    {"Escape", "ActiveToolExit", 2},
}};

const FActionMapping* FindMapping(const FName& Key)
{
    for (const FActionMapping& Mapping : ActionMappings)
    {
        if (Key == FName(Mapping.Key))
        {
            return &Mapping;
        }
    }
    return nullptr;
}

bool IsPress(EApplicationInputEventType Type)
{
    return Type == EApplicationInputEventType::KeyDown || Type == EApplicationInputEventType::MouseButtonDown;
}

bool IsRelease(EApplicationInputEventType Type)
{
    return Type == EApplicationInputEventType::KeyUp || Type == EApplicationInputEventType::MouseButtonUp;
}

// A release is sent only when its press was sent too. A press taken by the interface clears the
// bit, so letting the key go later triggers nothing; a release clears it even when it is not
// passed on.
void DispatchCommandKey(UInputComponent& Input, const FActionMapping& Mapping, bool bPress, bool bConsumed,
                        bool bInterfaceWantsInput, uint8& PressedBits)
{
    const bool bOurs = !bConsumed && !bInterfaceWantsInput;
    const bool bWasPressed = (PressedBits & Mapping.CommandBit) != 0;
    if (bPress)
    {
        PressedBits = bOurs ? (PressedBits | Mapping.CommandBit) : (PressedBits & ~Mapping.CommandBit);
        if (bOurs)
        {
            Input.ProcessAction(FName(Mapping.Action), IE_Pressed);
        }
        return;
    }
    PressedBits &= ~Mapping.CommandBit;
    if (bOurs && bWasPressed)
    {
        Input.ProcessAction(FName(Mapping.Action), IE_Released);
    }
}
}

// Travel counts as a fraction of the view: 200 pixels at width 1000 and scale 2 give 200 / 2000, a
// tenth of CameraAxisUnitsAcrossView. A width of zero or less yields 0, and such a scale counts as
// 1.
float ZV::CursorTravelToCameraAxis(double Pixels, int32 ViewWidth, float DisplayScale)
{
    if (ViewWidth <= 0)
    {
        return 0.0f;
    }
    const double Scale = DisplayScale > 0.0f ? double(DisplayScale) : 1.0;
    return float(Pixels * CameraAxisUnitsAcrossView / (double(ViewWidth) * Scale));
}

FApplicationCursorSample ZV::SampleApplicationCursor()
{
    const FApplicationInputState& State = FApplicationWindowHooks::Get().GetInputState();
    FApplicationCursorSample Sample;
    Sample.Position = State.GetCursorPosition();
    Sample.bLeftShift = State.IsKeyDown(FName("LeftShift"));
    Sample.bCtrl = State.IsKeyDown(FName("LeftControl")) || State.IsKeyDown(FName("RightControl"));
    Sample.bAlt = State.IsKeyDown(FName("LeftAlt")) || State.IsKeyDown(FName("RightAlt"));
    Sample.bCmd = State.IsKeyDown(FName("LeftCommand")) || State.IsKeyDown(FName("RightCommand"));
    return Sample;
}

void ZV::DispatchToolsContextInput(UInputComponent& Input, FToolsContextInputTracking& Tracking, int32 ViewWidth,
                                   float DisplayScale, bool bInterfaceWantsInput)
{
    const FApplicationInputState& State = FApplicationWindowHooks::Get().GetInputState();
    for (const auto& [Event, bConsumed] : State.GetFrameEvents())
    {
        const bool bPress = IsPress(Event.Type);
        if (!bPress && !IsRelease(Event.Type))
        {
            continue;
        }
        const FActionMapping* Mapping = FindMapping(Event.Key);
        if (!Mapping)
        {
            continue;
        }
        // Set before dispatch, so a handler can read where the cursor was at this event rather
        // than at the end of the frame.
        Tracking.EventCursor = Event.CursorPosition;
        if (Mapping->CommandBit != 0)
        {
            DispatchCommandKey(Input, *Mapping, bPress, bConsumed, bInterfaceWantsInput, Tracking.PressedCommandKeys);
        }
        else if (!bPress || !bConsumed)
        {
            // A consumed press is dropped but a release always passes, so a drag begun in the view
            // still ends over the interface.
            Input.ProcessAction(FName(Mapping->Action), bPress ? IE_Pressed : IE_Released);
        }
    }
    Tracking.EventCursor.reset();
    const FVector2D Cursor = State.GetCursorPosition();
    const FVector2D Delta = Cursor - Tracking.LastCursor;
    Tracking.LastCursor = Cursor;
    Input.ProcessAxis(FName("MouseMovementX"), CursorTravelToCameraAxis(Delta.X, ViewWidth, DisplayScale));
    Input.ProcessAxis(FName("MouseMovementY"), CursorTravelToCameraAxis(-Delta.Y, ViewWidth, DisplayScale));
}
