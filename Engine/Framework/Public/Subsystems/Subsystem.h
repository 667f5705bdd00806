#pragma once

// Subsystems: objects made automatically with their owner (the engine or a game instance), one per
// concrete subclass of the collection's base class whose default object agrees
// (ShouldCreateSubsystem). They are initialised in class registration order, a subsystem may
// initialise the ones it depends on first, and they are deinitialised in reverse order.

#include "UObject/ObjectGlobals.h"

class FSubsystemCollectionBase;

class USubsystem : public UObject
{
    OBJECT_BODY(USubsystem, UObject)

    /** Asked of the class default object before the subsystem is made for Outer. */
    virtual bool ShouldCreateSubsystem(UObject* Outer) const { (void)Outer; return true; }
    virtual void Initialize(FSubsystemCollectionBase& Collection) { (void)Collection; }
    virtual void Deinitialize() {}
};

class FSubsystemCollectionBase
{
public:
    /** Makes and initialises every subsystem derived from BaseClass for Outer. */
    void Initialize(UObject* Outer, UClass* BaseClass);
    /** Deinitialises in reverse order, then lets the subsystems go. */
    void Deinitialize();
    /** Makes and initialises the subsystem of that class now (from an Initialize), or returns it. */
    USubsystem* InitializeDependency(UClass* SubsystemClass);
    template <typename T>
    T* InitializeDependency()
    {
        return Cast<T>(InitializeDependency(T::StaticClass()));
    }
    /** The subsystem of that class or of a class derived from it. */
    USubsystem* GetSubsystem(UClass* SubsystemClass) const;
    const std::vector<TObjectPtr<USubsystem>>& GetSubsystems() const { return Subsystems; }

private:
    UObject* Outer = nullptr;
    UClass* BaseClass = nullptr;
    std::vector<TObjectPtr<USubsystem>> Subsystems;
    // In the order their Initialize finished: a dependency comes before the subsystems that need it.
    std::vector<USubsystem*> Initialized;
    std::vector<UClass*> Refused;
};
