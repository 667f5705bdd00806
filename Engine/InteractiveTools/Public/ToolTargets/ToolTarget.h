#pragma once

// Tool targets: what a tool edits, seen through interfaces (a primitive component, a mesh source,
// a material provider, ...). A tool states the interfaces it needs as requirements; factories say
// whether they can wrap an object in a target that has them, and build it.

#include "UObject/ObjectGlobals.h"

#include <initializer_list>
#include <vector>

class UToolTarget : public UObject
{
    OBJECT_BODY(UToolTarget, UObject)

    /** Whether the target still refers to something that can be edited. */
    virtual bool IsValid() const { return false; }
};

/** The interface classes (UInterface subclasses) a target must implement. */
struct FToolTargetTypeRequirements
{
    std::vector<const UClass*> Interfaces;

    FToolTargetTypeRequirements() = default;
    explicit FToolTargetTypeRequirements(const UClass* Interface) { Add(Interface); }
    FToolTargetTypeRequirements(std::initializer_list<const UClass*> InInterfaces) : Interfaces(InInterfaces) {}

    FToolTargetTypeRequirements& Add(const UClass* Interface)
    {
        Interfaces.push_back(Interface);
        return *this;
    }
    /** True when the class implements every required interface (null classes never do). */
    bool AreSatisfiedBy(const UClass* Class) const;
    bool AreSatisfiedBy(const UToolTarget* ToolTarget) const;
};

class UToolTargetFactory : public UObject
{
    OBJECT_BODY(UToolTargetFactory, UObject)

    virtual bool CanBuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& TargetTypeInfo) const = 0;
    /** A new target over SourceObject, or null. */
    virtual UToolTarget* BuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements& TargetTypeInfo) = 0;
};
