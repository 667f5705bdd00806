#pragma once

// UDynamicMeshSculptTool: sculpts the selected mesh with brushes while the mouse drags over it.
// Stamps follow the drag at the brush's spacing; each moves the vertices under the brush (in
// parallel, found through a spatial index) and refreshes only the render data of vertices, not the
// mesh's index buffers, unless dynamic remeshing of the touched region changed its triangles. Every
// stroke, press to release, becomes one undoable mesh update of the target that holds only what the
// stroke touched, before and after; nothing is left to do when the tool ends but for a cancel, which
// gives back the mesh the tool began with as one more undoable change. Holding Shift smooths instead
// of using the primary brush.

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BehaviorTargetInterfaces.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Engine/World.h"
#include "InteractiveToolBuilder.h"
#include "SingleSelectionTool.h"
#include "UDynamicMesh.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

class FMeshRegionChangeRecorder;
class FMeshSculptStamper;
struct FSculptStrokeRecord;
class UDynamicMeshComponent;
struct FMeshSculptStamp;

enum class EDynamicMeshSculptBrushType : uint8
{
    Move = 0,
    PullKelvin = 1,
    PullSharpKelvin = 2,
    Smooth = 3,
    Offset = 4,
    SculptView = 5,
    SculptMax = 6,
    Inflate = 7,
    ScaleKelvin = 8,
    Pinch = 9,
    TwistKelvin = 10,
    Flatten = 11,
    Plane = 12,
    PlaneViewAligned = 13,
    FixedPlane = 14,
    Resample = 15,
    LastValue
};
DECLARE_ENUM(EDynamicMeshSculptBrushType);

enum class EBrushToolSizeType : uint8
{
    /** A share of the mesh's bounds. */
    Adaptive = 0,
    /** A radius in world units. */
    World = 1
};
DECLARE_ENUM(EBrushToolSizeType);

/** The brush size, adaptive (relative to the mesh) or absolute. */
struct FBrushToolRadius
{
    EBrushToolSizeType SizeType = EBrushToolSizeType::Adaptive;
    /** 0..1 maps to a radius of 1% to 50% of the largest bounds dimension; above 1 keeps growing. */
    float AdaptiveSize = 0.25f;
    float WorldRadius = 100.0f;
    /** The world radii a tool maps adaptive sizes onto (Min, Max); tools that size from the mesh
        bounds ignore it. */
    FVector2D WorldSizeRange = FVector2D(1.0, 1000.0);

    double GetWorldSpaceRadius(double BoundsMaxDim) const;
    bool operator==(const FBrushToolRadius&) const = default;
};

class UDynamicMeshBrushProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UDynamicMeshBrushProperties, UInteractiveToolPropertySet)

    FBrushToolRadius BrushSize;
    /** 0 = hard edge, 1 = smoothest. */
    float BrushFalloffAmount = 0.5f;
    /** Depth of the brush centre below the hit surface, as a share of the radius. */
    float Depth = 0.0f;
    bool bHitBackFaces = true;
    /** Distance between stamps along a stroke, as a share of the radius. */
    float Spacing = 0.25f;
};

class UDynamicMeshBrushSculptProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UDynamicMeshBrushSculptProperties, UInteractiveToolPropertySet)

    EDynamicMeshSculptBrushType PrimaryBrushType = EDynamicMeshSculptBrushType::Offset;
    float PrimaryBrushSpeed = 0.5f;
    /** Kept for the panels; UVs are not carried along by this sculpting. */
    bool bPreserveUVFlow = false;
    /** Sculpt (Normal, View, Max) strokes measure from the surface as it was when this was switched
        on, so strokes repeated over one place stop at the same height instead of piling up. */
    bool bFreezeTarget = false;
    float SmoothBrushSpeed = 0.25f;
    /** Shift-smoothing leaves the triangles alone (no remeshing while smoothing). */
    bool bDetailPreservingSmooth = true;
};

class UBrushRemeshProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UBrushRemeshProperties, UInteractiveToolPropertySet)

    bool bEnableRemeshing = true;
    /** -5..5: smaller (negative) to larger triangles than the mesh had at the start. */
    int32 TriangleSize = 0;
    /** 0..5: higher keeps more of the detail, damping the smoothing that remeshing does. */
    int32 PreserveDetail = 0;
    float SmoothingStrength = 0.25f;
    bool bFlips = false;
    bool bSplits = true;
    bool bCollapses = true;
};

