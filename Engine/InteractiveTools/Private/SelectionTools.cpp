/*
 * Reflects the single and multi selection tools, and checks that the targets of a multi selection
 * are still usable.
 */
#include "MultiSelectionTool.h"
#include "SingleSelectionTool.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(USingleSelectionTool, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Target)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMultiSelectionTool, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Targets)
END_OBJECT_CLASS()

bool UMultiSelectionTool::AreAllTargetsValid() const
{
    // An empty list yields true; a null target yields false.
    return std::all_of(Targets.begin(), Targets.end(),
                       [](const TObjectPtr<UToolTarget>& Target) { return Target && Target->IsValid(); });
}
