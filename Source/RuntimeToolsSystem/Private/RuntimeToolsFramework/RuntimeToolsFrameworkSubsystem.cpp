#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include "RuntimeToolsFramework/RuntimeDynamicMeshComponentToolTarget.h"
#include "RuntimeToolsFramework/RuntimeModelingObjectsCreationAPI.h"
#include "RuntimeToolsFramework/SceneObjectSelectionInteraction.h"
#include "RuntimeToolsFramework/SceneObjectTransformInteraction.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "RuntimeToolsFramework/ToolsContextInputMapping.h"
#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"
#include "FrameworkUI/ZVToolMessagesEventHook.h"
#include "ZVToolSubsystem.h"
#include "RuntimeToolsFramework/ZVInputHandler.h"
#include "RuntimeToolsFramework/ToolsContextRenderComponent.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "Rendering/RenderCommands.h"
#include "ZVPlatformSubsystem.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "RuntimeToolsFramework/ZVToolsContext.h"
#include "RuntimeToolsFramework/ZVToolsContextQueriesAPI.h"

#include "BaseGizmos/GizmoViewContext.h"
#include "BaseGizmos/TransformGizmoUtil.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "InteractiveToolPropertySet.h"
#include "InteractiveToolQueryInterfaces.h"
#include "Logging/Log.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

BEGIN_OBJECT_CLASS(URuntimeToolsFrameworkSubsystem, "RuntimeToolsSystem")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(ToolsContext)
    OBJECT_PROPERTY(ContextActor)
    OBJECT_PROPERTY(SelectionInteraction)
    OBJECT_PROPERTY(TransformInteraction)
    OBJECT_PROPERTY(SceneHistory)
    OBJECT_PROPERTY(InputHandler)
    OBJECT_PROPERTY(PDIRenderActor)
    OBJECT_PROPERTY(PDIRenderComponent)
END_OBJECT_CLASS()

namespace
{
URuntimeToolsFrameworkSubsystem* GInstance = nullptr;
}

FRay FZVViewCamera::PixelToWorldRay(const FVector2D& Pixel) const
{
    const FQuat Q = Rotation.Quaternion();
    const double W = std::max(1, ViewportSize.X);
    const double H = std::max(1, ViewportSize.Y);
    const double TanHalf = std::tan(HorizontalFOVDegrees * 0.5 * UE_DOUBLE_PI / 180.0);
    const double NdcX = 2.0 * (Pixel.X + 0.5) / W - 1.0;
    const double NdcY = 1.0 - 2.0 * (Pixel.Y + 0.5) / H;
    const FVector Direction =
        Q.GetAxisX() + Q.GetAxisY() * (NdcX * TanHalf) + Q.GetAxisZ() * (NdcY * TanHalf * H / W);
    return FRay(Location, Direction, false);
}

void URuntimeToolsFrameworkSubsystem::SetInstance(URuntimeToolsFrameworkSubsystem* Subsystem) { GInstance = Subsystem; }
URuntimeToolsFrameworkSubsystem* URuntimeToolsFrameworkSubsystem::GetInstance() { return GInstance; }
UWorld* URuntimeToolsFrameworkSubsystem::GetCurrentTargetWorld() { return GInstance ? GInstance->TargetWorld.Get() : nullptr; }

void URuntimeToolsFrameworkSubsystem::Deinitialize()
{
    ShutdownToolsContext();
    if (GInstance == this)
    {
        GInstance = nullptr;
    }
}

UZVToolManager* URuntimeToolsFrameworkSubsystem::GetToolManager() const
{
    return ToolsContext ? Cast<UZVToolManager>(ToolsContext->ToolManager.Get()) : nullptr;
}

