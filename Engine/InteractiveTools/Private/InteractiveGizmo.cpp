/*
 * Base class for gizmos and their builders: an instance other than the class default object owns a
 * behaviour set, and finds its manager through its outer.
 */
#include "InteractiveGizmo.h"

#include "InteractiveGizmoManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInteractiveGizmo, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(InputBehaviors)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UInteractiveGizmoBuilder, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

UInteractiveGizmo::UInteractiveGizmo()
{
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        InputBehaviors = NewObject<UInputBehaviorSet>(this, FName("InputBehaviors"));
    }
}

void UInteractiveGizmo::AddInputBehavior(UInputBehavior* Behavior)
{
    // The class default object has no set, so the call does nothing there.
    if (InputBehaviors)
    {
        InputBehaviors->Add(Behavior, this);
    }
}

UInteractiveGizmoManager* UInteractiveGizmo::GetGizmoManager() const
{
    return Cast<UInteractiveGizmoManager>(GetOuter());
}
