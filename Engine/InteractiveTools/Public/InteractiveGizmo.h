#pragma once

// UInteractiveGizmo: an on-screen handle that lives beside tools (or without one) and takes input
// through its own behaviours. Gizmos are made by the gizmo manager from a registered builder; the
// manager calls Setup, then every frame Tick and Render, and Shutdown when the gizmo is destroyed.

#include "InputBehaviorSet.h"
#include "ToolContextInterfaces.h"
#include "UObject/ObjectGlobals.h"

class FCanvas;
class UInteractiveGizmoManager;

class UInteractiveGizmo : public UObject, public IInputBehaviorSource
{
    OBJECT_BODY(UInteractiveGizmo, UObject)

    UInteractiveGizmo();

    virtual void Setup() {}
    virtual void Shutdown() {}
    virtual void Render(IToolsContextRenderAPI* RenderAPI) { (void)RenderAPI; }
    virtual void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
    {
        (void)Canvas;
        (void)RenderAPI;
    }
    virtual void Tick(float DeltaTime) { (void)DeltaTime; }

    /** Adds a behaviour that the gizmo serves (held by the gizmo's behaviour set). */
    virtual void AddInputBehavior(UInputBehavior* Behavior);
    const UInputBehaviorSet* GetInputBehaviors() const override { return InputBehaviors; }

    /** The manager the gizmo was built in (its outer). */
    UInteractiveGizmoManager* GetGizmoManager() const;

protected:
    TObjectPtr<UInputBehaviorSet> InputBehaviors;
};

class UInteractiveGizmoBuilder : public UObject
{
    OBJECT_BODY(UInteractiveGizmoBuilder, UObject)

    /** A new gizmo (outer: the state's gizmo manager), or null. */
    virtual UInteractiveGizmo* BuildGizmo(const FToolBuilderState& SceneState) const = 0;
};