void URuntimeToolsFrameworkSubsystem::InitializeToolsContext(UWorld* World)
{
    TargetWorld = World;
    ToolsContext = NewObject<UZVToolsContext>(World);
    ToolsContext->SetCreateToolManagerFunc(
        [this](UInteractiveToolsContext* Context) -> UInteractiveToolManager*
        {
            UZVToolManager* Manager = NewObject<UZVToolManager>(Context);
            Manager->InitializeToolManager(QueriesAPI.get(), TransactionsAPI.get(), Context->InputRouter);
            return Manager;
        });
    QueriesAPI = std::make_shared<FZVToolsContextQueriesAPI>(ToolsContext, World);
    if (ContextActor)
    {
        QueriesAPI->SetContextActor(ContextActor);
    }
    InputHandler = NewObject<UZVInputHandler>(this);
    InputHandler->Initialize();
    // The history comes before the transactions interface that feeds it.
    SceneHistory = NewObject<USceneHistoryManager>(this);
    TransactionsAPI = std::make_shared<FZVSceneTransactionsAPI>(SceneHistory);
    SetGlobalSceneTransactionsAPI(TransactionsAPI.get());
    ToolsContext->Initialize(QueriesAPI.get(), TransactionsAPI.get());
    // Tools edit scene objects through targets over their mesh components and add new objects
    // through the creation interface they find in the context store.
    ToolsContext->TargetManager->AddTargetFactory(
        NewObject<URuntimeDynamicMeshComponentToolTargetFactory>(ToolsContext->TargetManager.Get()));
    ToolsContext->ContextObjectStore->AddContextObject(NewObject<URuntimeModelingObjectsCreationAPI>(ToolsContext.Get()));

    ToolsContext->ToolManager->OnToolStarted.AddUObject(this, &URuntimeToolsFrameworkSubsystem::HandleToolStarted);
    ToolsContext->ToolManager->OnToolEnded.AddUObject(this, &URuntimeToolsFrameworkSubsystem::HandleToolEnded);
    SceneHistory->OnHistoryModified.AddUObject(this, &URuntimeToolsFrameworkSubsystem::HandleHistoryModified);
    SceneHistory->SetStepScheduler(
        [Router = TWeakObjectPtr<UInputRouter>(ToolsContext->InputRouter.Get())](std::function<void()> Step)
        {
            if (UInputRouter* InputRouter = Router.Get())
            {
                InputRouter->RunWhenCaptureEnds(std::move(Step));
            }
            else
            {
                Step();
            }
        });

    auto CanChange = [this] { return CanChangeSelection(); };
    SelectionInteraction = NewObject<USceneObjectSelectionInteraction>(GetTransientPackage());
    SelectionInteraction->Initialize(CanChange);
    ToolsContext->InputRouter->RegisterSource(SelectionInteraction);
    TransformInteraction = NewObject<USceneObjectTransformInteraction>(GetTransientPackage());
    TransformInteraction->Initialize(ToolsContext, CanChange);

    PDIRenderActor = World->SpawnActor<AActor>(AActor::StaticClass(), FTransform::Identity);
    PDIRenderComponent = NewObject<UToolsContextRenderComponent>(PDIRenderActor);
    PDIRenderActor->SetRootComponent(PDIRenderComponent);
    PDIRenderComponent->RegisterComponent();

    UE::TransformGizmoUtil::RegisterTransformGizmoContextObject(ToolsContext);
    // Desktop dialogs: every file dialog of the application goes through this provider.
    PushPlatformAPI(std::make_shared<FZVDesktopPlatformAPI>());
    bPushedPlatformAPI = true;
    // Export results (failures, dropped materials) are shown on screen.
    if (UZVToolSubsystem* ToolEvents = UZVToolSubsystem::Get())
    {
        ToolEvents->SetEventHook(std::make_shared<FZVToolMessagesEventHook>());
    }
    GizmoSettingsHandle =
        UZVSceneSettings::OnGizmoSettingsModified().AddUObject(this, &URuntimeToolsFrameworkSubsystem::ApplySceneSettings);
    ApplySceneSettings();
}

void URuntimeToolsFrameworkSubsystem::ShutdownToolsContext()
{
    bIsShuttingDown = true;
    if (bPushedPlatformAPI)
    {
        PopPlatformAPI();
        bPushedPlatformAPI = false;
    }
    UZVToolSubsystem* ToolEvents = UZVToolSubsystem::Get();
    if (ToolEvents && dynamic_cast<FZVToolMessagesEventHook*>(ToolEvents->ActiveHook))
    {
        ToolEvents->SetEventHook(nullptr);
    }
    UZVSceneSettings::OnGizmoSettingsModified().Remove(GizmoSettingsHandle);
    if (ToolsContext)
    {
        CancelOrCompleteActiveTool(false);
        TransformInteraction->Shutdown();
        ToolsContext->InputRouter->DeregisterSource(SelectionInteraction);
        UE::TransformGizmoUtil::DeregisterTransformGizmoContextObject(ToolsContext);
        ToolsContext->Shutdown();
    }
    if (PDIRenderActor)
    {
        PDIRenderActor->Destroy();
    }
    PDIRenderActor = nullptr;
    PDIRenderComponent = nullptr;
    if (InputHandler)
    {
        InputHandler->Shutdown();
        InputHandler = nullptr;
    }
    for (UObject* KeptAlive : PropertySetKeepAlives)
    {
        KeptAlive->RemoveFromRoot();
    }
    PropertySetKeepAlives.clear();
    if (GetGlobalSceneTransactionsAPI() == TransactionsAPI.get())
    {
        SetGlobalSceneTransactionsAPI(nullptr);
    }
    TargetWorld = nullptr;
    ToolsContext = nullptr;
    ContextActor = nullptr;
    QueriesAPI.reset();
    TransactionsAPI.reset();
    SelectionInteraction = nullptr;
    TransformInteraction = nullptr;
    bIsShuttingDown = false;
}

