#pragma once

// URuntimeToolsFrameworkSubsystem: hosts the interactive tools framework at run time. It builds the
// tools context with its tool manager, queries and transactions interfaces, the undo history, the
// click-selection and gizmo interactions and the tool-target factory; every frame it turns the
// mouse into an input-device state, routes it to the active tool, gizmos and interactions, ticks and
// draws them and runs the scene's deferred actions; and it starts, accepts, cancels and queries tools.
// One instance per application (SetInstance / GetInstance).

#include "InputState.h"
#include "InteractiveTool.h"
#include "MeshScene/SceneHistoryManager.h"
#include "RuntimeToolsFramework/ToolsContextRenderComponent.h"
#include "RuntimeToolsFramework/ZVInputHandler.h"
#include "GameFramework/Actor.h"
#include "Delegates/Delegate.h"
#include "SceneView.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "ToolContextInterfaces.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AActor;
class AToolsContextActor;
class FZVSceneTransactionsAPI;
class FZVToolsContextQueriesAPI;
class USceneHistoryManager;
class USceneObjectSelectionInteraction;
class USceneObjectTransformInteraction;
class UDynamicMeshSO;
class UWorld;
class UZVToolManager;
class UZVToolsContext;
class UZVInputHandler;

/** The camera of the last routed frame (the one the renderer draws, with its field of view), used to
    turn viewport pixels into world rays outside the tick. */
struct FZVViewCamera
{
    FVector Location = FVector(0, 0, 0);
    FRotator Rotation = FRotator(0, 0, 0);
    double HorizontalFOVDegrees = 90.0;
    FIntPoint ViewportSize = FIntPoint(0, 0);

    bool IsValid() const { return ViewportSize.X > 0 && ViewportSize.Y > 0; }
    /** The world ray through a viewport pixel (origin top left). */
    FRay PixelToWorldRay(const FVector2D& Pixel) const;
};

class URuntimeToolsFrameworkSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(URuntimeToolsFrameworkSubsystem, UGameInstanceSubsystem)

    static void SetInstance(URuntimeToolsFrameworkSubsystem* Subsystem);
    static URuntimeToolsFrameworkSubsystem* GetInstance();
    /** The instance's world, or null before start-up. */
    static UWorld* GetCurrentTargetWorld();

    void Deinitialize() override;

    /** Builds the tools context and everything it needs for World; the scene subsystem should already
        know the world (its selection events are followed from here on). */
    virtual void InitializeToolsContext(UWorld* World);
    /** Cancels the active tool and releases everything InitializeToolsContext made. */
    virtual void ShutdownToolsContext();
    /** One frame: route the mouse, tick and draw tools and gizmos, run the scene's deferred actions.
        Does nothing before the context actor began play or without a viewport. */
    virtual void Tick(float DeltaTime);

    // ---- Tool operations ---------------------------------------------------------------------------
    /** Selects and activates the tool registered as Name; null (and a warning) when that fails. */
    UInteractiveTool* BeginToolByName(const FString& Name);
    bool CanActivateToolByName(const FString& Name) const { (void)Name; return true; }
    bool HaveActiveTool() const;
    UInteractiveTool* GetActiveTool() const;
    bool IsActiveToolAcceptCancelType() const;
    bool CanAcceptActiveTool() const;
    /** Ends the active tool with Accept when it can be accepted; true exactly when it did. */
    bool AcceptActiveTool();
    /** A nested cancel when the tool offers one (unless bForceShutdown) and it succeeded: true, the
        tool keeps running. Otherwise ends the tool (Cancel, or Completed) and returns false. */
    bool CancelOrCompleteActiveTool(bool bForceShutdown);
    bool IsCapturingMouse() const;
    /** Runs Command now, or, while a stroke holds the mouse, right after that stroke is recorded (in
        the order asked). Commands that change the scene or step the history go through here, so a
        stroke's record never misses or swallows their edits. */
    void RunWhenInputReleased(std::function<void()> Command);
    bool IsWorldCoordinateSystem() const { return CurrentCoordinateSystem == EToolContextCoordinateSystem::World; }
    /** Switches World/Local in the scene settings and reads it back. */
    void CycleCurrentCoordinateSystem();
    /** The active tool's world focus box / point, when it offers one. */
    bool GetActiveToolWorldFocusBox(FBox& BoxOut) const;
    bool GetActiveToolWorldFocusPoint(const FRay& WorldRay, FVector& PointOut) const;
    USceneHistoryManager* GetSceneHistory() const { return SceneHistory; }
    /** Reads the OBJ file (relative paths that do not exist as given are taken from the project's
        "Content/" folder) into a new, undoable mesh scene object. Null, with a warning and no change to
        the scene, when the file cannot be read. */
    UDynamicMeshSO* ImportMeshSceneObject(const FString& Path, bool bFlipOrientation);
    /** Asks the renderer for a high-resolution screenshot of the next frame (console "HighResShot");
        a warning when the renderer offers none. */
    void CaptureScreenshot();

    /** Re-reads the gizmo switch and the coordinate system from the scene settings. */
    void ApplySceneSettings();

    /** The held state of the buttons the tools see, between routings (no transitions in it). */
    FInputDeviceState& GetStoredMouseState() { return CurrentMouseState; }
    /** Called by the context actor (and tests): a press or release of the left or right button for the
        next routing, at Position (viewport pixels) or, without one, wherever the cursor is then. The
        next routing hands every queued transition to the router as its own event, in order, so a
        click whose press and release came within one frame still reaches the tools whole. */
    void QueueMouseButtonTransition(bool bLeft, bool bPressed, std::optional<FVector2D> Position = std::nullopt);
    bool HasPendingMouseStateChange() const { return !PendingButtonTransitions.empty(); }
    /** True while a press of the button waits in the queue with no release after it. */
    bool HasQueuedPress(bool bLeft) const;
    FVector2D GetLastMousePosition() const { return PrevMousePosition; }
    const FZVViewCamera& GetCurrentViewCamera() const { return CurrentViewCamera; }
    /** The matrices and rectangle of the last routed frame's view, as tools copy them. */
    const FZVSceneViewInfo& GetCurrentViewInfo() const { return CurrentViewInfo; }
    const FSceneView& GetCurrentSceneView() const { return CurrentSceneView; }
    /** The camera of the last routed frame as tools and gizmos see it (the drawn field of view). */
    const FViewCameraState& GetCurrentViewCameraState() const { return CurrentViewCameraState; }
    FZVToolsContextQueriesAPI* GetQueriesAPI() const { return QueriesAPI.get(); }
    FZVSceneTransactionsAPI* GetTransactionsAPI() const { return TransactionsAPI.get(); }
    UZVToolManager* GetToolManager() const;

    TMulticastDelegate<void(UZVToolManager*, UInteractiveTool*)> OnToolStarted;
    TMulticastDelegate<void(UZVToolManager*, UInteractiveTool*)> OnToolEnded;

    EToolContextCoordinateSystem CurrentCoordinateSystem = EToolContextCoordinateSystem::World;
    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UZVToolsContext> ToolsContext;
    /** Set by the context actor when it begins play. */
    TObjectPtr<AToolsContextActor> ContextActor;
    TObjectPtr<USceneObjectSelectionInteraction> SelectionInteraction;
    TObjectPtr<USceneObjectTransformInteraction> TransformInteraction;
    TObjectPtr<USceneHistoryManager> SceneHistory;
    TObjectPtr<UZVInputHandler> InputHandler;
    /** A plain actor carrying the render component of tool and gizmo lines. */
    TObjectPtr<AActor> PDIRenderActor;
    TObjectPtr<UToolsContextRenderComponent> PDIRenderComponent;
    std::vector<TObjectPtr<UObject>> PropertySetKeepAlives;

protected:
    void HandleToolStarted(UInteractiveToolManager* Manager, UInteractiveTool* Tool);
    void HandleToolEnded(UInteractiveToolManager* Manager, UInteractiveTool* Tool);
    void HandleHistoryModified();
    void UpdatePropertySetKeepAlives(UInteractiveTool* Tool);
    void InternalConsistencyChecks() const;
    /** True while a routed tool or gizmo may not be interrupted by selection changes. */
    bool CanChangeSelection() const { return !HaveActiveTool(); }

    std::shared_ptr<FZVToolsContextQueriesAPI> QueriesAPI;
    std::shared_ptr<FZVSceneTransactionsAPI> TransactionsAPI;
    bool bIsShuttingDown = false;
    bool bPushedPlatformAPI = false;
    FVector2D PrevMousePosition = FVector2D(0, 0);
    FInputDeviceState CurrentMouseState;
    struct FButtonTransition
    {
        bool bLeft = true;
        bool bPressed = true;
        std::optional<FVector2D> Position;
    };
    std::vector<FButtonTransition> PendingButtonTransitions;
    FViewCameraState CurrentViewCameraState;
    FZVViewCamera CurrentViewCamera;
    FSceneView CurrentSceneView;
    FZVSceneViewInfo CurrentViewInfo;
    FDelegateHandle GizmoSettingsHandle;

private:
    /** Keeps the view, camera state and gizmo view of this frame. */
    void UpdateViewState(const FZVViewCamera& View);
    void RouteMouseState(FInputDeviceState& State, const FZVViewCamera& View);
    bool BuildSceneView(FZVViewCamera& ViewOut) const;
};
