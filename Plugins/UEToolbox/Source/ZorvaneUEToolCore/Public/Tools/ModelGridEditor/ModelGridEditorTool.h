#pragma once

// UModelGridEditorTool: builds and paints a block model on a ModelGrid, either the grid of an
// existing grid actor or a new empty grid. All edits go to a working copy (FModelGridEditorState);
// the scene is written only on accept, in one undo transaction ("Update Grid" or "New Grid
// Actor"); cancel writes nothing. Each stroke, gizmo drag or shape edit is one undo step "Edit
// Grid" while the tool runs. Strokes are applied by the portable edit machine; the chunks a stroke
// touched are remeshed into the grid preview in parallel and their picking data is rebuilt on a
// background task. Game thread only.

#include "BehaviorTargetInterfaces.h"
#include "Delegates/Delegate.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolQueryInterfaces.h"
#include "Math/Frame3.h"
#include "Math/IntVector.h"
#include "Tools/ModelGridEditor/ModelGridEditSubToolHost.h"
#include "Tools/ModelGridEditor/ModelGridEditorToolProperties.h"
#include "ToolContextInterfaces.h"
#include "ToolSceneQueriesUtil.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class AZVModelGridActor;
class UBoxRegionClickGizmo;
class UConstructionPlaneMechanic;
class UDragAlignmentMechanic;
class UEdgeOnAxisGizmo;
class UUnitCellRotationGizmo;
class UMaterialInstanceDynamic;
class UPreviewMesh;
class UWorld;
class UZVGridMaterialSet;
class UZVModelGridPreview;
struct FModelGridEditorState;
namespace ZV
{
class ModelGrid;
struct ModelGridCell;
}

DECLARE_MULTICAST_DELEGATE_OneParam(FOnModelGridEditingModeChanged, EModelGridEditorToolType);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnModelGridCellTypeChanged, EModelGridDrawCellType);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnModelGridDrawModeChanged, EModelGridDrawMode);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnModelGridPaintModeChanged, EModelGridPaintMode);

