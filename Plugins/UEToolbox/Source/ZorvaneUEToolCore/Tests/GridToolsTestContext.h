/*
 * Lets tool and gizmo code run against a real UInteractiveToolsContext without an editor, over
 * stub interfaces whose answers are fixed or read from public fields that a test sets. The queries
 * and render objects each hold a camera of their own, so a test that moves the view must set both
 * for them to agree. Drawing goes through the render object into its recorder, where the test
 * reads it back.
 */
#pragma once

// Test doubles for the grid gizmos and the click-or-drag behaviour: a tools context over queries and
// transactions interfaces that only remember, a render interface that records the lines drawn, and
// mouse states at pixels with a world ray.

#include "InputState.h"
#include "InteractiveToolsContext.h"
#include "SceneView.h"
#include "ToolContextInterfaces.h"

#include <vector>

class FGridTestQueriesAPI : public IToolsContextQueriesAPI
{
public:
    UWorld* GetCurrentEditingWorld() const override { return nullptr; }
    void GetCurrentSelectionState(FToolBuilderState& StateOut) const override { (void)StateOut; }
    void GetCurrentViewState(FViewCameraState& StateOut) const override { StateOut = Camera; }
    EToolContextCoordinateSystem GetCurrentCoordinateSystem() const override { return EToolContextCoordinateSystem::World; }
    EToolContextTransformGizmoMode GetCurrentTransformGizmoMode() const override { return EToolContextTransformGizmoMode::Combined; }
    FToolContextSnappingConfiguration GetCurrentSnappingSettings() const override { return {}; }
    UMaterialInterface* GetStandardMaterial(EStandardToolContextMaterials) const override { return nullptr; }
    FViewport* GetHoveredViewport() const override { return nullptr; }
    FViewport* GetFocusedViewport() const override { return nullptr; }

    FViewCameraState Camera;
};

class FGridTestTransactionsAPI : public IToolsContextTransactionsAPI
{
public:
    void DisplayMessage(const FText&, EToolMessageLevel) override {}
    void PostInvalidation() override {}
    void BeginUndoTransaction(const FText&) override {}
    void EndUndoTransaction() override {}
    // The command arrives by value and is destroyed on return, so nothing can be undone through
    // this interface.
    void AppendChange(UObject*, std::unique_ptr<FToolCommandChange>, const FText&) override {}
    bool RequestSelectionChange(const FSelectedObjectsChangeList&) override { return true; }
};

/** Remembers every line and point drawn in a frame. */
class FRecordingDrawInterface : public FPrimitiveDrawInterface
{
public:
    struct FLine
    {
        FVector Start;
        FVector End;
        FLinearColor Color;
        float Thickness = 0.0f;
        uint8 DepthPriority = 0;
    };
    void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, uint8 DepthPriority, float Thickness,
                  float, bool) override
    {
        // The braces follow FLine's field order, where thickness comes before depth priority, the
        // reverse of the parameters.
        Lines.push_back({Start, End, Color, Thickness, DepthPriority});
    }
    void DrawPoint(const FVector& Position, const FLinearColor&, float, uint8) override { Points.push_back(Position); }

    // Nothing here empties the lists, so a test that looks at one frame of several must clear them
    // in between.
    std::vector<FLine> Lines;
    std::vector<FVector> Points;
};

class FGridTestRenderAPI : public IToolsContextRenderAPI
{
public:
    FPrimitiveDrawInterface* GetPrimitiveDrawInterface() override { return &PDI; }
    // Null until the test sets bHasView, so filling in View alone has no effect.
    const FSceneView* GetSceneView() override { return bHasView ? &View : nullptr; }
    FViewCameraState GetCameraState() override { return Camera; }
    EViewInteractionState GetViewInteractionState() override { return EViewInteractionState::Focused; }

    FRecordingDrawInterface PDI;
    FViewCameraState Camera;
    FSceneView View;
    bool bHasView = false;
};

struct FGridTestToolsContext
{
    FGridTestToolsContext()
    {
        Context = NewObject<UInteractiveToolsContext>();
        Context->Initialize(&Queries, &Transactions);
    }
    ~FGridTestToolsContext()
    {
        // The destructor body runs before the members are destroyed, so the interfaces still exist
        // during the shutdown.
        Context->Shutdown();
        Context->MarkAsGarbage();
    }
    // The context is given the addresses of these two members, so a copy of this struct would
    // share a context tied to the first one's interfaces.
    FGridTestQueriesAPI Queries;
    FGridTestTransactionsAPI Transactions;
    TObjectPtr<UInteractiveToolsContext> Context;
};

enum class EGridMouse
{
    Move,
    Press,
    Drag,
    Release,
};

/** A mouse state at a pixel with a world ray; Button 0 left, 1 middle, 2 right. */
inline FInputDeviceState MakeGridMouseState(EGridMouse Action, const FVector2D& Pixel, const FRay& Ray = FRay(),
                                            int Button = 0)
{
    FInputDeviceState State;
    State.InputDevice = EInputDevices::Mouse;
    State.Mouse.Position2D = Pixel;
    State.Mouse.WorldRay = Ray;
    FDeviceButtonState& Target = Button == 0 ? State.Mouse.Left : (Button == 1 ? State.Mouse.Middle : State.Mouse.Right);
    // The flags are pressed, down and released: a press gives 1,1,0, a drag 0,1,0, a release 0,0,1
    // and a move 0,0,0.
    Target.SetStates(Action == EGridMouse::Press, Action == EGridMouse::Press || Action == EGridMouse::Drag,
                     Action == EGridMouse::Release);
    return State;
}
