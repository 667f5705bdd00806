#pragma once

// AToolsContextActor: the player pawn that stands in for an editor camera. It turns mouse buttons
// and the Alt key into the button state the tools framework routes to tools and gizmos, decides
// when the mouse drives the camera instead (right-mouse look; Alt with left orbit, middle pan, right
// dolly), moves the camera, and offers focus, accept, cancel, undo, redo and delete commands.
// Mouse axes arrive as fractions of the view (ToolsContextInputMapping) multiplied back by the HUD's
// display scale, so a drag across the view orbits half a turn and a pan follows the cursor, whatever
// the window size or screen density.

#include "GameFramework/DefaultPawn.h"
#include "RuntimeToolsFramework/ToolsContextInputMapping.h"

class APlayerController;
class URuntimeToolsFrameworkSubsystem;

enum class EToolActorInteractionMode : uint8
{
    NoInteraction = 0,
    PendingRightMouseCameraControl = 1,
    RightMouseCameraControl = 2,
    AltCameraControl = 3,
};

class AToolsContextActor : public ADefaultPawn
{
    OBJECT_BODY(AToolsContextActor, ADefaultPawn)

    AToolsContextActor();

    EToolActorInteractionMode GetCurrentInteractionMode() const { return InteractionMode; }
    bool InCameraInteraction() const
    {
        return InteractionMode == EToolActorInteractionMode::RightMouseCameraControl ||
               InteractionMode == EToolActorInteractionMode::AltCameraControl;
    }

    /** Frames the active tool's focus box, else the selection's bounds; the result of the move. */
    virtual bool FocusCameraOnBounds();
    /** Aims the camera at the nearest point under the cursor (tool focus point or scene hit). */
    virtual void FocusCameraOnCursorPoint();

    virtual void OnLeftMouseDown();
    virtual void OnLeftMouseUp();
    virtual void OnMiddleMouseDown();
    virtual void OnMiddleMouseUp();
    virtual void OnRightMouseDown();
    virtual void OnRightMouseUp();
    virtual void OnAltKeyDown();
    virtual void OnAltKeyUp();
    virtual void OnActiveToolAccept();
    virtual void OnActiveToolExit();
    /** True without doing anything while a tool is active; else the scene's delete result. */
    virtual bool DeleteSelectedObjects();
    virtual void Undo();
    virtual void Redo();
    /** Settles a pending right-mouse press; true means the caller ignores its value. */
    virtual bool UpdatePendingRightMouseCameraControl();
    virtual void MoveForwardAxis(float Value);
    virtual void MoveRightAxis(float Value);
    virtual void MoveUpAxis(float Value);
    virtual void OnMouseMovementX(float Value);
    virtual void OnMouseMovementY(float Value);

    void BeginPlay() override;
    /** Feeds this frame's window input to the bound actions and axes, then the pawn's movement. */
    void Tick(float DeltaSeconds) override;
    void PossessedBy(AController* NewController) override;
    void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;

    /** Rotation from the controller, location from the root component. */
    FTransform GetCameraTransform() const;
    /** Moves the actor (teleport) and sets the controller's rotation to match. */
    bool SetCameraTransform(const FTransform& Transform);

    TObjectPtr<APlayerController> PlayerController;
    URuntimeToolsFrameworkSubsystem* ToolsSystem = nullptr;
    EToolActorInteractionMode InteractionMode = EToolActorInteractionMode::NoInteraction;
    bool bIsRightMouseDown = false;
    bool bIsMiddleMouseDown = false;
    bool bIsLeftMouseDown = false;
    bool bIsAltKeyDown = false;
    double CameraOrbitDistance = 0.0;

protected:
    FToolsContextInputTracking InputTracking;

private:
    bool HasMouseCapture() const;
    /** Queues a press or release for the next routing, at the cursor of the event being handled. */
    void SetStoredButton(bool bLeft, bool bPressed);
    void ApplyAltCameraAxis(bool bAxisX, double Value);
    /** How far one camera axis unit pans or dollies: a drag's length measured at the focus distance. */
    double WorldUnitsPerAxisUnit() const;
};

