#pragma once

// The window's input as the engine sees it: key names (the names of EKeys, e.g. "A", "LeftShift",
// "LeftMouseButton"), the modifier state, the cursor in viewport pixels (origin top left), the mouse
// buttons and the wheel. The window layer feeds FApplicationInputState; input pre-processors (the
// UI layer) see each event first and may consume it.

#include "CoreMinimal.h"

#include <unordered_set>

enum class EApplicationInputEventType : uint8
{
    KeyDown,
    KeyUp,
    KeyRepeat,
    Character,
    MouseButtonDown,
    MouseButtonUp,
    MouseMove,
    MouseWheel,
    FocusChanged,
};

struct FApplicationModifierState
{
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;
    bool bCommand = false;
};

struct FApplicationInputEvent
{
    EApplicationInputEventType Type = EApplicationInputEventType::MouseMove;
    /** Key or mouse button name for key and button events. */
    FName Key;
    /** The platform's key code for key events (what UI back ends need). */
    int32 PlatformKeyCode = -1;
    /** Unicode code point of Character events. */
    uint32 Character = 0;
    FVector2D CursorPosition = FVector2D(0, 0);
    /** Wheel steps (positive away from the user) for MouseWheel. */
    float WheelDelta = 0.0f;
    bool bFocused = false;
    FApplicationModifierState Modifiers;
};

/** Sees input before the engine; returning true consumes the event (the engine's state still tracks
    releases so no key stays stuck). */
class IApplicationInputPreprocessor
{
public:
    virtual ~IApplicationInputPreprocessor() = default;
    virtual bool HandleInputEvent(const FApplicationInputEvent& Event) = 0;
};

class FApplicationInputState
{
public:
    /** Applies one event (after the pre-processors); consumed presses do not count as held. */
    void ApplyEvent(const FApplicationInputEvent& Event, bool bConsumed);
    /** Called at the start of a frame: clears per-frame values (wheel, pressed/released this frame). */
    void BeginFrame();

    bool IsKeyDown(FName Key) const { return HeldKeys.count(Key) != 0; }
    bool WasKeyPressedThisFrame(FName Key) const { return PressedThisFrame.count(Key) != 0; }
    bool WasKeyReleasedThisFrame(FName Key) const { return ReleasedThisFrame.count(Key) != 0; }
    const FApplicationModifierState& GetModifiers() const { return Modifiers; }
    FVector2D GetCursorPosition() const { return CursorPosition; }
    bool IsLeftMouseDown() const { return IsKeyDown(FName("LeftMouseButton")); }
    bool IsMiddleMouseDown() const { return IsKeyDown(FName("MiddleMouseButton")); }
    bool IsRightMouseDown() const { return IsKeyDown(FName("RightMouseButton")); }
    /** Wheel steps accumulated this frame. */
    float GetWheelDelta() const { return WheelDelta; }
    bool HasFocus() const { return bHasFocus; }
    /** The events of this frame in order, with whether a pre-processor consumed them. */
    const std::vector<std::pair<FApplicationInputEvent, bool>>& GetFrameEvents() const { return FrameEvents; }

private:
    std::unordered_set<FName> HeldKeys;
    std::unordered_set<FName> PressedThisFrame;
    std::unordered_set<FName> ReleasedThisFrame;
    std::vector<std::pair<FApplicationInputEvent, bool>> FrameEvents;
    FApplicationModifierState Modifiers;
    FVector2D CursorPosition = FVector2D(0, 0);
    float WheelDelta = 0.0f;
    bool bHasFocus = true;
};