class UModelGridEditorTool : public UInteractiveTool,
                             public IInteractiveToolNestedAcceptCancelAPI,
                             public IInteractiveToolCameraFocusAPI,
                             public IClickBehaviorTarget,
                             public IClickDragBehaviorTarget,
                             public IHoverBehaviorTarget,
                             public IMouseWheelBehaviorTarget
{
    OBJECT_BODY(UModelGridEditorTool, UInteractiveTool)

public:
    static constexpr int32 NoKey = std::numeric_limits<int32>::max();

    UModelGridEditorTool();
    ~UModelGridEditorTool() override;

    // Before Setup.
    void SetWorld(UWorld* World);
    /** Null makes the tool create a new grid. */
    void SetTargetGridActor(AZVModelGridActor* Actor);

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    /** True once the working grid holds a written key. */
    bool CanAccept() const override;
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;

    // Strokes.
    virtual void OnStrokeBegin(const FRay& WorldRay, const FVector2D& ScreenPosition, bool bFromClick);
    virtual void OnStrokeUpdate(const FRay& WorldRay, const FVector2D& ScreenPosition);
    virtual void OnStrokeEnd(const FRay& WorldRay, const FVector2D& ScreenPosition);
    virtual bool IsShiftDown() const { return bShiftDown; }
    virtual bool IsCtrlDown() const { return bCtrlDown; }
    /** Named toggles of the toggle-button groups; names compare without case; unknown names read false. */
    virtual bool GetToggleValue(FString ToggleName);
    virtual void SetToggleValue(FString ToggleName, bool bValue);

    // Mode setters: each does nothing for an unchanged value.
    void SetEditingMode(EModelGridEditorToolType NewMode);
    void SetCellType(EModelGridDrawCellType NewType);
    void SetDrawMode(EModelGridDrawMode NewMode);
    void SetPaintMode(EModelGridPaintMode NewMode);

    /** The grid cell type (EModelGridCellType value) drawn for a cell-type setting. */
    static int32 ToGridCellType(EModelGridDrawCellType CellType);
    /** Grid-local unit axis (1..3 = X..Z) turned to face against RayDirection. */
    static FVector GetWorkPlaneNormal(int32 Axis, const UE::Geometry::FFrame3d& GridFrame, const FVector& RayDirection);

    // IInteractiveToolNestedAcceptCancelAPI
    bool SupportsNestedCancelCommand() override { return true; }
    bool CanCurrentlyNestedCancel() override;
    bool ExecuteNestedCancelCommand() override;

    // IInteractiveToolCameraFocusAPI
    bool SupportsWorldSpaceFocusBox() override { return true; }
    FBox GetWorldSpaceFocusBox() override;
    bool SupportsWorldSpaceFocusPoint() override { return true; }
    bool GetWorldSpaceFocusPoint(const FRay& WorldRay, FVector& PointOut) override;

    // Input targets.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override;
    FInputRayHit ShouldRespondToMouseWheel(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnMouseWheelScrollUp(const FInputDeviceRay&) override {}
    void OnMouseWheelScrollDown(const FInputDeviceRay&) override {}

    // Cell selection and shape editing.
    void SelectCell(const FIntVector& Key);
    void ClearSelection();
    void RefreshSelectionGizmos();
    void RotateSelectedCell(int32 Axis, int32 Direction);
    /** A solid cell becomes a slab (1 face), ramp (2) or corner (3) facing the given local normals. */
    void OnBoxPartClicked(int32 NumFaces, const std::vector<FVector>& FaceNormals);
    /** Gizmo 0 sets a slab's or ramp's height, gizmo 1 a ramp's run, from a length along it. */
    void OnEdgeGizmoValueChanged(int32 GizmoIndex, double Value);
    void OnEdgeGizmoBeginDrag();
    void OnEdgeGizmoEndDrag();
    void OnRSTPropertiesModified();

    /** The grid object of an accepted new grid: an actor in TargetWorld holding a copy of Grid, placed
        at Placement; null when none could be made. Runs inside the accept's undo transaction.
        Applications that keep grids as scene objects override it. */
    virtual AZVModelGridActor* EmitNewGridActor(const ZV::ModelGrid& Grid, const FTransform& Placement);

    /** Records the machine's open change, if any, as one undo step, and merges its dirty keys. */
    void EmitGridChange();
    void UpdatePreviews();
    /** Merges the machine's modified keys into RemeshBounds and ChunkUpdateBounds. */
    void AccumulateDirtyBounds();
    void UpdateDirtyChunks();
    /** Re-meshes what the last changes touched and refreshes collision and chunks (undo, redo). */
    void OnGridDeltaApplied();

    /** What world queries pass over: the tool's own drawings (the chunk preview, the one-cell preview). */
    ToolSceneQueriesUtil::FVisibleObjectQueryIgnore GetOwnPreviewObjects() const;
    /** True while a stroke holds the edit machine's change open (press to release). */
    bool IsStrokeHeld() const;
    /** True from Setup to Shutdown: only then does the working grid take edits. */
    bool IsEditingGrid() const { return EditorState && bRunning; }
    FModelGridEditorState* GetEditorState() const { return EditorState.get(); }
    UZVModelGridPreview* GetPreview() const;
    bool IsCellSelected() const { return bCellSelected; }
    FIntVector GetSelectedKey() const { return SelectedKey; }
    FIntVector GetHoverCellKey() const { return HoverCellKey; }
    bool HasHoverTarget() const { return bHasHoverTarget; }
    int32 GetGridChangeCount() const { return GridChangeCount; }
    int32 GetNestedCancelCount() const { return NestedCancelCount; }
    const std::vector<FIntVector>& GetPreviewCells() const { return PreviewCells; }

    TObjectPtr<UModelGridEditorToolProperties> Settings;
    TObjectPtr<UModelGridEditorTool_ModelProperties> ModelSettings;
    TObjectPtr<UModelGridEditorTool_PaintProperties> PaintSettings;
    TObjectPtr<UModelGridEditorTool_BrushProperties> BrushSettings;
    TObjectPtr<UModelGridEditorTool_ColorProperties> ColorSettings;
    TObjectPtr<UModelGridEditorTool_FillLayerProperties> FillLayerSettings;
    TObjectPtr<UModelGridEditorTool_MiscProperties> MiscSettings;
    TObjectPtr<UModelGridStandardRSTCellProperties> CellSettings_StandardRST;
    TWeakObjectPtr<UWorld> TargetWorld;
    TWeakObjectPtr<AZVModelGridActor> ExistingActor;
    TObjectPtr<UZVModelGridPreview> PreviewGeometry;
    TObjectPtr<UZVGridMaterialSet> GridMaterialSet;
    TObjectPtr<UMaterialInstanceDynamic> ActiveMaterial;
    TObjectPtr<UConstructionPlaneMechanic> PlaneMechanic;
    TObjectPtr<UDragAlignmentMechanic> DragAlignmentMechanic;
    TObjectPtr<UPreviewMesh> DrawPreviewMesh;
    TObjectPtr<UUnitCellRotationGizmo> UnitCellRotationGizmo;
    TObjectPtr<UEdgeOnAxisGizmo> EdgeGizmoA;
    TObjectPtr<UEdgeOnAxisGizmo> EdgeGizmoB;
    TObjectPtr<UBoxRegionClickGizmo> BoxPartsClickGizmo;

    FOnModelGridEditingModeChanged OnEditingModeChanged;
    FOnModelGridCellTypeChanged OnCellTypeChanged;
    FOnModelGridDrawModeChanged OnDrawModeChanged;
    FOnModelGridPaintModeChanged OnPaintModeChanged;

protected:
    friend class FModelGridEditorSubToolHost;

    // Set-up steps.
    void SetupEditorState();
    void TakeExistingGrid();
    void SetupMeshing();
    void SetupPlaneMechanic();
    void SetupPropertySets();
    void SetupSymmetryItems();
    void RebuildMaterialList();
    void SetupFillLayerItems();
    void SetupCellShapeProperties();
    void SetupHitTargetToggles();
    void SetupSubTools();
    void SetupSelectionGizmos();
    void ShutdownSelectionGizmos();
    /** Places the gizmos that suit the selected cell's type, without hiding the others. */
    void PlaceSelectionGizmos(const ZV::ModelGridCell& Cell);
    void WriteBackOnAccept();

    // Stroke support.
    void ApplySettingsToEditMachine(const FRay& WorldRay);
    /** The selected list entry's material, as the cell index the material table resolves to it. */
    void ApplyPaintMaterialToEditMachine();
    int32 GetStrokeOperationCode(bool bFromClick) const;
    void FlushStrokeCells();
    void ApplyModeSwitch(EModelGridEditorToolType NewMode);
    void FinishModeSetter();
    void UpdateModeUI();
    void UpdateRSTOptionLists();
    void UpdateCellPreviewMesh();
    void RemeshDirtyChunks();
    bool IsAddEditWithoutCtrl() const;

    // Input support.
    void UpdateActiveSubTool();
    EModelGridStrokeMode GetStrokeMode() const;
    void SetHoverTarget(bool bHasTarget, const FIntVector& Key, const UE::Geometry::FFrame3d& LocalFrame);
    void AppendStrokeCell(const FIntVector& Key, const FVector& LocalPoint, const FVector& LocalNormal);
    bool CanEditCell(const FIntVector& Key) const;

    // Actions.
    void PickColorUnderCursor(bool bEraseColor);
    void PickDrawPlaneUnderCursor();
    void RotateAboutZ(int32 Direction);
    void UpdatePreviewCells();
    void SetDrawOrPaintTool(EModelGridDrawMode DrawMode, EModelGridPaintMode PaintMode);

    // Selection support.
    bool ReadSelectedCell(ZV::ModelGridCell& OutCell) const;
    void WriteSelectedCell(const ZV::ModelGridCell& Cell);
    void WriteCellAt(const FIntVector& Key, const ZV::ModelGridCell& Cell);
    /** One undo step turning the cell at Key (when it was selected and holds a shape). */
    void RotateCellAt(const FIntVector& Key, bool bSelected, int32 Axis, int32 Direction);
    void ApplyCellShapeToRSTProperties(const ZV::ModelGridCell& Cell);
    void MakeCellShapeFromRSTProperties(ZV::ModelGridCell& Cell) const;

    std::unique_ptr<FModelGridEditorState> EditorState;
    std::vector<TObjectPtr<UMaterialInterface>> ActiveMaterials;

    bool bShiftDown = false;
    bool bCtrlDown = false;
    FRay LastInputRay;
    bool bInClickHandler = false;
    bool bHovering = false;
    bool bHasHoverTarget = false;
    FIntVector HoverCellKey;
    UE::Geometry::FFrame3d HoverFrame;
    FVector HoverOrigin = FVector(0, 0, 0);
    FIntVector HoverAxisNormal = FIntVector(0, 0, 1);

    bool bCellSelected = false;
    FIntVector SelectedKey;
    FIntVector RSTEditedKey = FIntVector(NoKey, NoKey, NoKey);

    bool bRunning = false;
    /** The "ShowGrid" value last given to ActiveMaterial (-1: none yet). */
    float AppliedShowGrid = -1.0f;
    bool bPreviewDirty = false;
    int32 GridChangeCount = -1;
    int32 NestedCancelCount = 0;

    /** Shape edits asked for while a stroke was held: each would close the stroke's change, so they
        run, in order, once the stroke's own step is recorded. */
    std::vector<std::function<void()>> EditsAfterStroke;
    /** Queues Edit after the held stroke and answers true; false (nothing queued) when none is held. */
    bool DeferWhileStrokeHeld(std::function<void()> Edit);
    void RunEditsAfterStroke();

    std::vector<FModelGridStrokeCell> StrokeCells;
    std::shared_ptr<IModelGridEditSubToolHost> SubToolHost;
    std::shared_ptr<IModelGridEditSubTool> PaintSubTool;
    std::shared_ptr<IModelGridEditSubTool> EraseSubTool;
    std::shared_ptr<IModelGridEditSubTool> ReplaceSubTool;
    std::shared_ptr<IModelGridEditSubTool> AddSubTool;
    std::shared_ptr<IModelGridEditSubTool> SelectSubTool;
    std::shared_ptr<IModelGridEditSubTool> ActiveSubTool;

    FViewCameraState CameraState;
    std::vector<FIntVector> PreviewCells;

    std::shared_ptr<FZVEnumButtonsTarget> FillModeTarget;
    std::shared_ptr<FZVEnumButtonsTarget> FillOperationTarget;
    std::shared_ptr<FZVEnumButtonsTarget> DirectionTarget;
    std::shared_ptr<FZVEnumButtonsTarget> DimensionTypeTarget;
};

/** Builds the editor for exactly one selected grid actor. */
class UModelGridEditorToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UModelGridEditorToolBuilder, UInteractiveToolBuilder)

public:
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    virtual UModelGridEditorTool* CreateNewTool(const FToolBuilderState& SceneState) const;
};
