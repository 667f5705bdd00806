#pragma once

// UInputRouter: hands each input event to the one behaviour that holds the capture, or, when none
// does, to the registered behaviour that wants it most: the best (smallest) priority first, then
// the nearest hit depth, then the earliest registered. A capture is held until the behaviour
// answers End (on release, for the button behaviours) or is taken away. Hover events go through
// the same choice on their own track, and never while a capture is held.
//
// Work that would change what a held stroke is editing (undo, redo, commands that record changes)
// is handed to RunWhenCaptureEnds: it runs at once without a capture, else after the release, in
// the order handed in, so every stroke is recorded whole before anything else touches the history.

#include "InputBehaviorSet.h"

#include <functional>
#include <vector>

class IToolsContextTransactionsAPI;

class UInputRouter : public UObject
{
    OBJECT_BODY(UInputRouter, UObject)

    void Initialize(IToolsContextTransactionsAPI* TransactionsAPI);
    /** Ends every capture and forgets every source. */
    void Shutdown();

    /** Adds a source (not owned; deregister it before it goes). Registering it again does nothing. */
    void RegisterSource(IInputBehaviorSource* Source);
    /** Ends the source's capture and hover, then forgets it. */
    void DeregisterSource(IInputBehaviorSource* Source);
    bool IsSourceRegistered(const IInputBehaviorSource* Source) const;

    /** A button, motion or wheel event. */
    void PostInputEvent(const FInputDeviceState& Input);
    /** Pointer motion without a capture: starts, continues, hands over or ends a hover. */
    void PostHoverInputEvent(const FInputDeviceState& Input);

    bool HasActiveMouseCapture() const { return ActiveCapture.Behavior != nullptr; }
    /** The last event posted (capture or hover), as the behaviours it reached saw it: what modifier
        keys a drag holds, for those that ask between events. */
    const FInputDeviceState& GetLastInputState() const { return LastInput; }
    /** The behaviour holding the capture, or null. */
    UInputBehavior* GetActiveCaptureBehavior() const { return ActiveCapture.Behavior; }
    UInputBehavior* GetActiveHoverBehavior() const { return ActiveHover.Behavior; }

    /** Ends the capture and the hover of the source's behaviours (ForceEndCapture, EndHoverCapture). */
    void ForceTerminateSource(IInputBehaviorSource* Source);
    void ForceTerminateAll();

    /** Runs Action now when no capture is held; otherwise keeps it until the capture ends. */
    void RunWhenCaptureEnds(std::function<void()> Action);
    /** Runs the kept actions in order once no capture is held (the router does so after a release;
        the owner calls it each frame for captures that ended by force). */
    void RunActionsAfterCapture();
    bool HasActionsAfterCapture() const { return !ActionsAfterCapture.empty(); }

private:
    struct FActiveBehavior
    {
        TObjectPtr<UInputBehavior> Behavior;
        IInputBehaviorSource* Source = nullptr;
        FInputCaptureData Data;
        void Reset() { *this = FActiveBehavior(); }
    };
    struct FCandidate
    {
        UInputBehavior* Behavior = nullptr;
        IInputBehaviorSource* Source = nullptr;
        FInputCaptureRequest Request;
    };
    enum class ERequestKind { Capture, Hover };

    void UpdateActiveCapture(const FInputDeviceState& Input);
    void BeginNewCapture(const FInputDeviceState& Input);
    /** The wanting behaviours in order of preference. */
    std::vector<FCandidate> CollectCandidates(const FInputDeviceState& Input, ERequestKind Kind) const;
    void EndActiveHover();
    IToolsContextTransactionsAPI* TransactionsAPI = nullptr;
    std::vector<IInputBehaviorSource*> Sources;
    FActiveBehavior ActiveCapture;
    FActiveBehavior ActiveHover;
    UInputBehavior* BehaviorInCallback = nullptr;
    std::vector<std::function<void()>> ActionsAfterCapture;
    bool bRunningActionsAfterCapture = false;
    FInputDeviceState LastInput;
};
