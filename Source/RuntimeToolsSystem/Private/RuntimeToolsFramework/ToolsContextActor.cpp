/*
 * Turns mouse, key and axis input into tool input or camera movement. Tick dispatches the input;
 * button handlers record what is held, queue left and right transitions in ToolsSystem and set
 * InteractionMode, which the axis handlers read to fly, orbit, pan or dolly. A right press starts
 * as pending, since a tool may capture it, and UpdatePendingRightMouseCameraControl settles that.
 * The Alt camera and the focus commands share CameraOrbitDistance, which places the focus point on
 * the view's forward axis. ToolsSystem is set in BeginPlay, so handlers test it before use.
 */
#include "RuntimeToolsFramework/ToolsContextActor.h"

#include "FrameworkUI/ToolsContextHUD.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextInputMapping.h"
#include "RuntimeToolsFramework/ZVToolsContext.h"
#include "RuntimeToolsFramework/ZVToolsContextQueriesAPI.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "InteractiveToolQueryInterfaces.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>
#include <limits>

BEGIN_OBJECT_CLASS(AToolsContextActor, "RuntimeToolsSystem")
    OBJECT_PROPERTY(PlayerController)
END_OBJECT_CLASS()

namespace
{
constexpr double OrbitDegreesPerUnit = 3.0;
constexpr double PitchLimitDegrees = 89.0;
constexpr float MovementAxisScale = 3.0f;
// Pan and dolly scale with the focus distance; a camera that has none yet moves as if it were this far.
constexpr double FallbackFocusDistance = 1000.0;

/** Distance along the ray to the plane z = 0, or infinity when it never meets it ahead. */
double DistanceToGroundPlane(const FVector& Origin, const FVector& Direction)
{
    if (std::abs(Direction.Z) < 1e-8)
    {
        return std::numeric_limits<double>::infinity();
    }
    // Solves Origin.Z + T * Direction.Z = 0. From a height of 300 with Direction.Z at -0.5, T is
    // 600; at +0.5 it is -600, behind the origin, and the result is infinity.
    const double T = -Origin.Z / Direction.Z;
    return T >= 0 ? T : std::numeric_limits<double>::infinity();
}
}

AToolsContextActor::AToolsContextActor() = default;

bool AToolsContextActor::HasMouseCapture() const
{
    return ToolsSystem && ToolsSystem->IsCapturingMouse();
}

void AToolsContextActor::BeginPlay()
{
    Super::BeginPlay();
    ToolsSystem = UGameInstance::GetSubsystem<URuntimeToolsFrameworkSubsystem>(GetGameInstance());
    if (ToolsSystem)
    {
        ToolsSystem->ContextActor = this;
        if (FZVToolsContextQueriesAPI* Queries = ToolsSystem->GetQueriesAPI())
        {
            Queries->SetContextActor(this);
        }
    }
    const FTransform Camera = GetCameraTransform();
    // The first focus point is where the view meets the ground plane. A level view gives infinity,
    // which WorldUnitsPerAxisUnit replaces with the fallback distance.
    CameraOrbitDistance = DistanceToGroundPlane(Camera.GetLocation(), Camera.GetRotation().GetAxisX());
}

void AToolsContextActor::Tick(float DeltaSeconds)
{
    if (UInputComponent* Input = GetInputComponent())
    {
        const UGameViewportClient* Viewport = GEngine ? GEngine->GameViewport.Get() : nullptr;
        const int32 ViewWidth = Viewport ? Viewport->GetViewportSizeXY().X : 0;
        // InputTracking is kept between frames, and SetStoredButton reads the event cursor from
        // it. The view width passed is 0 when there is no viewport.
        ZV::DispatchToolsContextInput(*Input, InputTracking, ViewWidth, GToolsDPIScale, IsInterfaceWantingInput());
    }
    Super::Tick(DeltaSeconds);
}

void AToolsContextActor::PossessedBy(AController* NewController)
{
    Super::PossessedBy(NewController);
    // Cast gives null for a controller that is not a player controller, so PlayerController can be
    // null while the actor is possessed.
    PlayerController = Cast<APlayerController>(NewController);
}

