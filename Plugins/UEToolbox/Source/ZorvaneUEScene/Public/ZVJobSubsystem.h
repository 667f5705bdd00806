#pragma once

// The engine-wide owner of job managers. Everybody uses its default manager; the static QueueJob
// reaches it from anywhere.

#include "ZVJobManager.h"

#include "Subsystems/EngineSubsystem.h"

#include <map>

class UZVJobSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UZVJobSubsystem, UEngineSubsystem)

public:
    /** Creates the default subobject "DefaultJobManager" (a transient UStandardZVJobManager) and lists
        it in JobManagers under the empty name. */
    UZVJobSubsystem();

    /** Queues Func with the default manager of the engine's job subsystem; nothing happens when there
        is no such subsystem. Any thread. */
    static void QueueJob(UObject* Owner, UObject* Target, std::function<void()> Func);

    TObjectPtr<UBaseZVJobManager> DefaultJobManager;
    std::map<FName, TObjectPtr<UBaseZVJobManager>> JobManagers;
};
