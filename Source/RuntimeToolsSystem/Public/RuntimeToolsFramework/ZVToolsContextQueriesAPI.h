#pragma once

// FZVToolsContextQueriesAPI: answers the tools framework's questions about the world, the scene
// selection, the camera of the context actor, the coordinate system and snapping.

#include "ToolContextInterfaces.h"

class AToolsContextActor;
class UInteractiveToolsContext;

class FZVToolsContextQueriesAPI : public IToolsContextQueriesAPI
{
public:
    /** Neither is owned; both must outlive this interface. */
    FZVToolsContextQueriesAPI(UInteractiveToolsContext* InContext, UWorld* InWorld) : ToolsContext(InContext), TargetWorld(InWorld) {}
    ~FZVToolsContextQueriesAPI() override = default;

    UWorld* GetCurrentEditingWorld() const override { return TargetWorld; }
    /** Managers and world, then the scene's selected objects in order (actors and root components);
        with no selection and exactly one scene object, that object. */
    void GetCurrentSelectionState(FToolBuilderState& StateOut) const override;
    /** The context actor's eyes view point, 90 degrees, aspect 1; untouched without an actor. */
    void GetCurrentViewState(FViewCameraState& StateOut) const override;
    EToolContextCoordinateSystem GetCurrentCoordinateSystem() const override;
    EToolContextTransformGizmoMode GetCurrentTransformGizmoMode() const override
    {
        return EToolContextTransformGizmoMode::Combined;
    }
    /** Every snapping off. */
    FToolContextSnappingConfiguration GetCurrentSnappingSettings() const override { return {}; }
    UMaterialInterface* GetStandardMaterial(EStandardToolContextMaterials MaterialType) const override;
    FViewport* GetHoveredViewport() const override { return Viewport; }
    FViewport* GetFocusedViewport() const override { return Viewport; }

    virtual void SetContextActor(AToolsContextActor* Actor) { ContextActor = Actor; }
    void SetViewport(FViewport* InViewport) { Viewport = InViewport; }

private:
    UInteractiveToolsContext* ToolsContext = nullptr;
    UWorld* TargetWorld = nullptr;
    AToolsContextActor* ContextActor = nullptr;
    FViewport* Viewport = nullptr;
};