void AToolsContextActor::SetupPlayerInputComponent(UInputComponent* Input)
{
    // Alt and the mouse buttons bind both press and release, because the held flags are read later
    // by the camera code. Accept and exit act on the release alone.
    Input->BindAction("StandardAltButton", IE_Pressed, this, &AToolsContextActor::OnAltKeyDown);
    Input->BindAction("StandardAltButton", IE_Released, this, &AToolsContextActor::OnAltKeyUp);
    Input->BindAction("LeftMouseButtonAction", IE_Pressed, this, &AToolsContextActor::OnLeftMouseDown);
    Input->BindAction("LeftMouseButtonAction", IE_Released, this, &AToolsContextActor::OnLeftMouseUp);
    Input->BindAction("StandardMiddleMouseButton", IE_Pressed, this, &AToolsContextActor::OnMiddleMouseDown);
    Input->BindAction("StandardMiddleMouseButton", IE_Released, this, &AToolsContextActor::OnMiddleMouseUp);
    Input->BindAction("StandardRightMouseButton", IE_Pressed, this, &AToolsContextActor::OnRightMouseDown);
    Input->BindAction("StandardRightMouseButton", IE_Released, this, &AToolsContextActor::OnRightMouseUp);
    Input->BindAxis("MouseMovementX", this, &AToolsContextActor::OnMouseMovementX);
    Input->BindAxis("MouseMovementY", this, &AToolsContextActor::OnMouseMovementY);
    Input->BindAction("ActiveToolAccept", IE_Released, this, &AToolsContextActor::OnActiveToolAccept);
    Input->BindAction("ActiveToolExit", IE_Released, this, &AToolsContextActor::OnActiveToolExit);
}

FTransform AToolsContextActor::GetCameraTransform() const
{
    // The view rotation comes from the controller and the location from the actor, so the two have
    // to be kept in step by SetCameraTransform.
    const FRotator Rotation = GetControlRotation();
    const FVector Location = GetRootComponent() ? GetActorLocation() : FVector(0, 0, 0);
    return FTransform(Rotation.Quaternion(), Location);
}

bool AToolsContextActor::SetCameraTransform(const FTransform& Transform)
{
    const bool bMoved = SetActorTransform(Transform, false, nullptr, ETeleportType::TeleportPhysics);
    if (AController* Controller = GetController())
    {
        // Without this the next GetCameraTransform would return the old rotation, since it reads
        // the control rotation and not the actor's.
        Controller->SetControlRotation(Transform.Rotator());
    }
    return bMoved;
}

void AToolsContextActor::SetStoredButton(bool bLeft, bool bPressed)
{
    // ToolsSystem is not tested here, so callers have to do it. The cursor is queued with the
    // transition, which ties the press or release to its own position.
    ToolsSystem->QueueMouseButtonTransition(bLeft, bPressed, InputTracking.EventCursor);
}

void AToolsContextActor::OnLeftMouseDown()
{
    // The flag is set even during a camera interaction, when the press is not queued for the
    // tools: the Alt camera orbits while it is set.
    bIsLeftMouseDown = true;
    if (ToolsSystem && !InCameraInteraction())
    {
        SetStoredButton(true, true);
    }
}

void AToolsContextActor::OnLeftMouseUp()
{
    bIsLeftMouseDown = false;
    if (ToolsSystem && !InCameraInteraction())
    {
        SetStoredButton(true, false);
    }
}

void AToolsContextActor::OnMiddleMouseDown() { bIsMiddleMouseDown = true; }
void AToolsContextActor::OnMiddleMouseUp() { bIsMiddleMouseDown = false; }

void AToolsContextActor::OnRightMouseDown()
{
    bIsRightMouseDown = true;
    if (!ToolsSystem || HasMouseCapture() || InteractionMode != EToolActorInteractionMode::NoInteraction)
    {
        return;
    }
    // The press is offered to the tools first. The mode stays pending until it is known whether
    // one captures it, so that a single right drag does not drive both a tool and the camera.
    SetStoredButton(false, true);
    InteractionMode = EToolActorInteractionMode::PendingRightMouseCameraControl;
}

