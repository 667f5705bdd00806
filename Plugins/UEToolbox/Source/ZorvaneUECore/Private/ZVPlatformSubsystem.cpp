/*
 * Keeps a stack of platform API providers in an engine subsystem, where the most recently pushed
 * one answers. Initialize adds the default provider, and the free functions forward to the
 * subsystem, doing nothing on push or pop without it.
 */
#include "ZVPlatformSubsystem.h"

#include "Engine/Engine.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVPlatformSubsystem, "ZorvaneUECore")
END_OBJECT_CLASS()

void UZVPlatformSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    ProviderStack.push_back(std::make_shared<FZVDefaultPlatformAPI>());
}

IZVPlatformAPI* UZVPlatformSubsystem::GetActiveAPI() const
{
    // The pointer is borrowed; popping the provider may destroy it.
    return ProviderStack.empty() ? nullptr : ProviderStack.back().get();
}

void UZVPlatformSubsystem::PushAPI(std::shared_ptr<IZVPlatformAPI> Provider)
{
    if (Provider)
    {
        ProviderStack.push_back(std::move(Provider));
    }
}

void UZVPlatformSubsystem::PopAPI()
{
    // The last entry always stays, so surplus pops cannot empty the stack.
    if (ProviderStack.size() > 1)
    {
        ProviderStack.pop_back();
    }
}

namespace
{
UZVPlatformSubsystem* FindPlatformSubsystem()
{
    return GEngine ? GEngine->GetEngineSubsystem<UZVPlatformSubsystem>() : nullptr;
}
}

IZVPlatformAPI* GetActivePlatformAPI()
{
    // Answers while the engine, subsystem or stack has no provider, so callers never receive null.
    static FZVDefaultPlatformAPI Fallback;
    UZVPlatformSubsystem* Subsystem = FindPlatformSubsystem();
    IZVPlatformAPI* Active = Subsystem ? Subsystem->GetActiveAPI() : nullptr;
    return Active ? Active : &Fallback;
}

void PushPlatformAPI(std::shared_ptr<IZVPlatformAPI> Provider)
{
    if (UZVPlatformSubsystem* Subsystem = FindPlatformSubsystem())
    {
        Subsystem->PushAPI(std::move(Provider));
    }
}

void PopPlatformAPI()
{
    if (UZVPlatformSubsystem* Subsystem = FindPlatformSubsystem())
    {
        Subsystem->PopAPI();
    }
}
