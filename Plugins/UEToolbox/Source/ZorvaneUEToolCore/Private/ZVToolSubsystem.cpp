/*
 * Forwards tool setup, mesh export and tool shutdown to one replaceable hook. Initialize installs
 * the default hook, and Deinitialize removes it, after which notifications do nothing.
 */
#include "ZVToolSubsystem.h"

#include "Engine/Engine.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVToolSubsystem, "ZorvaneUEToolCore")
END_OBJECT_CLASS()

void UZVToolSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    SetEventHook(nullptr);
}

void UZVToolSubsystem::Deinitialize()
{
    // The raw pointer is cleared before its owner is released, so it never dangles.
    ActiveHook = nullptr;
    EventHook.reset();
    Super::Deinitialize();
}

// Returns null while there is no engine, so callers must check.
UZVToolSubsystem* UZVToolSubsystem::Get()
{
    return GEngine ? GEngine->GetEngineSubsystem<UZVToolSubsystem>() : nullptr;
}

void UZVToolSubsystem::SetEventHook(std::shared_ptr<IZVToolEventHook> Hook)
{
    // Passing null restores the default hook.
    EventHook = Hook ? std::move(Hook) : std::make_shared<FZVDefaultToolEventHook>();
    ActiveHook = EventHook.get();
}

void UZVToolSubsystem::NotifyToolSetup(UInteractiveTool* Tool)
{
    if (ActiveHook)
    {
        ActiveHook->OnToolSetup(Tool);
    }
}

void UZVToolSubsystem::NotifyMeshesExported(ZV::ResultMessages& Messages)
{
    if (ActiveHook)
    {
        ActiveHook->OnMeshesExported(Messages);
    }
}

void UZVToolSubsystem::NotifyToolShutdown(UInteractiveTool* Tool)
{
    if (ActiveHook)
    {
        ActiveHook->OnToolShutdown(Tool);
    }
}
