#pragma once

// The process-wide stack of platform-services providers. The engine creates the subsystem with its
// other engine subsystems; from Initialize on the stack holds the default provider at the bottom, which
// is never popped. Game thread only; the stack is not locked.

#include "ZVPlatformAPI.h"

#include "Subsystems/EngineSubsystem.h"

#include <memory>
#include <vector>

class UZVPlatformSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UZVPlatformSubsystem, UEngineSubsystem)

public:
    bool ShouldCreateSubsystem(UObject* Outer) const override { (void)Outer; return true; }
    /** Pushes one FZVDefaultPlatformAPI. */
    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override {}

    /** The provider on top; null only before Initialize. */
    IZVPlatformAPI* GetActiveAPI() const;
    /** Appends Provider on top; a null provider is ignored. */
    void PushAPI(std::shared_ptr<IZVPlatformAPI> Provider);
    /** Removes the provider on top unless it is the last one. */
    void PopAPI();
    int32 GetStackDepth() const { return static_cast<int32>(ProviderStack.size()); }

private:
    std::vector<std::shared_ptr<IZVPlatformAPI>> ProviderStack;  // bottom first
};

/** The provider on top of the engine's stack, for the duration of one dialog call (do not keep it).
    Never null: without the engine or its platform subsystem, a process-wide default provider answers
    (and refuses every request). */
IZVPlatformAPI* GetActivePlatformAPI();
/** Pushes Provider on the engine's stack; without the subsystem the provider is simply released. */
void PushPlatformAPI(std::shared_ptr<IZVPlatformAPI> Provider);
/** Pops the provider on top of the engine's stack, never the bottom one; nothing without the subsystem. */
void PopPlatformAPI();
