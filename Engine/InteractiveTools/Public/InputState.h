#pragma once

// The input state that the application hands to the input router once per event: which device,
// the modifier keys, the mouse buttons with their transitions, the wheel, the pointer in viewport
// pixels and the world ray under it. Also the ray and hit records that behaviour targets use.

#include "CoreMinimal.h"
#include "InputCoreTypes.h"

#include <limits>

enum class EInputDevices : uint32
{
    None = 0,
    Keyboard = 1,
    Mouse = 2,
    Gamepad = 4,
    AnySpatialDevice = 8,
};
constexpr EInputDevices operator|(EInputDevices A, EInputDevices B) { return EInputDevices(uint32(A) | uint32(B)); }
constexpr EInputDevices operator&(EInputDevices A, EInputDevices B) { return EInputDevices(uint32(A) & uint32(B)); }

/** One button and what happened to it in this event: pressed and released are transitions, down is
    the held state. */
struct FDeviceButtonState
{
    FKey Button;
    bool bPressed = false;
    bool bDown = false;
    bool bReleased = false;
    bool bDoubleClicked = false;

    FDeviceButtonState() = default;
    explicit FDeviceButtonState(const FKey& InButton) : Button(InButton) {}

    void SetStates(bool bPressedIn, bool bDownIn, bool bReleasedIn)
    {
        bPressed = bPressedIn;
        bDown = bDownIn;
        bReleased = bReleasedIn;
    }
};

struct FKeyboardInputDeviceState
{
    FDeviceButtonState ActiveKey;
};

struct FMouseInputDeviceState
{
    FDeviceButtonState Left{EKeys::LeftMouseButton};
    FDeviceButtonState Middle{EKeys::MiddleMouseButton};
    FDeviceButtonState Right{EKeys::RightMouseButton};
    /** Positive away from the user. */
    float WheelDelta = 0.0f;
    /** Viewport pixels, origin top left. */
    FVector2D Position2D = FVector2D(0, 0);
    FVector2D Delta2D = FVector2D(0, 0);
    FRay WorldRay;
};

struct FInputDeviceState
{
    EInputDevices InputDevice = EInputDevices::None;
    bool bShiftKeyDown = false;
    bool bAltKeyDown = false;
    bool bCtrlKeyDown = false;
    bool bCmdKeyDown = false;
    FKeyboardInputDeviceState Keyboard;
    FMouseInputDeviceState Mouse;

    void SetModifierKeyStates(bool bShiftDown, bool bAltDown, bool bCtrlDown, bool bCmdDown)
    {
        bShiftKeyDown = bShiftDown;
        bAltKeyDown = bAltDown;
        bCtrlKeyDown = bCtrlDown;
        bCmdKeyDown = bCmdDown;
    }
    bool IsFromDevice(EInputDevices Device) const { return (InputDevice & Device) != EInputDevices::None; }

    // Key-state functions in the shape that behaviour modifier sets register.
    static bool IsShiftKeyDown(const FInputDeviceState& State) { return State.bShiftKeyDown; }
    static bool IsCtrlKeyDown(const FInputDeviceState& State) { return State.bCtrlKeyDown; }
    static bool IsAltKeyDown(const FInputDeviceState& State) { return State.bAltKeyDown; }
    static bool IsCmdKeyDown(const FInputDeviceState& State) { return State.bCmdKeyDown; }
};

/** A world ray and, when the input came from a pointer, its position in viewport pixels. */
struct FInputDeviceRay
{
    FRay WorldRay;
    bool bHas2D = false;
    FVector2D ScreenPosition = FVector2D(0, 0);

    FInputDeviceRay() = default;
    explicit FInputDeviceRay(const FRay& InWorldRay) : WorldRay(InWorldRay) {}
    FInputDeviceRay(const FRay& InWorldRay, const FVector2D& InScreenPosition)
        : WorldRay(InWorldRay), bHas2D(true), ScreenPosition(InScreenPosition)
    {
    }
};

/** A behaviour target's answer to a ray: hit or not, and how far along the ray. The default is a miss
    at the greatest float depth, so that any real hit is nearer. */
struct FInputRayHit
{
    bool bHit = false;
    double HitDepth = std::numeric_limits<float>::max();
    FVector HitNormal = FVector(0, 0, 1);
    bool bHasHitNormal = false;
    int32 HitIdentifier = 0;
    UObject* HitOwner = nullptr;

    FInputRayHit() = default;
    explicit FInputRayHit(double InHitDepth) : bHit(true), HitDepth(InHitDepth) {}
    FInputRayHit(double InHitDepth, const FVector& InHitNormal)
        : bHit(true), HitDepth(InHitDepth), HitNormal(InHitNormal), bHasHitNormal(true)
    {
    }
    void SetHitObject(UObject* Owner) { HitOwner = Owner; }
};
