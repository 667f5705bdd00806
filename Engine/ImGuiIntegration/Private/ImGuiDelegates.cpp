#include "ImGuiDelegates.h"

#include "Engine/World.h"

#include <memory>
#include <vector>

namespace
{
struct FWorldDrawEvent
{
    TWeakObjectPtr<UWorld> World;
    const UWorld* Key = nullptr;
    // Held by pointer so that adding a world while an event runs never moves that event.
    std::unique_ptr<FImGuiDrawEvent> Event;
};

std::vector<FWorldDrawEvent>& WorldDrawEvents()
{
    static std::vector<FWorldDrawEvent> Events;
    return Events;
}
} // namespace

FImGuiDrawEvent& FImGuiDelegates::OnWorldDraw(UWorld* World)
{
    std::vector<FWorldDrawEvent>& Events = WorldDrawEvents();
    for (FWorldDrawEvent& Entry : Events)
    {
        if (Entry.Key == World)
        {
            if (Entry.World.Get() != World)
            {
                // The world that had this address is gone; its callbacks must not run for the new one.
                Entry.World = World;
                Entry.Event->Clear();
            }
            return *Entry.Event;
        }
    }
    FWorldDrawEvent Entry;
    Entry.World = World;
    Entry.Key = World;
    Entry.Event = std::make_unique<FImGuiDrawEvent>();
    Events.push_back(std::move(Entry));
    return *Events.back().Event;
}

FImGuiDrawEvent* FImGuiDelegates::FindWorldDrawEvent(const UWorld* World)
{
    for (FWorldDrawEvent& Entry : WorldDrawEvents())
    {
        if (Entry.Key == World && World && Entry.World.Get() == World)
        {
            return Entry.Event.get();
        }
    }
    return nullptr;
}

void FImGuiDelegates::RemoveDeadWorlds()
{
    std::erase_if(WorldDrawEvents(), [](const FWorldDrawEvent& Entry) { return !Entry.World.IsValid(); });
}
