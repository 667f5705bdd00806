#pragma once

// UInputBehavior: one way of reacting to input (a click, a drag, hovering, the wheel). The input
// router asks every registered behaviour whether it wants to capture an event; the winner (best
// priority, then nearest hit) gets BeginCapture and then every event until it answers End or the
// router takes the capture away with ForceEndCapture. Hover runs the same protocol separately.

#include "CoreMinimal.h"
#include "InputState.h"
#include "UObject/ObjectGlobals.h"

#include <limits>

class UInputBehavior;

/** Which side of a two-handed device a capture uses; a mouse always uses the left side. */
enum class EInputCaptureSide : uint32
{
    None = 0,
    Left = 1,
    Right = 2,
    Both = 3,
    Any = 99,
};

enum class EInputCaptureRequestType
{
    Begin = 1,
    Ignore = 2,
};

enum class EInputCaptureState
{
    Begin = 1,
    Continue = 2,
    End = 3,
    Ignore = 4,
};

/** Capture priority: a smaller number wins. Gizmos use 50 so that they take clicks before tools (100). */
struct FInputCapturePriority
{
    static constexpr int32 DEFAULT_GIZMO_PRIORITY = 50;
    static constexpr int32 DEFAULT_TOOL_PRIORITY = 100;

    int32 Priority = DEFAULT_TOOL_PRIORITY;

    constexpr FInputCapturePriority() = default;
    constexpr explicit FInputCapturePriority(int32 InPriority) : Priority(InPriority) {}
    /** True when this priority wins over Other. */
    constexpr bool operator<(const FInputCapturePriority& Other) const { return Priority < Other.Priority; }
    constexpr bool operator==(const FInputCapturePriority& Other) const = default;
};

/** A behaviour's answer to WantsCapture. */
struct FInputCaptureRequest
{
    EInputCaptureRequestType Type = EInputCaptureRequestType::Ignore;
    UInputBehavior* Source = nullptr;
    EInputCaptureSide Side = EInputCaptureSide::None;
    double HitDepth = std::numeric_limits<double>::max();
    void* Owner = nullptr;

    static FInputCaptureRequest Begin(UInputBehavior* Source, EInputCaptureSide Side, double HitDepth = 0.0,
                                      void* Owner = nullptr)
    {
        return {EInputCaptureRequestType::Begin, Source, Side, HitDepth, Owner};
    }
    static FInputCaptureRequest Ignore() { return {}; }
    bool IsBegin() const { return Type == EInputCaptureRequestType::Begin; }
};

/** What the router hands back to the capturing behaviour with every update. */
struct FInputCaptureData
{
    EInputCaptureSide WhichSide = EInputCaptureSide::None;
    void* CustomData = nullptr;
};

/** A behaviour's answer to BeginCapture and UpdateCapture. */
struct FInputCaptureUpdate
{
    EInputCaptureState State = EInputCaptureState::Ignore;
    UInputBehavior* Source = nullptr;
    EInputCaptureSide Side = EInputCaptureSide::None;
    void* Owner = nullptr;

    static FInputCaptureUpdate Begin(UInputBehavior* Source, EInputCaptureSide Side, void* Owner = nullptr)
    {
        return {EInputCaptureState::Begin, Source, Side, Owner};
    }
    static FInputCaptureUpdate Continue() { return {EInputCaptureState::Continue, nullptr, EInputCaptureSide::None, nullptr}; }
    static FInputCaptureUpdate End() { return {EInputCaptureState::End, nullptr, EInputCaptureSide::None, nullptr}; }
    static FInputCaptureUpdate Ignore() { return {}; }
};

class UInputBehavior : public UObject
{
    OBJECT_BODY(UInputBehavior, UObject)

    /** Devices whose events this behaviour wants; the router offers it no others. */
    virtual EInputDevices GetSupportedDevices() const { return EInputDevices::Mouse; }

    virtual FInputCapturePriority GetPriority() const { return DefaultPriority; }
    virtual void SetDefaultPriority(const FInputCapturePriority& Priority) { DefaultPriority = Priority; }

    /** Whether this event should start a capture, and at what hit depth. */
    virtual FInputCaptureRequest WantsCapture(const FInputDeviceState& Input);
    /** The capture was granted; answer Begin to hold it, End to finish at once. */
    virtual FInputCaptureUpdate BeginCapture(const FInputDeviceState& Input, EInputCaptureSide Side);
    /** Every later event of the capture; answer Continue to hold it, End to release it. */
    virtual FInputCaptureUpdate UpdateCapture(const FInputDeviceState& Input, const FInputCaptureData& Data);
    /** The router took the capture away (a tool ended, another source was removed). */
    virtual void ForceEndCapture(const FInputCaptureData& Data);

    virtual bool WantsHoverEvents() const { return false; }
    virtual FInputCaptureRequest WantsHoverCapture(const FInputDeviceState& Input);
    virtual FInputCaptureUpdate BeginHoverCapture(const FInputDeviceState& Input, EInputCaptureSide Side);
    virtual FInputCaptureUpdate UpdateHoverCapture(const FInputDeviceState& Input);
    /** The hover ended: the behaviour ended it, another one took over, or a capture began. */
    virtual void EndHoverCapture();

private:
    FInputCapturePriority DefaultPriority;
};
