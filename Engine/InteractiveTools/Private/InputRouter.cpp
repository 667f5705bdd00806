/*
 * Decides which behaviour receives the device input. An input event goes to the behaviour holding
 * the capture; without one, the registered sources are asked for candidates, which are offered the
 * capture in order until one holds it or finishes at once. Hover works the same way but only while
 * nothing is captured. Callbacks can come back into the router and end captures or remove sources,
 * so the active behaviour is copied before it is called and the shared state is checked again
 * afterwards.
 */
#include "InputRouter.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UInputRouter, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
// A mouse has one side; every capture of this router is on it.
constexpr EInputCaptureSide MouseSide = EInputCaptureSide::Left;

bool IsHeld(const FInputCaptureUpdate& Update)
{
    return Update.State == EInputCaptureState::Begin || Update.State == EInputCaptureState::Continue;
}
}

void UInputRouter::Initialize(IToolsContextTransactionsAPI* InTransactionsAPI)
{
    TransactionsAPI = InTransactionsAPI;
}

void UInputRouter::Shutdown()
{
    // Kept actions belong to a session that is ending; running them inside the tear-down would
    // edit a scene that is going away.
    ActionsAfterCapture.clear();
    // Behaviours are told to end while the transactions API is still set.
    ForceTerminateAll();
    Sources.clear();
    TransactionsAPI = nullptr;
}

void UInputRouter::RegisterSource(IInputBehaviorSource* Source)
{
    // A source listed twice would have its behaviours offered twice for each event.
    if (Source && !IsSourceRegistered(Source))
    {
        Sources.push_back(Source);
    }
}

void UInputRouter::DeregisterSource(IInputBehaviorSource* Source)
{
    // Ends the source's capture and hover before forgetting it. Sources are held as raw pointers,
    // so one must be deregistered before it is destroyed.
    ForceTerminateSource(Source);
    std::erase(Sources, Source);
}

bool UInputRouter::IsSourceRegistered(const IInputBehaviorSource* Source) const
{
    return std::find(Sources.begin(), Sources.end(), Source) != Sources.end();
}

void UInputRouter::PostInputEvent(const FInputDeviceState& Input)
{
    LastInput = Input;
    if (ActiveCapture.Behavior)
    {
        UpdateActiveCapture(Input);
    }
    else
    {
        BeginNewCapture(Input);
    }
    // Comes after the event has been handled, since that is when a capture may have ended.
    // ForceTerminateSource does not run the queue itself, so actions left over from a forced end
    // wait for the next call.
    RunActionsAfterCapture();
}

void UInputRouter::RunWhenCaptureEnds(std::function<void()> Action)
{
    if (!Action)
    {
        return;
    }
    // Runs at once only if nothing is captured, running or queued; otherwise it would overtake
    // earlier actions.
    if (!ActiveCapture.Behavior && !bRunningActionsAfterCapture && ActionsAfterCapture.empty())
    {
        Action();
        return;
    }
    ActionsAfterCapture.push_back(std::move(Action));
}

void UInputRouter::RunActionsAfterCapture()
{
    // An action may post input and so arrive here again. The outer loop carries on with the queue,
    // which keeps the actions in order and unnested.
    if (bRunningActionsAfterCapture)
    {
        return;
    }
    bRunningActionsAfterCapture = true;
    // One at a time from the front: an action may start a new capture (the rest wait for it too)
    // or hand in further actions, which queue behind the ones already waiting.
    while (!ActiveCapture.Behavior && !ActionsAfterCapture.empty())
    {
        std::function<void()> Action = std::move(ActionsAfterCapture.front());
        // Taken out before it runs, because the action may add to the queue and must not be found
        // there again.
        ActionsAfterCapture.erase(ActionsAfterCapture.begin());
        Action();
    }
    bRunningActionsAfterCapture = false;
}

void UInputRouter::UpdateActiveCapture(const FInputDeviceState& Input)
{
    // The update may end the capturing tool, which releases its behaviours; keep this one alive.
    const TObjectPtr<UInputBehavior> Behavior = ActiveCapture.Behavior;
    const FInputCaptureData Data = ActiveCapture.Data;
    // Lets ForceTerminateSource see that the end was caused by this behaviour's own callback, in
    // which case it skips ForceEndCapture.
    BehaviorInCallback = Behavior;
    const FInputCaptureUpdate Result = Behavior->UpdateCapture(Input, Data);
    BehaviorInCallback = nullptr;
    // The callback may already have cleared the capture, so it is reset only if it still belongs
    // to this behaviour.
    if (!IsHeld(Result) && ActiveCapture.Behavior == Behavior)
    {
        ActiveCapture.Reset();
    }
}

void UInputRouter::BeginNewCapture(const FInputDeviceState& Input)
{
    const std::vector<FCandidate> Candidates = CollectCandidates(Input, ERequestKind::Capture);
    if (Candidates.empty())
    {
        return;
    }
    // The hover ends only once some behaviour wants the capture, and before BeginCapture, so a
    // behaviour does not start capturing while still hovered.
    EndActiveHover();
    for (const FCandidate& Candidate : Candidates)
    {
        const TObjectPtr<UInputBehavior> Behavior = Candidate.Behavior;
        BehaviorInCallback = Behavior;
        const FInputCaptureUpdate Result = Behavior->BeginCapture(Input, MouseSide);
        BehaviorInCallback = nullptr;
        // The first behaviour to hold the capture wins. One that answers Ignore passes the event
        // on to the next candidate.
        if (IsHeld(Result))
        {
            ActiveCapture.Behavior = Behavior;
            ActiveCapture.Source = Candidate.Source;
            ActiveCapture.Data.WhichSide = MouseSide;
            return;
        }
        if (Result.State == EInputCaptureState::End)
        {
            return;  // handled in one step (a wheel notch, for instance)
        }
    }
}

