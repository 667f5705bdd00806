#pragma once

// What the tools framework asks of the application it runs in: queries (world, selection, camera,
// coordinate system, snapping), transactions (messages, undo, selection changes) and, for one
// frame at a time, rendering (a primitive-draw interface and the camera).

#include "CoreMinimal.h"
#include "InteractiveToolChange.h"
#include "PrimitiveDrawInterface.h"

#include <memory>
#include <vector>

class AActor;
class FSceneView;
class FViewport;
class UActorComponent;
class UInteractiveGizmoManager;
class UInteractiveToolManager;
class UMaterialInterface;
class UToolTargetManager;
class UWorld;

/** What a tool builder sees when it is asked to build: the managers, the world and the selection. */
struct FToolBuilderState
{
    UWorld* World = nullptr;
    UInteractiveToolManager* ToolManager = nullptr;
    UToolTargetManager* TargetManager = nullptr;
    UInteractiveGizmoManager* GizmoManager = nullptr;
    std::vector<AActor*> SelectedActors;
    std::vector<UActorComponent*> SelectedComponents;
};

/** The camera of the current view. */
struct FViewCameraState
{
    FVector Position = FVector(0, 0, 0);
    FQuat Orientation = FQuat::Identity;
    double HorizontalFOVDegrees = 90.0;
    double OrthoWorldCoordinateWidth = 1.0;
    double AspectRatio = 1.0;
    bool bIsOrthographic = false;
    bool bIsVR = false;

    FVector Forward() const { return Orientation.GetAxisX(); }
    FVector Right() const { return Orientation.GetAxisY(); }
    FVector Up() const { return Orientation.GetAxisZ(); }
    /** tan of half the horizontal field of view: world width at unit depth, halved. */
    double GetFOVAngleNormalizationFactor() const;
};

class UEnum;

enum class EToolContextCoordinateSystem : uint8
{
    World = 0,
    Local = 1,
};
DECLARE_ENUM(EToolContextCoordinateSystem);

enum class EToolContextTransformGizmoMode : uint8
{
    NoGizmo = 0,
    Translation = 1,
    Rotation = 2,
    Scale = 3,
    Combined = 8,
};

struct FToolContextSnappingConfiguration
{
    bool bEnablePositionGridSnapping = false;
    FVector PositionGridDimensions = FVector(0, 0, 0);
    bool bEnableRotationGridSnapping = false;
    FRotator RotationGridAngles = FRotator(0, 0, 0);
    bool bEnableScaleGridSnapping = false;
    double ScaleGridSize = 1.0;
};

enum class EStandardToolContextMaterials
{
    VertexColorMaterial = 1,
};

enum class EToolMessageLevel
{
    /** Developer information, not for users. */
    Internal = 0,
    UserMessage = 1,
    UserNotification = 2,
    UserWarning = 3,
    UserError = 4,
};

enum class ESelectedObjectsModificationType
{
    Replace = 0,
    Add = 1,
    Remove = 2,
    Clear = 3,
};

struct FSelectedObjectsChangeList
{
    ESelectedObjectsModificationType ModificationType = ESelectedObjectsModificationType::Replace;
    std::vector<AActor*> Actors;
    std::vector<UActorComponent*> Components;
};

enum class EViewInteractionState
{
    None = 0,
    Hovered = 1,
    Focused = 2,
};

class IToolsContextQueriesAPI
{
public:
    virtual ~IToolsContextQueriesAPI() = default;
    virtual UWorld* GetCurrentEditingWorld() const = 0;
    /** Fills the world, managers and selection that builders see. */
    virtual void GetCurrentSelectionState(FToolBuilderState& StateOut) const = 0;
    virtual void GetCurrentViewState(FViewCameraState& StateOut) const = 0;
    virtual EToolContextCoordinateSystem GetCurrentCoordinateSystem() const = 0;
    virtual EToolContextTransformGizmoMode GetCurrentTransformGizmoMode() const = 0;
    virtual FToolContextSnappingConfiguration GetCurrentSnappingSettings() const = 0;
    virtual UMaterialInterface* GetStandardMaterial(EStandardToolContextMaterials MaterialType) const = 0;
    virtual FViewport* GetHoveredViewport() const = 0;
    virtual FViewport* GetFocusedViewport() const = 0;
};

class IToolsContextTransactionsAPI
{
public:
    virtual ~IToolsContextTransactionsAPI() = default;
    virtual void DisplayMessage(const FText& Message, EToolMessageLevel Level) = 0;
    /** Something changed that the viewport should redraw. */
    virtual void PostInvalidation() = 0;
    /** Opens (or nests into) an undo transaction. */
    virtual void BeginUndoTransaction(const FText& Description) = 0;
    virtual void EndUndoTransaction() = 0;
    /** Records a change of TargetObject; the change is owned by the history from now on. */
    virtual void AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                              const FText& Description) = 0;
    virtual bool RequestSelectionChange(const FSelectedObjectsChangeList& SelectionChange) = 0;
};

/** Where a gizmo sends its undo records; the gizmo manager is the default provider. */
class IToolContextTransactionProvider
{
public:
    virtual ~IToolContextTransactionProvider() = default;
    virtual void BeginUndoTransaction(const FText& Description) = 0;
    virtual void EndUndoTransaction() = 0;
    virtual void AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                              const FText& Description) = 0;
};

/** One frame's drawing context. */
class IToolsContextRenderAPI
{
public:
    virtual ~IToolsContextRenderAPI() = default;
    virtual FPrimitiveDrawInterface* GetPrimitiveDrawInterface() = 0;
    virtual const FSceneView* GetSceneView() = 0;
    virtual FViewCameraState GetCameraState() = 0;
    virtual EViewInteractionState GetViewInteractionState() = 0;
};
