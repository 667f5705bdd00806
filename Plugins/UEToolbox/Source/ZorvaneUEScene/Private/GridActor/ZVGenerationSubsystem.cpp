/*
 * Drives the regeneration of registered grid actors from the engine's tick. Actors add and remove
 * themselves, and each tick asks every live one to rebuild if it has something pending. Engine
 * pre-exit and Deinitialize both raise a static shutdown flag and empty the set, after which
 * registering and unregistering do nothing.
 */
#include "GridActor/ZVGenerationSubsystem.h"

#include "GridActor/ZVGeneratedModelGridActor.h"
#include "Misc/CoreDelegates.h"
#include "UObject/Reflection.h"

#include <vector>

BEGIN_OBJECT_CLASS(UZVGenerationSubsystem, "ZorvaneUEScene")
END_OBJECT_CLASS()

bool UZVGenerationSubsystem::bGenerationShutDown = false;

void UZVGenerationSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    PreExitHandle = FCoreDelegates::OnEnginePreExit.AddUObject(this, &UZVGenerationSubsystem::ShutdownGeneration);
}

void UZVGenerationSubsystem::Deinitialize()
{
    // Being static, the flag outlives this object, so actors destroyed later can see that they
    // must not call it.
    bGenerationShutDown = true;
    RegisteredActors.clear();
    FCoreDelegates::OnEnginePreExit.Remove(PreExitHandle);
    PreExitHandle = FDelegateHandle();
    Super::Deinitialize();
}

void UZVGenerationSubsystem::ShutdownGeneration()
{
    bGenerationShutDown = true;
    RegisteredActors.clear();
}

bool UZVGenerationSubsystem::RegisterActor(AZVGeneratedModelGridActor* Actor)
{
    if (bGenerationShutDown || IsRegistered(Actor))
    {
        return false;
    }
    RegisteredActors.insert(Actor);
    return true;
}

bool UZVGenerationSubsystem::UnregisterActor(AZVGeneratedModelGridActor* Actor)
{
    if (bGenerationShutDown || RegisteredActors.empty())
    {
        return false;
    }
    return RegisteredActors.erase(Actor) > 0;
}

bool UZVGenerationSubsystem::IsRegistered(const AZVGeneratedModelGridActor* Actor) const
{
    return RegisteredActors.count(const_cast<AZVGeneratedModelGridActor*>(Actor)) > 0;
}

void UZVGenerationSubsystem::Tick(float)
{
    std::vector<AZVGeneratedModelGridActor*> Dead;
    // A rebuild runs script code, which may register or unregister actors: walk a copy.
    const std::vector<AZVGeneratedModelGridActor*> Actors(RegisteredActors.begin(), RegisteredActors.end());
    for (AZVGeneratedModelGridActor* Actor : Actors)
    {
        // An earlier rebuild in this pass may have unregistered and destroyed this actor, so the
        // set is checked before the pointer is touched.
        if (RegisteredActors.count(Actor) == 0)
        {
            continue;
        }
        if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
        {
            Actor->RebuildGrid(false);
        }
        else
        {
            Dead.push_back(Actor);
        }
    }
    // Entries that were still registered but no longer valid are dropped here, so later ticks skip
    // them.
    for (AZVGeneratedModelGridActor* Actor : Dead)
    {
        RegisteredActors.erase(Actor);
    }
}