// True tells the caller to drop the current movement, because a tool has captured the mouse or the
// press is not routed yet. False lets the caller go on to test the mode, which may just have
// become camera control, so the movement that settles the press already moves the camera.
bool AToolsContextActor::UpdatePendingRightMouseCameraControl()
{
    if (InteractionMode != EToolActorInteractionMode::PendingRightMouseCameraControl || !ToolsSystem)
    {
        return false;
    }
    if (HasMouseCapture())
    {
        InteractionMode = EToolActorInteractionMode::NoInteraction;
        return true;
    }
    if (ToolsSystem->HasPendingMouseStateChange())
    {
        return true;
    }
    // The stored right button is cleared before the camera takes over, so the tools no longer see
    // it as held. That is why OnRightMouseUp queues no release in camera control unless there is a
    // capture or a queued press.
    ToolsSystem->GetStoredMouseState().Mouse.Right.SetStates(false, false, false);
    InteractionMode = EToolActorInteractionMode::RightMouseCameraControl;
    return false;
}

void AToolsContextActor::OnRightMouseUp()
{
    bIsRightMouseDown = false;
    if (!ToolsSystem)
    {
        return;
    }
    // A press still waiting to be routed (press and release in one frame) may yet start a capture,
    // so its release follows it, as a release under a capture does.
    if (HasMouseCapture() || ToolsSystem->HasQueuedPress(false))
    {
        // While the left button is held, the right release is not queued; the mode is reset in
        // either case.
        if (!bIsLeftMouseDown)
        {
            SetStoredButton(false, false);
        }
        InteractionMode = EToolActorInteractionMode::NoInteraction;
    }
    else if (InteractionMode == EToolActorInteractionMode::PendingRightMouseCameraControl ||
             InteractionMode == EToolActorInteractionMode::RightMouseCameraControl)
    {
        InteractionMode = EToolActorInteractionMode::NoInteraction;
    }
}

void AToolsContextActor::OnAltKeyDown()
{
    bIsAltKeyDown = true;
    // Alt also replaces a pending right press, but not a right-mouse camera that is already
    // running, and it changes no mode while the mouse is captured.
    if (InteractionMode != EToolActorInteractionMode::RightMouseCameraControl && !HasMouseCapture())
    {
        InteractionMode = EToolActorInteractionMode::AltCameraControl;
    }
}

void AToolsContextActor::OnAltKeyUp()
{
    bIsAltKeyDown = false;
    // This ends the Alt camera alone, so a right-mouse camera that was running when Alt was
    // pressed goes on after Alt is released.
    if (InteractionMode == EToolActorInteractionMode::AltCameraControl && !HasMouseCapture())
    {
        InteractionMode = EToolActorInteractionMode::NoInteraction;
    }
}

void AToolsContextActor::OnActiveToolAccept()
{
    if (ToolsSystem)
    {
        ToolsSystem->AcceptActiveTool();
    }
}

void AToolsContextActor::OnActiveToolExit()
{
    if (ToolsSystem)
    {
        // Passing false lets a nested cancel take the key first, so one press may back out of an
        // inner step and leave the tool running.
        ToolsSystem->CancelOrCompleteActiveTool(false);
    }
}

bool AToolsContextActor::DeleteSelectedObjects()
{
    // With a tool active this returns true although nothing is deleted, so selected objects do not
    // disappear while the tool runs.
    if (ToolsSystem && ToolsSystem->HaveActiveTool())
    {
        return true;
    }
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    return Scene && Scene->DeleteSelectedSceneObjects();
}

void AToolsContextActor::Undo()
{
    if (USceneHistoryManager* History = ToolsSystem ? ToolsSystem->GetSceneHistory() : nullptr)
    {
        History->Undo();
    }
}

void AToolsContextActor::Redo()
{
    if (USceneHistoryManager* History = ToolsSystem ? ToolsSystem->GetSceneHistory() : nullptr)
    {
        History->Redo();
    }
}

void AToolsContextActor::MoveForwardAxis(float Value)
{
    // Zero is tested first, so an idle axis does not settle a pending right press. The mode is
    // read after the update, because the update may change it. A full axis value of 1 becomes 3
    // for MoveForward.
    if (Value != 0 && !UpdatePendingRightMouseCameraControl() &&
        InteractionMode == EToolActorInteractionMode::RightMouseCameraControl)
    {
        MoveForward(Value * MovementAxisScale);
    }
}

void AToolsContextActor::MoveRightAxis(float Value)
{
    if (Value != 0 && !UpdatePendingRightMouseCameraControl() &&
        InteractionMode == EToolActorInteractionMode::RightMouseCameraControl)
    {
        MoveRight(Value * MovementAxisScale);
    }
}

void AToolsContextActor::MoveUpAxis(float Value)
{
    if (Value != 0 && !UpdatePendingRightMouseCameraControl() &&
        InteractionMode == EToolActorInteractionMode::RightMouseCameraControl)
    {
        MoveUp_World(Value * MovementAxisScale);
    }
}

