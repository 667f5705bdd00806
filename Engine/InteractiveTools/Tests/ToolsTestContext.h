/*
 * Gives a test a working tools context with no application behind it. FTestToolsContext owns the
 * queries and transactions objects, passes their addresses to a new context, and shuts that
 * context down while both still exist. Code under test reads the camera and coordinate system the
 * test has set, and what it sends stays in the transactions object to be checked. Rendering is
 * separate: a test passes an FTestRenderAPI to whatever draws, and feeds input with states from
 * MakeMouseState.
 */
#pragma once

// Test doubles of the application side of the tools framework: a queries interface with a settable
// camera and coordinate system, a transactions interface that records what tools send it, a draw
// interface that counts primitives, and helpers that make mouse input states.

#include "InputState.h"
#include "InteractiveToolsContext.h"
#include "ToolContextInterfaces.h"

#include <memory>
#include <string>
#include <vector>

// Apart from the two settable fields the answers are fixed. World, material and viewports are
// null, so code that needs a real one cannot be exercised through this class.
class FTestQueriesAPI : public IToolsContextQueriesAPI
{
public:
    UWorld* GetCurrentEditingWorld() const override { return nullptr; }
    // Leaves StateOut as the caller passed it, so no selection is ever added here.
    void GetCurrentSelectionState(FToolBuilderState& StateOut) const override { (void)StateOut; }
    void GetCurrentViewState(FViewCameraState& StateOut) const override { StateOut = Camera; }
    EToolContextCoordinateSystem GetCurrentCoordinateSystem() const override { return CoordinateSystem; }
    EToolContextTransformGizmoMode GetCurrentTransformGizmoMode() const override
    {
        return EToolContextTransformGizmoMode::Combined;
    }
    FToolContextSnappingConfiguration GetCurrentSnappingSettings() const override { return {}; }
    UMaterialInterface* GetStandardMaterial(EStandardToolContextMaterials) const override { return nullptr; }
    FViewport* GetHoveredViewport() const override { return nullptr; }
    FViewport* GetFocusedViewport() const override { return nullptr; }

    FViewCameraState Camera;
    EToolContextCoordinateSystem CoordinateSystem = EToolContextCoordinateSystem::World;
};

class FTestTransactionsAPI : public IToolsContextTransactionsAPI
{
public:
    // Owns the change but holds the target as a plain pointer, which does not keep that object
    // alive.
    struct FRecord
    {
        UObject* Target = nullptr;
        std::unique_ptr<FToolCommandChange> Change;
        FString Description;
    };

    void DisplayMessage(const FText& Message, EToolMessageLevel Level) override
    {
        Messages.push_back(Message.ToString());
        LastLevel = Level;
    }
    void PostInvalidation() override {}
    void BeginUndoTransaction(const FText& Description) override
    {
        // Depth follows the open transactions and returns to 0 when begins and ends match;
        // BeginCount just grows. LastTransaction keeps its text after the end, so it can be
        // checked afterwards.
        ++Depth;
        ++BeginCount;
        LastTransaction = Description.ToString();
    }
    void EndUndoTransaction() override { --Depth; }
    void AppendChange(UObject* Target, std::unique_ptr<FToolCommandChange> Change, const FText& Description) override
    {
        Records.push_back({Target, std::move(Change), Description.ToString()});
    }
    // Agrees to the request without recording it or changing any selection.
    bool RequestSelectionChange(const FSelectedObjectsChangeList&) override { return true; }

    std::vector<std::string> Messages;
    EToolMessageLevel LastLevel = EToolMessageLevel::Internal;
    std::vector<FRecord> Records;
    FString LastTransaction;
    int Depth = 0;
    int BeginCount = 0;
};

class FCountingDrawInterface : public FPrimitiveDrawInterface
{
public:
    void DrawLine(const FVector&, const FVector&, const FLinearColor&, uint8, float, float, bool) override { ++Lines; }
    void DrawPoint(const FVector&, const FLinearColor&, float, uint8) override { ++Points; }

    int Lines = 0;
    int Points = 0;
};

// GetPrimitiveDrawInterface is virtual, so a derived class can supply another draw interface, as a
// test that needs coordinates instead of counts does.
class FTestRenderAPI : public IToolsContextRenderAPI
{
public:
    FPrimitiveDrawInterface* GetPrimitiveDrawInterface() override { return &PDI; }
    const FSceneView* GetSceneView() override { return nullptr; }
    FViewCameraState GetCameraState() override { return Camera; }
    EViewInteractionState GetViewInteractionState() override { return EViewInteractionState::Focused; }

    FCountingDrawInterface PDI;
    FViewCameraState Camera;
};

/** A tools context over the test interfaces, shut down at the end of the test. */
struct FTestToolsContext
{
    FTestToolsContext()
    {
        Context = NewObject<UInteractiveToolsContext>();
        Context->Initialize(&Queries, &Transactions);
    }
    // A destructor's body runs before the members are destroyed, so tools ended by this Shutdown
    // can still send messages and changes to Transactions.
    ~FTestToolsContext()
    {
        Context->Shutdown();
        Context->MarkAsGarbage();
    }
    FTestQueriesAPI Queries;
    FTestTransactionsAPI Transactions;
    TObjectPtr<UInteractiveToolsContext> Context;
};

enum class EMouseAction
{
    Move,
    Press,
    Drag,
    Release,
};

/** A mouse state at a pixel, with the left (or another) button in the state the action implies. */
inline FInputDeviceState MakeMouseState(EMouseAction Action, const FVector2D& Position, const FRay& Ray = FRay(),
                                        int Button = 0)
{
    FInputDeviceState State;
    State.InputDevice = EInputDevices::Mouse;
    State.Mouse.Position2D = Position;
    State.Mouse.WorldRay = Ray;
    // Button 0 is left, 1 is middle, and any other number means right.
    FDeviceButtonState& Target = Button == 0 ? State.Mouse.Left : (Button == 1 ? State.Mouse.Middle : State.Mouse.Right);
    // The flags are pressed, down and released. Press gives true, true, false; Drag false, true,
    // false; Release false, false, true; Move leaves the three false.
    Target.SetStates(Action == EMouseAction::Press, Action == EMouseAction::Press || Action == EMouseAction::Drag,
                     Action == EMouseAction::Release);
    return State;
}
