#include "QelmarkAppSubsystem.h"

#include "Engine/World.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UQelmarkAppSubsystem, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
UQelmarkAppSubsystem* GAppInstance = nullptr;
}

void UQelmarkAppSubsystem::SetInstance(UQelmarkAppSubsystem* Subsystem)
{
    GAppInstance = Subsystem;
}

UQelmarkAppSubsystem* UQelmarkAppSubsystem::GetInstance()
{
    return GAppInstance;
}

void UQelmarkAppSubsystem::Deinitialize()
{
    DropHandler.reset();
    if (GAppInstance == this)
    {
        GAppInstance = nullptr;
    }
    UGameInstanceSubsystem::Deinitialize();
}

void UQelmarkAppSubsystem::InitializeApp(UWorld* World)
{
    TargetWorld = World;
    RegisterAppHotkeys();
    if (!DropHandler)
    {
        DropHandler = std::make_unique<FQKMeshFileDropHandler>();
    }
}

UWorld* UQelmarkAppSubsystem::GetTargetWorld() const
{
    return TargetWorld.Get();
}

void UQelmarkAppSubsystem::Tick(float DeltaTime)
{
    (void)DeltaTime;
}