bool URuntimeToolsFrameworkSubsystem::BuildSceneView(FZVViewCamera& ViewOut) const
{
    UGameViewportClient* Viewport = GEngine ? GEngine->GameViewport.Get() : nullptr;
    if (!Viewport || Viewport->GetViewportSizeXY().X <= 0 || Viewport->GetViewportSizeXY().Y <= 0)
    {
        return false;
    }
    // The view the renderer draws: the player's eyes and the camera manager's field of view. Rays,
    // gizmo hit tests and the HUD must use exactly this camera, or clicks away from the centre miss.
    const FTransform Camera = ContextActor->GetCameraTransform();
    ViewOut.Location = Camera.GetLocation();
    ViewOut.Rotation = Camera.Rotator();
    ViewOut.HorizontalFOVDegrees = 90.0;
    if (const APlayerController* Player = ContextActor->PlayerController.Get())
    {
        Player->GetActorEyesViewPoint(ViewOut.Location, ViewOut.Rotation);
        if (Player->PlayerCameraManager)
        {
            ViewOut.HorizontalFOVDegrees = std::clamp(double(Player->PlayerCameraManager->GetFOVAngle()), 1.0, 170.0);
        }
    }
    ViewOut.ViewportSize = Viewport->GetViewportSizeXY();
    return true;
}

void URuntimeToolsFrameworkSubsystem::Tick(float DeltaTime)
{
    if (!ContextActor || !ToolsContext)
    {
        return;
    }
    FInputDeviceState State = CurrentMouseState;
    State.InputDevice = EInputDevices::Mouse;
    const FApplicationCursorSample Cursor = ZV::SampleApplicationCursor();
    State.SetModifierKeyStates(Cursor.bLeftShift, Cursor.bAlt, Cursor.bCtrl, Cursor.bCmd);
    State.Mouse.Position2D = Cursor.Position;
    State.Mouse.Delta2D = Cursor.Position - PrevMousePosition;
    PrevMousePosition = Cursor.Position;

    // Without a view (a minimised window has no viewport size) there is no input to route and nothing
    // to draw, but tools still tick, so background computations and imports go on and complete.
    FZVViewCamera View;
    const bool bHaveView = BuildSceneView(View);
    if (bHaveView)
    {
        UpdateViewState(View);
        State.Mouse.WorldRay = View.PixelToWorldRay(Cursor.Position);
        RouteMouseState(State, View);
    }
    // A capture that a tool's end took away leaves its waiting actions for this point.
    ToolsContext->InputRouter->RunActionsAfterCapture();

    ToolsContext->ToolManager->Tick(DeltaTime);
    ToolsContext->GizmoManager->Tick(DeltaTime);

    if (bHaveView)
    {
        FZVToolsContextRenderAPI RenderAPI(PDIRenderComponent->MakeDrawInterface(), CurrentViewCameraState, &CurrentSceneView);
        if (UZVSceneSettings::GetShowGrid())
        {
            ZV::DrawToolsContextGroundGrid(RenderAPI);
        }
        ToolsContext->ToolManager->Render(&RenderAPI);
        ToolsContext->GizmoManager->Render(&RenderAPI);
    }

    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        Scene->RunDeferredActions();
    }
    FlushRenderingCommands();
    if (bHaveView)
    {
        PDIRenderComponent->SubmitToRenderer();
    }
}

