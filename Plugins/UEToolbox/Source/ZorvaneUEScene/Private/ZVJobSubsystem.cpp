/*
 * Owns the default job manager, listed under NAME_None, and offers a static entry point that
 * forwards callbacks to it.
 */
#include "ZVJobSubsystem.h"

#include "Engine/Engine.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVJobSubsystem, "ZorvaneUEScene")
    OBJECT_PROPERTY(DefaultJobManager)
    OBJECT_PROPERTY(JobManagers)
END_OBJECT_CLASS()

UZVJobSubsystem::UZVJobSubsystem()
{
    DefaultJobManager = CreateDefaultSubobject<UStandardZVJobManager>(FName("DefaultJobManager"), true);
    JobManagers[NAME_None] = DefaultJobManager;
}

void UZVJobSubsystem::QueueJob(UObject* Owner, UObject* Target, std::function<void()> Func)
{
    UZVJobSubsystem* Subsystem = GEngine ? GEngine->GetEngineSubsystem<UZVJobSubsystem>() : nullptr;
    // Without an engine, subsystem or default manager the callback is dropped and the caller is
    // not told.
    if (Subsystem && Subsystem->DefaultJobManager)
    {
        Subsystem->DefaultJobManager->QueueJob(Owner, Target, std::move(Func));
    }
}
