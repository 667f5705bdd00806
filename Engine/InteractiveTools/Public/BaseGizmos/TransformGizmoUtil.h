#pragma once

// Transform-gizmo support of a tools context: registering it puts a context object in the
// context's store and the gizmo builder in its gizmo manager; tools and interactions then create
// combined transform gizmos with the handles they want.

#include "BaseGizmos/CombinedTransformGizmo.h"

class UInteractiveToolManager;
class UInteractiveToolsContext;

class UCombinedTransformGizmoContextObject : public UObject
{
    OBJECT_BODY(UCombinedTransformGizmoContextObject, UObject)

    /** Registers the gizmo type with the manager; false when it was registered already. */
    bool RegisterGizmosWithManager(UInteractiveGizmoManager* GizmoManager);
    void DeregisterGizmosWithManager(UInteractiveGizmoManager* GizmoManager);

    static const FString& CustomGizmoBuilderIdentifier();

    TObjectPtr<UCombinedTransformGizmoBuilder> CustomGizmoBuilder;
};

namespace UE::TransformGizmoUtil
{
/** Adds the support to the context (and a gizmo view context to its store when it has none); false when it
    is there already or the context is not initialised. */
bool RegisterTransformGizmoContextObject(UInteractiveToolsContext* ToolsContext);
/** Removes it again; false when it was not there. */
bool DeregisterTransformGizmoContextObject(UInteractiveToolsContext* ToolsContext);
/** A gizmo with the given handles, or null when the support is not registered with the manager's context. */
UCombinedTransformGizmo* CreateCustomTransformGizmo(UInteractiveGizmoManager* GizmoManager,
                                                    ETransformGizmoSubElements Elements, void* Owner = nullptr,
                                                    const FString& InstanceIdentifier = FString());
/** The same through a tool manager's paired gizmo manager. */
UCombinedTransformGizmo* CreateCustomTransformGizmo(UInteractiveToolManager* ToolManager,
                                                    ETransformGizmoSubElements Elements, void* Owner = nullptr,
                                                    const FString& InstanceIdentifier = FString());
} // namespace UE::TransformGizmoUtil