void URuntimeToolsFrameworkSubsystem::UpdateViewState(const FZVViewCamera& View)
{
    CurrentViewCamera = View;
    FSceneViewDesc Desc;
    Desc.Location = View.Location;
    Desc.Rotation = View.Rotation;
    Desc.FOVDegrees = float(View.HorizontalFOVDegrees);
    Desc.ViewportSize = View.ViewportSize;
    CurrentSceneView = FSceneView(Desc);
    CurrentViewInfo.InitializeFromSceneView(&CurrentSceneView);
    CurrentViewCameraState.Position = View.Location;
    CurrentViewCameraState.Orientation = View.Rotation.Quaternion();
    CurrentViewCameraState.HorizontalFOVDegrees = View.HorizontalFOVDegrees;
    CurrentViewCameraState.OrthoWorldCoordinateWidth = 1.0;
    CurrentViewCameraState.AspectRatio = double(View.ViewportSize.X) / double(View.ViewportSize.Y);
    CurrentViewCameraState.bIsOrthographic = false;
    CurrentViewCameraState.bIsVR = false;
    if (UGizmoViewContext* GizmoView = ToolsContext->ContextObjectStore->FindContext<UGizmoViewContext>())
    {
        GizmoView->ResetFromCameraState(CurrentViewCameraState, FIntRect(0, 0, View.ViewportSize.X, View.ViewportSize.Y));
    }
}

namespace
{
/** The held buttons of State with no press, release or double click in them. */
FInputDeviceState WithoutButtonTransitions(const FInputDeviceState& State)
{
    FInputDeviceState Result = State;
    for (FDeviceButtonState* Button : {&Result.Mouse.Left, &Result.Mouse.Right})
    {
        Button->bPressed = Button->bReleased = Button->bDoubleClicked = false;
    }
    return Result;
}
} // namespace

void URuntimeToolsFrameworkSubsystem::QueueMouseButtonTransition(bool bLeft, bool bPressed, std::optional<FVector2D> Position)
{
    // A frame holds only a few real transitions; a flood (input queued while no frame ran for long)
    // keeps its latest ones, so the buttons end where the user left them.
    constexpr size_t MaxQueued = 256;
    if (PendingButtonTransitions.size() >= MaxQueued)
    {
        PendingButtonTransitions.erase(PendingButtonTransitions.begin());
    }
    PendingButtonTransitions.push_back({bLeft, bPressed, Position});
}

bool URuntimeToolsFrameworkSubsystem::HasQueuedPress(bool bLeft) const
{
    for (auto It = PendingButtonTransitions.rbegin(); It != PendingButtonTransitions.rend(); ++It)
    {
        if (It->bLeft == bLeft)
        {
            return It->bPressed;
        }
    }
    return false;
}

void URuntimeToolsFrameworkSubsystem::RouteMouseState(FInputDeviceState& State, const FZVViewCamera& View)
{
    // Tools and gizmos see only the left and right buttons.
    State.Mouse.WheelDelta = 0.0f;
    State.Mouse.Middle = FDeviceButtonState(EKeys::MiddleMouseButton);
    UInputRouter* Router = ToolsContext->InputRouter;
    if (ContextActor->InCameraInteraction())
    {
        // The change is dropped, not kept: routed after the camera move it would hand a stale press
        // to a tool or gizmo, which would then hold the capture and stop camera moves from starting.
        if (!PendingButtonTransitions.empty())
        {
            UE_LOG(LogTemp, Warning, "bPendingMouseStateChange=true in bCameraControl loop in URuntimeToolsFrameworkSubsystem::Tick()");
            PendingButtonTransitions.clear();
        }
        return;
    }
    if (PendingButtonTransitions.empty())
    {
        if (Router->HasActiveMouseCapture())
        {
            Router->PostInputEvent(State);
        }
        else
        {
            Router->PostHoverInputEvent(State);
        }
        return;
    }
    // Every transition is an event of its own, where it happened: a press and its release within one
    // frame make a whole click, and a press is never lost behind the release that followed it. While
    // a capture is held, the cursor's travel after a transition, up to the next one or the frame's
    // end, comes as one drag, as it would have in a frame of its own (travel before the frame's first
    // transition belongs to that transition, as it always did). A tool may start or end while an
    // event is handled, so the queue is taken first.
    const std::vector<FButtonTransition> Transitions = std::move(PendingButtonTransitions);
    PendingButtonTransitions.clear();
    const FVector2D FrameCursor = State.Mouse.Position2D;
    FVector2D Previous = FrameCursor - State.Mouse.Delta2D;
    const auto PostAt = [&](FInputDeviceState Event, const FVector2D& Position) {
        Event.Mouse.Position2D = Position;
        Event.Mouse.Delta2D = Position - Previous;
        Event.Mouse.WorldRay = View.PixelToWorldRay(Position);
        Previous = Position;
        Router->PostInputEvent(Event);
    };
    const auto DragTo = [&](const FVector2D& Position) {
        if (Router->HasActiveMouseCapture() && Previous != Position)
        {
            PostAt(WithoutButtonTransitions(State), Position);
        }
    };
    for (size_t Index = 0; Index < Transitions.size(); ++Index)
    {
        const FButtonTransition& Transition = Transitions[Index];
        const FVector2D Position = Transition.Position.value_or(FrameCursor);
        if (Index > 0)
        {
            DragTo(Position);
        }
        FInputDeviceState Event = WithoutButtonTransitions(State);
        FDeviceButtonState& Button = Transition.bLeft ? Event.Mouse.Left : Event.Mouse.Right;
        Button.SetStates(Transition.bPressed, false, !Transition.bPressed);
        PostAt(Event, Position);
    }
    DragTo(FrameCursor);
}