void AToolsContextActor::OnMouseMovementX(float Value)
{
    if (Value == 0 || UpdatePendingRightMouseCameraControl())
    {
        return;
    }
    const double A = double(Value) * GToolsDPIScale;
    if (InteractionMode == EToolActorInteractionMode::RightMouseCameraControl)
    {
        AddControllerYawInput(float(A));
    }
    else if (InteractionMode == EToolActorInteractionMode::AltCameraControl)
    {
        ApplyAltCameraAxis(true, A);
    }
}

void AToolsContextActor::OnMouseMovementY(float Value)
{
    // Whichever axis moves first settles a pending press; the other then finds the mode already
    // decided.
    if (Value == 0 || UpdatePendingRightMouseCameraControl())
    {
        return;
    }
    const double A = double(Value) * GToolsDPIScale;
    if (InteractionMode == EToolActorInteractionMode::RightMouseCameraControl)
    {
        // The engine's pitch input is not inverted: a positive value (the mouse moved up) looks up.
        AddControllerPitchInput(float(A));
    }
    else if (InteractionMode == EToolActorInteractionMode::AltCameraControl)
    {
        ApplyAltCameraAxis(false, A);
    }
}

// The held buttons are tested in a fixed order: left orbits, otherwise middle pans, otherwise
// right dollies. With left and right both down the camera orbits.
void AToolsContextActor::ApplyAltCameraAxis(bool bAxisX, double A)
{
    const FTransform Camera = GetCameraTransform();
    const FQuat Rotation = Camera.GetRotation();
    const FVector C = Camera.GetLocation();
    const FVector F = Rotation.GetAxisX();
    const FVector FocusPoint = C + F * CameraOrbitDistance;

    if (bIsLeftMouseDown)
    {
        // A value of 2 turns the camera by 6 degrees. Horizontal drags turn about the world's up
        // axis and vertical ones about the camera's own side axis, which keeps the horizon level.
        const FQuat Turn = bAxisX ? FQuat(FVector(0, 0, 1), A * OrbitDegreesPerUnit * UE_DOUBLE_PI / 180.0)
                                  : FQuat(Rotation.GetAxisY(), -A * OrbitDegreesPerUnit * UE_DOUBLE_PI / 180.0);
        const FQuat NewRotation = (Turn * Rotation).GetNormalized();
        const FVector NewForward = NewRotation.GetAxisX();
        const double PitchDegrees = std::asin(std::clamp(NewForward.Z, -1.0, 1.0)) * 180.0 / UE_DOUBLE_PI;
        // A step past straight up or down turns the camera over, and its forward axis then reads as a
        // pitch below the limit again; the upside-down up axis shows it.
        const bool bOverThePole = NewRotation.GetAxisZ().Z < 0.0;
        // From a pitch of 88 degrees a step of 6 reaches 94, which asin reads as 86, so the angle
        // test alone would let it through. A step over the limit is dropped whole, not shortened
        // to fit. Horizontal turns leave the pitch as it is and skip the test.
        if (!bAxisX && (bOverThePole || std::abs(PitchDegrees) > PitchLimitDegrees))
        {
            return;
        }
        // The offset from the focus point gets the same turn as the view, so that point stays
        // straight ahead at the same distance and CameraOrbitDistance needs no update.
        SetCameraTransform(FTransform(NewRotation, FocusPoint + Turn.RotateVector(C - FocusPoint)));
    }
    else if (bIsMiddleMouseDown)
    {
        const FVector Axis = bAxisX ? Rotation.GetAxisY() : Rotation.GetAxisZ();
        // The minus sign moves the camera against the drag, so the scene appears to follow the
        // cursor. The focus point shifts along with the camera, at an unchanged distance.
        SetCameraTransform(FTransform(Rotation, C + Axis * (-WorldUnitsPerAxisUnit() * A)));
    }
    else if (bIsRightMouseDown)
    {
        const FVector NewLocation = C + F * (WorldUnitsPerAxisUnit() * A);
        // The dot product is the distance left to the focus point along the view. With 500 to go,
        // a step of 200 leaves 300, which becomes the new orbit distance; a step of 600 gives -100
        // and is dropped, since the focus point would end up behind the camera.
        if (((FocusPoint - NewLocation) | F) >= 0)
        {
            SetCameraTransform(FTransform(Rotation, NewLocation));
            CameraOrbitDistance = (FocusPoint - NewLocation).Size();
        }
    }
}

