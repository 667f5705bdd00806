#pragma once

// UZVGenerationSubsystem: the engine-wide set of generated grid actors, whose pending rebuilds it runs
// once per tick. When the engine is about to exit (or the subsystem goes) generation shuts down for
// the rest of the process: the set is emptied and no actor registers again. Game thread only.

#include "CoreMinimal.h"
#include "Subsystems/EngineSubsystem.h"
#include "Tickable.h"

#include <unordered_set>

class AZVGeneratedModelGridActor;

class UZVGenerationSubsystem : public UEngineSubsystem, public FTickableGameObject
{
    OBJECT_BODY(UZVGenerationSubsystem, UEngineSubsystem)

public:
    /** Set once generation has shut down; shared with the actors, process-wide. */
    static bool bGenerationShutDown;

    /** Subscribes ShutdownGeneration to the engine's about-to-exit notification. */
    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override;

    virtual void ShutdownGeneration();
    /** False after shut-down or when Actor is already registered. */
    virtual bool RegisterActor(AZVGeneratedModelGridActor* Actor);
    /** False after shut-down or when Actor is not registered. */
    virtual bool UnregisterActor(AZVGeneratedModelGridActor* Actor);

    /** Rebuilds every registered actor that is still alive (unless paused); drops the dead ones. */
    void Tick(float DeltaTime) override;
    bool IsTickable() const override { return !RegisteredActors.empty(); }

    bool IsRegistered(const AZVGeneratedModelGridActor* Actor) const;

    std::unordered_set<AZVGeneratedModelGridActor*> RegisteredActors;

private:
    FDelegateHandle PreExitHandle;
};
