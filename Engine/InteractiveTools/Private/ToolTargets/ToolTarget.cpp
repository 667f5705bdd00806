/*
 * Decides whether a class or a target instance offers the interfaces a tool asks for; the instance
 * check defers to the class check.
 */
#include "ToolTargets/ToolTarget.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UToolTarget, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UToolTargetFactory, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

bool FToolTargetTypeRequirements::AreSatisfiedBy(const UClass* Class) const
{
    if (!Class)
    {
        return false;
    }
    // An empty requirement list accepts any non-null class, while a null entry in the list makes
    // the check fail.
    return std::all_of(Interfaces.begin(), Interfaces.end(), [Class](const UClass* Interface) {
        return Interface && Class->ImplementsInterface(Interface);
    });
}

bool FToolTargetTypeRequirements::AreSatisfiedBy(const UToolTarget* ToolTarget) const
{
    return ToolTarget && AreSatisfiedBy(ToolTarget->GetClass());
}
