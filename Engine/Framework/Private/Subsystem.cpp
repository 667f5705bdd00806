/*
 * Creates, finds and ends the subsystems belonging to one outer object. Initialize visits the
 * concrete classes derived from BaseClass and passes each to InitializeDependency, which creates a
 * class at most once. A subsystem may call that method from its own Initialize to bring up another
 * one first. Subsystems lists them in creation order and Initialized in order of completion;
 * Deinitialize walks the latter backwards.
 */
#include "Subsystems/EngineSubsystem.h"
#include "Subsystems/GameInstanceSubsystem.h"

#include "Engine/GameInstance.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(USubsystem, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UEngineSubsystem, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UGameInstanceSubsystem, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

void FSubsystemCollectionBase::Initialize(UObject* InOuter, UClass* InBaseClass)
{
    Outer = InOuter;
    BaseClass = InBaseClass;
    std::vector<UClass*> Classes;
    GetDerivedClasses(BaseClass, Classes);
    for (UClass* Class : Classes)
    {
        if (!Class->HasAnyClassFlags(CLASS_Abstract))
        {
            InitializeDependency(Class);
        }
    }
}

USubsystem* FSubsystemCollectionBase::InitializeDependency(UClass* SubsystemClass)
{
    if (!Outer || !SubsystemClass || !SubsystemClass->IsChildOf(BaseClass) ||
        SubsystemClass->HasAnyClassFlags(CLASS_Abstract))
    {
        return nullptr;
    }
    for (const TObjectPtr<USubsystem>& Existing : Subsystems)
    {
        // Matches the exact class, unlike GetSubsystem: an instance of a derived class does not
        // stand in for its parent.
        if (Existing->GetClass() == SubsystemClass)
        {
            return Existing;
        }
    }
    // A refusal is remembered, so a class asked for again as a dependency is not queried twice.
    if (std::find(Refused.begin(), Refused.end(), SubsystemClass) != Refused.end())
    {
        return nullptr;
    }
    // No instance exists yet, so the class's default object answers whether one should be created.
    const USubsystem* Defaults = Cast<USubsystem>(SubsystemClass->GetDefaultObject());
    if (!Defaults || !Defaults->ShouldCreateSubsystem(Outer))
    {
        Refused.push_back(SubsystemClass);
        return nullptr;
    }
    USubsystem* Subsystem = NewObject<USubsystem>(Outer, SubsystemClass);
    if (!Subsystem)
    {
        return nullptr;
    }
    // Listed before Initialize runs, so that a dependency cycle finds it instead of recursing.
    Subsystems.emplace_back(Subsystem);
    Subsystem->Initialize(*this);
    // Added only after Initialize returns. If A requests B while initializing, B completes first
    // and the list reads B, A; walked backwards, A ends before B.
    Initialized.push_back(Subsystem);
    return Subsystem;
}

USubsystem* FSubsystemCollectionBase::GetSubsystem(UClass* SubsystemClass) const
{
    for (const TObjectPtr<USubsystem>& Subsystem : Subsystems)
    {
        // Derived classes match too, and the earliest created one wins.
        if (Subsystem->IsA(SubsystemClass))
        {
            return Subsystem;
        }
    }
    return nullptr;
}

void FSubsystemCollectionBase::Deinitialize()
{
    // Dependents end before what they depend on.
    for (auto It = Initialized.rbegin(); It != Initialized.rend(); ++It)
    {
        (*It)->Deinitialize();
    }
    Initialized.clear();
    // Marked only after all have deinitialized, so that a subsystem can still reach the others
    // while it ends.
    for (const TObjectPtr<USubsystem>& Subsystem : Subsystems)
    {
        Subsystem->MarkAsGarbage();
    }
    Subsystems.clear();
    Refused.clear();
    // With no outer, InitializeDependency returns null until Initialize is called again.
    Outer = nullptr;
}

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
    // The collection creates subsystems with its outer as theirs; an outer of another type gives
    // null.
    return Cast<UGameInstance>(GetOuter());
}

UWorld* UGameInstanceSubsystem::GetWorld() const
{
    UGameInstance* GameInstance = GetGameInstance();
    return GameInstance ? GameInstance->GetWorld() : nullptr;
}
