#pragma once

// The engine subsystem through which tools announce setup, exports and shut-down to one
// replaceable event hook.

#include "CoreMinimal.h"
#include "Subsystems/EngineSubsystem.h"
#include "ZVToolEventHook.h"

#include <memory>

class UZVToolSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UZVToolSubsystem, UEngineSubsystem)

    /** Installs the default hook. */
    void Initialize(FSubsystemCollectionBase& Collection) override;
    /** Releases the hook; later notifications do nothing. */
    void Deinitialize() override;

    /** The engine's instance, or null when there is no engine or it has none. */
    static UZVToolSubsystem* Get();

    /** Makes Hook the receiver of the events and keeps it alive; null reinstalls the default hook. */
    void SetEventHook(std::shared_ptr<IZVToolEventHook> Hook);

    /** Forward to the active hook (nothing when there is none). */
    void NotifyToolSetup(UInteractiveTool* Tool);
    void NotifyMeshesExported(ZV::ResultMessages& Messages);
    void NotifyToolShutdown(UInteractiveTool* Tool);

    std::shared_ptr<IZVToolEventHook> EventHook;
    IZVToolEventHook* ActiveHook = nullptr;
};
