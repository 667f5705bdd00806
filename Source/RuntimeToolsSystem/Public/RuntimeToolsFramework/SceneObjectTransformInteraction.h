#pragma once

// USceneObjectTransformInteraction: the transform gizmo over the selected scene objects. The gizmo is
// rebuilt from scratch whenever the selection, the active tool or a gizmo setting changes, and exists
// only while something is selected, no tool is active and the gizmo is enabled.

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "BaseGizmos/TransformProxy.h"
#include "Delegates/Delegate.h"

#include <functional>
#include <vector>

class UZVSceneObject;
class UZVSceneSubsystem;
class UInteractiveToolsContext;

class USceneObjectTransformInteraction : public UObject
{
    OBJECT_BODY(USceneObjectTransformInteraction, UObject)

    /** Stores the predicate and follows the scene's selection changes. ToolsContext is not owned. */
    void Initialize(UInteractiveToolsContext* ToolsContext, std::function<bool()> CanChangeSelection);
    /** Stops following the selection and removes the gizmo. */
    void Shutdown();

    /** Rebuilds the gizmo for the scene's current selection (nothing without a scene). */
    void ForceUpdateGizmoState();
    /** Each stores its flag and rebuilds the gizmo only when the value changed. */
    void SetSelectedGizmoEnabled(bool bEnabled);
    void SetEnableScaling(bool bEnable);
    void SetEnableNonUniformScaling(bool bEnable);
    bool GetSelectedGizmoEnabled() const { return bSelectedGizmoEnabled; }

    /** Destroys this interaction's gizmo and, when allowed, makes one over the objects' actors. */
    void UpdateGizmoTargets(const std::vector<UZVSceneObject*>& Objects);

    /** The gizmo elements for the current flags and a selection of NumSelected objects. */
    ETransformGizmoSubElements GetGizmoElements(int32 NumSelected) const;

    FDelegateHandle SelectionChangedHandle;
    TObjectPtr<UTransformProxy> TransformProxy;
    TObjectPtr<UCombinedTransformGizmo> TransformGizmo;
    bool bSelectedGizmoEnabled = true;
    bool bEnableScaling = true;
    bool bEnableNonUniformScaling = true;
    std::function<bool()> CanChangeSelectionCallback = [] { return true; };

private:
    void HandleSelectionChanged(UZVSceneSubsystem* Scene);
    UInteractiveToolsContext* ToolsContext = nullptr;
};