// ---- Tool start and end, history, settings -----------------------------------------------------------

void URuntimeToolsFrameworkSubsystem::HandleToolStarted(UInteractiveToolManager* Manager, UInteractiveTool* Tool)
{
    UpdatePropertySetKeepAlives(Tool);
    if (TransformInteraction)
    {
        TransformInteraction->ForceUpdateGizmoState();
    }
    if (UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance())
    {
        Hotkeys->PushToolHotkeys(Tool);
    }
    OnToolStarted.Broadcast(Cast<UZVToolManager>(Manager), Tool);
}

void URuntimeToolsFrameworkSubsystem::HandleToolEnded(UInteractiveToolManager* Manager, UInteractiveTool* Tool)
{
    if (bIsShuttingDown)
    {
        return;
    }
    UpdatePropertySetKeepAlives(Tool);
    if (UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance())
    {
        Hotkeys->PopToolHotkeys(Tool);
    }
    if (TransformInteraction)
    {
        TransformInteraction->ForceUpdateGizmoState();
    }
    OnToolEnded.Broadcast(Cast<UZVToolManager>(Manager), Tool);
    if (SceneHistory)
    {
        SceneHistory->CompactHistory();
    }
}

void URuntimeToolsFrameworkSubsystem::HandleHistoryModified()
{
    if (!bIsShuttingDown && TransformInteraction)
    {
        TransformInteraction->ForceUpdateGizmoState();
    }
}

void URuntimeToolsFrameworkSubsystem::UpdatePropertySetKeepAlives(UInteractiveTool* Tool)
{
    // A property set has cached settings only once a tool run saved them: at its first start, and
    // for sets that are never saved, there is nothing to keep, which is no fault and says nothing.
    for (UObject* Object : Tool->GetToolProperties(false))
    {
        auto* PropertySet = Cast<UInteractiveToolPropertySet>(Object);
        const auto* Defaults = PropertySet ? Cast<UInteractiveToolPropertySet>(PropertySet->GetClass()->GetDefaultObject()) : nullptr;
        if (!Defaults)
        {
            continue;
        }
        for (const auto& [Identifier, Cached] : Defaults->CachedPropertiesMap)
        {
            (void)Identifier;
            if (Cached && std::find(PropertySetKeepAlives.begin(), PropertySetKeepAlives.end(), Cached.Get()) ==
                              PropertySetKeepAlives.end())
            {
                PropertySetKeepAlives.push_back(Cached.Get());
                Cached->AddToRoot();
            }
        }
    }
}

void URuntimeToolsFrameworkSubsystem::CycleCurrentCoordinateSystem()
{
    const EToolContextCoordinateSystem Next = CurrentCoordinateSystem == EToolContextCoordinateSystem::World
                                                  ? EToolContextCoordinateSystem::Local
                                                  : EToolContextCoordinateSystem::World;
    UZVSceneSettings::SetActiveGizmoCoordSystem(Next);
    CurrentCoordinateSystem = UZVSceneSettings::GetActiveGizmoCoordSystem();
}

void URuntimeToolsFrameworkSubsystem::ApplySceneSettings()
{
    if (TransformInteraction)
    {
        TransformInteraction->SetSelectedGizmoEnabled(UZVSceneSettings::GetShowSelectedObjectsGizmo());
    }
    CurrentCoordinateSystem = UZVSceneSettings::GetActiveGizmoCoordSystem();
}
