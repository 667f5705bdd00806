#pragma once

// Per-world draw events: each runs once per drawn frame of its world, with that world's ImGui context
// current and its frame begun, so callbacks just make ImGui calls. Callbacks may add or remove
// callbacks (their own included) while the event runs; an added one first runs in the next frame.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "UObject/WeakObjectPtr.h"

class UWorld;

using FImGuiDrawEvent = TMulticastDelegate<void()>;
using FImGuiDrawDelegate = FImGuiDrawEvent::FDelegate;

/** Names one callback added through FImGuiModule::AddWorldDrawCallback. */
struct FImGuiDelegateHandle
{
    TWeakObjectPtr<UWorld> World;
    FDelegateHandle Handle;

    bool IsValid() const { return Handle.IsValid(); }
};

struct FImGuiDelegates
{
    /** The draw event of World (made on first use). A world destroyed and another made at the same
        address does not inherit the old world's callbacks. */
    static FImGuiDrawEvent& OnWorldDraw(UWorld* World);
    /** The event of World when one exists and the world is alive; null otherwise. */
    static FImGuiDrawEvent* FindWorldDrawEvent(const UWorld* World);
    /** Drops the events of destroyed worlds; never call it while an event runs. */
    static void RemoveDeadWorlds();
};