std::vector<UInputRouter::FCandidate> UInputRouter::CollectCandidates(const FInputDeviceState& Input,
                                                                      ERequestKind Kind) const
{
    std::vector<FCandidate> Candidates;
    // Copies: a behaviour's hit test may register or remove sources and behaviours.
    const std::vector<IInputBehaviorSource*> SourcesNow = Sources;
    for (IInputBehaviorSource* Source : SourcesNow)
    {
        const UInputBehaviorSet* Set = Source->GetInputBehaviors();
        if (!Set)
        {
            continue;
        }
        const std::vector<UInputBehaviorSet::FBehaviorInfo> Behaviors = Set->GetBehaviors();
        for (const UInputBehaviorSet::FBehaviorInfo& Info : Behaviors)
        {
            UInputBehavior* Behavior = Info.Behavior;
            // Checked before the behaviour is asked, so garbage objects and those for other
            // devices never run a hit test.
            if (!IsValid(Behavior) || !Input.IsFromDevice(Behavior->GetSupportedDevices()))
            {
                continue;
            }
            if (Kind == ERequestKind::Hover && !Behavior->WantsHoverEvents())
            {
                continue;
            }
            const FInputCaptureRequest Request =
                Kind == ERequestKind::Capture ? Behavior->WantsCapture(Input) : Behavior->WantsHoverCapture(Input);
            if (Request.IsBegin())
            {
                Candidates.push_back({Behavior, Source, Request});
            }
        }
    }
    // The lower priority value comes first, then the nearer hit: at equal priority, depth 3 beats
    // depth 7. The stable sort leaves full ties in the order of registration.
    std::stable_sort(Candidates.begin(), Candidates.end(), [](const FCandidate& A, const FCandidate& B) {
        const FInputCapturePriority PriorityA = A.Behavior->GetPriority();
        const FInputCapturePriority PriorityB = B.Behavior->GetPriority();
        if (PriorityA < PriorityB || PriorityB < PriorityA)
        {
            return PriorityA < PriorityB;
        }
        return A.Request.HitDepth < B.Request.HitDepth;
    });
    return Candidates;
}

void UInputRouter::PostHoverInputEvent(const FInputDeviceState& Input)
{
    LastInput = Input;
    if (ActiveCapture.Behavior)
    {
        return;
    }
    const std::vector<FCandidate> Candidates = CollectCandidates(Input, ERequestKind::Hover);
    // Switches only when the strongest candidate is not the one already hovered; otherwise the
    // hover would end and begin again on each move.
    if (!Candidates.empty() && Candidates.front().Behavior != ActiveHover.Behavior.Get())
    {
        EndActiveHover();
        for (const FCandidate& Candidate : Candidates)
        {
            const TObjectPtr<UInputBehavior> Behavior = Candidate.Behavior;
            const FInputCaptureUpdate Result = Behavior->BeginHoverCapture(Input, MouseSide);
            if (IsHeld(Result))
            {
                ActiveHover.Behavior = Behavior;
                ActiveHover.Source = Candidate.Source;
                ActiveHover.Data.WhichSide = MouseSide;
                return;
            }
            if (Result.State == EInputCaptureState::End)
            {
                return;
            }
        }
        return;
    }
    if (ActiveHover.Behavior)
    {
        // Nobody claims the pointer more strongly, so the hovered target decides whether it goes on.
        const TObjectPtr<UInputBehavior> Behavior = ActiveHover.Behavior;
        const FInputCaptureUpdate Result = Behavior->UpdateHoverCapture(Input);
        if (!IsHeld(Result) && ActiveHover.Behavior == Behavior)
        {
            EndActiveHover();
        }
    }
}

void UInputRouter::EndActiveHover()
{
    if (ActiveHover.Behavior)
    {
        const TObjectPtr<UInputBehavior> Behavior = ActiveHover.Behavior;
        // Cleared before the callback, so a call back into the router finds no hover and cannot
        // end it twice.
        ActiveHover.Reset();
        Behavior->EndHoverCapture();
    }
}

void UInputRouter::ForceTerminateSource(IInputBehaviorSource* Source)
{
    if (ActiveCapture.Behavior && ActiveCapture.Source == Source)
    {
        const TObjectPtr<UInputBehavior> Behavior = ActiveCapture.Behavior;
        const FInputCaptureData Data = ActiveCapture.Data;
        // The capture is cleared first, so that a nested terminate from ForceEndCapture finds
        // nothing left to end.
        ActiveCapture.Reset();
        // A behaviour whose own callback ended its source has already finished its sequence.
        if (Behavior.Get() != BehaviorInCallback)
        {
            Behavior->ForceEndCapture(Data);
        }
    }
    if (ActiveHover.Behavior && ActiveHover.Source == Source)
    {
        EndActiveHover();
    }
}

void UInputRouter::ForceTerminateAll()
{
    if (ActiveCapture.Behavior)
    {
        ForceTerminateSource(ActiveCapture.Source);
    }
    // Needed for a hover from another source, or one without any capture; it does nothing if the
    // call above already ended it.
    EndActiveHover();
}