class UDynamicMeshSculptTool : public USingleSelectionTool, public IClickDragBehaviorTarget
{
    OBJECT_BODY(UDynamicMeshSculptTool, USingleSelectionTool)

    UDynamicMeshSculptTool();
    ~UDynamicMeshSculptTool() override;

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }
    /** Before Setup: whether dynamic remeshing is offered at all. */
    void SetEnableRemeshing(bool bEnable) { bRemeshingAllowed = bEnable; }
    bool IsRemeshingAllowed() const { return bRemeshingAllowed; }

    void Setup() override;
    /** Ends a stroke in progress (committing it). Accept and complete keep the strokes; cancel
        reverts those the mesh still holds, newest first, recorded as one undoable change. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }
    bool HasCancel() const override { return true; }

    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;

    /** Works out the brush radius from BrushSize and the mesh's bounds. */
    void CalculateBrushRadius();
    double GetBrushRadius() const { return BrushRadius; }
    bool IsInStroke() const { return bInStroke; }

    TObjectPtr<UDynamicMeshBrushProperties> BrushProperties;
    TObjectPtr<UDynamicMeshBrushSculptProperties> SculptProperties;
    TObjectPtr<UBrushRemeshProperties> RemeshProperties;

    static constexpr int ShiftModifierID = 1;

protected:
    UDynamicMeshComponent* GetComponent() const;
    /** Makes the stamper work on the target's current mesh; false when there is none. */
    bool SyncWithMesh();
    bool HitInLocalSpace(const FRay& WorldRay, FVector3d& PositionOut, FVector3d& NormalOut, FRay& LocalRayOut) const;
    void BeginStroke(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay);
    /** Stamps from the last stamp towards Position, one per spacing step. */
    void ContinueStroke(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay);
    void EndStroke();
    void Stamp(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay);
    FMeshSculptStamp MakeStamp(const FVector3d& Position, const FVector3d& Normal, const FRay& LocalRay) const;
    double RemeshEdgeLength(bool bSmoothing) const;

    TWeakObjectPtr<UWorld> TargetWorld;
    bool bRemeshingAllowed = false;
    bool bSmoothModifier = false;
    bool bInStroke = false;
    double BrushRadius = 1.0;
    double BoundsMaxDim = 1.0;
    FTransform TargetTransform = FTransform::Identity;
    std::unique_ptr<FMeshSculptStamper> Stamper;
    /** Saves what the stroke's stamps change, for its undo step. */
    std::unique_ptr<FMeshRegionChangeRecorder> StrokeRecorder;
    /** Every stroke of this tool, oldest first, shared with its undo record. */
    std::vector<std::shared_ptr<FSculptStrokeRecord>> Strokes;
    /** Reverts the strokes the mesh holds and records that as one change. */
    void RevertStrokes();
    FVector3d LastStampPosition = FVector3d(0, 0, 0);
    FVector3d StrokePlaneOrigin = FVector3d(0, 0, 0);
    FVector3d StrokePlaneNormal = FVector3d(0, 0, 1);
    bool bStrokeTopologyChanged = false;
    /** The mesh's change stamp after this tool's last edit. */
    uint64 KnownChangeStamp = 0;
    /** Undo and redo of strokes name what they wrote: the stamper's index follows those alone. */
    void OnTargetMeshChanged(UDynamicMesh* Container, const FDynamicMeshChangeInfo& Change);
    TWeakObjectPtr<UDynamicMesh> WatchedMesh;
    FDelegateHandle WatchedMeshHandle;
};

class UDynamicMeshSculptToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UDynamicMeshSculptToolBuilder, UInteractiveToolBuilder)

    /** Handed to every tool built. */
    bool bEnableRemeshing = false;

    /** Exactly one selected object can be read and committed as a dynamic mesh. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the remeshing switch, the state's world and the selected target. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    virtual UDynamicMeshSculptTool* CreateNewTool(const FToolBuilderState& SceneState) const;

    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