double AToolsContextActor::WorldUnitsPerAxisUnit() const
{
    // The width the view shows at the focus distance, spread over the axis units of a drag across the
    // view: a pan then keeps the point under the cursor under it.
    const double Distance = std::isfinite(CameraOrbitDistance) && CameraOrbitDistance > 0.0 ? CameraOrbitDistance
                                                                                             : FallbackFocusDistance;
    const FZVViewCamera* View = ToolsSystem ? &ToolsSystem->GetCurrentViewCamera() : nullptr;
    // Without a valid view camera, 90 degrees stands in for the field of view.
    const double FOVDegrees = View && View->IsValid() ? View->HorizontalFOVDegrees : 90.0;
    // At a distance of 1000 and 90 degrees, half the angle has a tangent of 1, so the view is 2000
    // units wide.
    const double ViewWidth = 2.0 * Distance * std::tan(FOVDegrees * 0.5 * UE_DOUBLE_PI / 180.0);
    return ViewWidth / ZV::CameraAxisUnitsAcrossView;
}

bool AToolsContextActor::FocusCameraOnBounds()
{
    FBox Box(ForceInit);
    // The active tool's box takes precedence; the selection bounds are used when there is no tool
    // or it offers no box.
    bool bHaveBox = ToolsSystem && ToolsSystem->GetActiveToolWorldFocusBox(Box);
    if (!bHaveBox)
    {
        UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
        if (!Scene)
        {
            return false;
        }
        Box = Scene->GetActiveSelectionBounds();
    }
    const FVector Center = (Box.Min + Box.Max) * 0.5;
    const double HalfDiagonal = (Box.Max - Box.Min).Size() * 0.5;
    const FTransform Camera = GetCameraTransform();
    const FVector F = Camera.GetRotation().GetAxisX();
    // The camera backs off by three half diagonals and keeps its rotation. A box of 200 by 200 by
    // 100 has a diagonal of 300, so the half is 150 and the distance 450.
    CameraOrbitDistance = 3.0 * HalfDiagonal;
    return SetCameraTransform(FTransform(Camera.GetRotation(), Center - F * CameraOrbitDistance));
}

void AToolsContextActor::FocusCameraOnCursorPoint()
{
    if (!ToolsSystem || !ToolsSystem->GetCurrentViewCamera().IsValid())
    {
        return;
    }
    const FRay Ray = ToolsSystem->GetCurrentViewCamera().PixelToWorldRay(ToolsSystem->GetLastMousePosition());
    std::vector<FVector> Candidates;
    FVector ToolPoint;
    // The tool's point and the scene hit are both collected, so a tool surface behind a scene
    // object does not win merely because it was asked first.
    if (ToolsSystem->GetActiveToolWorldFocusPoint(Ray, ToolPoint))
    {
        Candidates.push_back(ToolPoint);
    }
    FZVHitResult Hit;
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance(); Scene && Scene->FindNearestHitObject(Ray, Hit))
    {
        Candidates.push_back(Hit.HitPoint);
    }
    if (Candidates.empty())
    {
        return;
    }
    // The dot product differs from the distance along the ray by the same offset for both points,
    // so the smallest value marks the nearer one.
    const FVector Q = *std::min_element(Candidates.begin(), Candidates.end(), [&Ray](const FVector& A, const FVector& B)
                                        { return (A | Ray.Direction) < (B | Ray.Direction); });
    const FTransform Camera = GetCameraTransform();
    const FVector C = Camera.GetLocation();
    const FVector F = Camera.GetRotation().GetAxisX();
    // The forward ray meets the plane through Q perpendicular to F at R = C + F * ((Q - C) . F).
    const FVector R = C + F * ((Q - C) | F);
    // The camera slides sideways, without turning or moving closer, until Q lies on its forward
    // axis. With C at the origin, F along X and Q at (500, 30, -20), R is (500, 0, 0), the camera
    // moves by (0, 30, -20), and the orbit distance below becomes 500.
    const FVector NewLocation = C + (Q - R);
    SetCameraTransform(FTransform(Camera.GetRotation(), NewLocation));
    CameraOrbitDistance = (NewLocation - Q).Size();
}
