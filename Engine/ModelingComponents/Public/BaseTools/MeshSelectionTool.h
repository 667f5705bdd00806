#pragma once

// UMeshSelectionTool: selects triangles of one mesh with a brush or a click, and edits the selection
// (all, invert, grow, shrink, flood fill, optimize, smooth border) or the mesh through it (delete,
// disconnect, separate into a new object, flip, new polygroup). Painting adds to the selection; with
// Ctrl held it removes. Every stroke, selection edit and mesh edit is an undo step while the tool runs
// (they expire with it); accept writes mesh edits back to the target (and creates separated parts) as
// one step, and a selection alone changes nothing in the scene.

#include "BaseBehaviors/ClickDragBehavior.h"
#include "BaseTools/BrushBaseProperties.h"
#include "BehaviorTargetInterfaces.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolChange.h"
#include "SingleSelectionTool.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <optional>
#include <vector>

class UMeshElementsVisualizer;
class UPreviewMesh;

enum class EMeshSelectionToolPrimaryMode : int32
{
    /** Triangles around the hit, connected to it, within the brush. */
    Brush = 0,
    /** Every triangle within the brush sphere, connected or not. */
    VolumetricBrush = 1,
    /** The brush, keeping only triangles facing within AngleTolerance of the hit. */
    AngleFiltered = 2,
    /** The brush, keeping only triangles the camera sees. */
    Visible = 3,
    /** The whole connected part under the click. */
    AllConnected = 4,
    /** The whole polygroup under the click. */
    AllInGroup = 5,
    /** The UV island under the click (connected without crossing UV seams). */
    ByUVIsland = 8,
    /** Connected triangles facing within AngleTolerance of the hit, however far. */
    AllWithinAngle = 9,
};
DECLARE_ENUM(EMeshSelectionToolPrimaryMode);

enum class EMeshFacesColorMode : int32
{
    None = 0,
    ByGroup = 1,
    ByMaterialID = 2,
    ByUVIsland = 3,
};
DECLARE_ENUM(EMeshFacesColorMode);

enum class EMeshSelectionToolActions : uint8
{
    NoAction = 0,
    SelectAll = 1,
    ClearSelection = 3,
    InvertSelection = 4,
    GrowSelection = 5,
    ShrinkSelection = 6,
    ExpandToConnected = 7,
    OptimizeSelection = 10,
    DeleteSelected = 11,
    DisconnectSelected = 12,
    SeparateSelected = 13,
    FlipSelected = 15,
    CreateGroup = 16,
    SmoothBoundary = 17,
};
DECLARE_ENUM(EMeshSelectionToolActions);

class UMeshSelectionToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UMeshSelectionToolProperties, UInteractiveToolPropertySet)

    EMeshSelectionToolPrimaryMode SelectionMode = EMeshSelectionToolPrimaryMode::Brush;
    /** Degrees, for the angle modes. */
    float AngleTolerance = 5.0f;
    /** Let the brush and clicks hit triangles facing away from the camera. */
    bool bHitBackFaces = true;
    EMeshFacesColorMode FaceColorMode = EMeshFacesColorMode::None;
};

/** The tool's whole editable state at one step: mesh, selection, parts split off for new objects. */
struct FMeshSelectionToolState
{
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> Mesh;
    /** Shared between recorded states; the tool copies it before writing when it is shared. */
    std::shared_ptr<std::vector<uint8>> Selected;
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> Separated;
    bool bMeshEdited = false;
};

class UMeshSelectionTool : public USingleSelectionTool, public IClickDragBehaviorTarget
{
    OBJECT_BODY(UMeshSelectionTool, USingleSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Copies the target's mesh into a preview that stands in for the target; creates the settings,
        the element lines and the brush input. */
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    /** Carried out at the next tick. */
    void RequestAction(EMeshSelectionToolActions Action) { PendingAction = Action; }
    /** Runs Action now, as one undo step when it changed anything. */
    void ApplyAction(EMeshSelectionToolActions Action);
    /** Makes the selection's border less ragged (undo step "Smooth Selection Boundary"). */
    void SmoothSelectionBoundary();
    /** The brush radius in world units from BrushProperties and the mesh's size. */
    void RecalculateBrushRadius();
    double GetBrushRadius() const { return BrushRadius; }

    bool IsTriangleSelected(int32 TriangleID) const;
    std::vector<int32> GetSelectedTriangles() const;
    const UE::Geometry::FDynamicMesh3& GetEditedMesh() const { return *State.Mesh; }

    // IClickDragBehaviorTarget
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;

    /** Puts a recorded state back (undo and redo of the tool's steps). */
    void RestoreState(const FMeshSelectionToolState& Restored);
    bool IsShutDown() const { return bShutDown; }

    TObjectPtr<UMeshSelectionToolProperties> SelectionProps;
    TObjectPtr<UBrushBaseProperties> BrushProperties;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    TObjectPtr<UMeshElementsVisualizer> MeshElementsDisplay;
    EMeshSelectionToolActions PendingAction = EMeshSelectionToolActions::NoAction;
    /** Set to rebuild the preview's display from the mesh at the next tick. */
    bool bFullMeshInvalidationPending = false;

protected:
    /** Selects (or with Ctrl deselects) what the current mode picks at the ray; false on a miss. */
    bool StampAtRay(const FRay& WorldRay);
    std::optional<int32> HitTriangle(const FRay& WorldRay, FVector& LocalHitOut) const;
    std::vector<int32> PickTriangles(int32 HitTriangleID, const FVector& LocalHit) const;
    /** Records "State before → current" as one undo step. */
    void EmitStep(const FMeshSelectionToolState& Before, const FText& Description);
    void SetSelection(std::vector<uint8> Selected);
    void SetMesh(std::shared_ptr<const UE::Geometry::FDynamicMesh3> Mesh, std::vector<uint8> Selected);
    void UpdateDisplay();
    void UpdateSelectionDisplay();
    std::vector<uint8> MutableSelection() const { return *State.Selected; }

    TWeakObjectPtr<UWorld> TargetWorld;
    FTransform TargetTransform;
    FMeshSelectionToolState State;
    std::optional<FMeshSelectionToolState> StrokeStart;
    double BrushRadius = 1.0;
    FVector LastBrushPosition = FVector(0, 0, 0);
    bool bHaveBrushPosition = false;
    bool bRemoving = false;
    bool bShutDown = false;
};

class UMeshSelectionToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UMeshSelectionToolBuilder, UInteractiveToolBuilder)

    /** Exactly one selected object can be read and committed as a dynamic mesh. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the selected target and the state's world. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** A new tool with the state's tool manager as outer; subclasses make their own class. */
    virtual UMeshSelectionTool* CreateNewTool(const FToolBuilderState& SceneState) const;

    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
