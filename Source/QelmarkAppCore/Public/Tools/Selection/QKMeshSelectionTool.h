#pragma once

// UQKMeshSelectionTool: edits the triangle selection of one mesh scene object. A brush selects the
// triangles inside a sphere or inside a disc unwrapped over the surface, a lasso drawn on the screen
// selects what it encloses, double-clicks add boundary rings and groups, Shift + right-drag resizes
// the brush and Ctrl + right-drag grows or shrinks the selection by distance over the surface. The
// commands of ZV::MeshSelectionEdits work on the selection from the panel and the hotkeys. The
// selection lives in the object itself: each stroke, lasso and command is an undo step of the
// scene's history when it happens, and ending the tool keeps everything (there is no accept).

#include "BaseTools/DynamicMeshSculptTool.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Math/Frame3.h"
#include "Math/Transform.h"
#include "ToolContextInterfaces.h"
#include "Tools/Common/QKModifierInputTargets.h"

#include <memory>
#include <unordered_set>
#include <vector>

class UBrushStampIndicator;
class UDynamicMeshSO;
class UPolyLassoMarqueeMechanic;
class UPreviewMesh;
class URightClickDragClutchMechanic;
struct FCameraPolyLasso;
struct FZVHitResult;

enum class EQKMeshSelectionBrushMode : int32
{
    /** Triangles inside a sphere around the hit. */
    Sphere = 0,
    /** Triangles inside a geodesic disc around the hit, grown over the surface. */
    Unwrap = 1,
    /** Triangles inside a lasso drawn on the screen. */
    Lasso = 2,
    /** The number of modes; never a mode. */
    LAST_SELECTION_MODE = 3,
};
DECLARE_ENUM(EQKMeshSelectionBrushMode);

class UQKMeshSelectionToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKMeshSelectionToolProperties, UInteractiveToolPropertySet)

    UQKMeshSelectionToolProperties();

    /** The tool reads the adaptive size; set-up maps it onto a world range taken from the target's size. */
    FBrushToolRadius BrushSize;
    EQKMeshSelectionBrushMode BrushType = EQKMeshSelectionBrushMode::Unwrap;
    /** A triangle counts as inside when one vertex is inside, rather than all three. */
    bool bBrushLoose = false;
    /** Only triangles facing the camera are selected. */
    bool bFrontFacing = true;
    /** Degrees between a triangle's normal and the brush hit normal that the unwrap brush may cross; 0 is no limit. */
    int32 AngleThreshold = 0;
};

/** The vertices of the current stamp (and their unwrap coordinates) and scratch sets of the stamp code. */
struct FQKBrushROI
{
    std::vector<int32> Vertices;
    std::vector<FVector2d> VertexUVs;
    /** Per vertex ID: 1 when the vertex is in Vertices (rebuilt with RebuildBrushROISet). */
    std::vector<uint8> VertexSet;
    /** The vertices whose VertexSet flag is on, so a rebuild clears only those. */
    std::vector<int32> VertexSetMembers;
    std::unordered_set<int32> TriangleScratch;
};

/** The distance field of one Ctrl + right-drag: per triangle the smallest and largest signed
    distance of its vertices from the selection border (negative inside). */
struct FQKSelectionExpander
{
    struct FEntry
    {
        int32 TriangleID = -1;
        double MinDistance = 0;
        double MaxDistance = 0;
    };
    std::unordered_set<int32> SeedEdges;
    std::unordered_set<int32> SeedVertices;
    std::unordered_set<int32> SelectedVertices;
    /** Sorted by MaxDistance, so a drag step only walks the entries below its threshold. */
    std::vector<FEntry> Entries;
    double Step = 0;
};

class UQKMeshSelectionTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKMeshSelectionTool, UInteractiveTool)

    UQKMeshSelectionTool();

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;
    void OnTick(float DeltaTime) override;
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;

    // Own operations, in slot order; each command runs the selection edit of the same name on the target.
    /** Every setting back to its default except the brush size, whose adaptive size becomes 0.3. */
    virtual void ResetSettingsToDefaults();
    virtual bool HasSelection() const;
    virtual void ClearSelection();
    virtual void SelectAll();
    virtual void InvertSelection();
    virtual void ExpandConnected();
    virtual void ExpandToGroups();
    virtual void InvertConnected();
    virtual void GrowSelection();
    virtual void ShrinkSelection();
    virtual void SelectLargest(bool bByArea);
    virtual void OptimizeSelection();
    virtual void DeleteSelectedTriangles();
    virtual void DisconnectTriangles();
    virtual void SeparateTriangles();
    virtual void AssignNewGroups();
    virtual void ClearGroups();

    /** The brush radius in the target's local units from the adaptive size and the world size range. */
    double GetBrushRadius() const;
    /** Adds Delta to the adaptive size, kept within 0 to 2. */
    void ChangeBrushSize(float Delta);
    /** Sphere, Unwrap, Lasso, then Sphere again. */
    void CycleBrushMode();
    /** Shows the circle indicator outside Sphere mode and the sphere in it. */
    void UpdateBrushDisplay();

    // Stamps, lasso and expansion (QKMeshSelectionStamps.cpp, QKMeshSelectionExpand.cpp).
    void ApplySphereStamp(const FZVHitResult& Hit, std::unordered_set<int32>& StampSet);
    void ApplyUnwrapStamp(const FZVHitResult& Hit, std::unordered_set<int32>& StampSet);
    void CollectVerticesInBall(const FVector3d& Center, double Radius);
    void VerticesToTriangles(std::unordered_set<int32>& StampSet, bool bRequireAllVertices);
    void FilterStampTriangles(std::unordered_set<int32>& StampSet, bool bUnwrap, int32 SeedTriangle);
    void OnLassoFinished(const FCameraPolyLasso& Lasso);
    void OnExpandDragStateChange(bool bEnded);
    void ComputeSignedDistances();
    void UpdateExpandPreview();
    void ClearExpandState();
    void RebuildBrushROISet();

    // Input (FQKModifierInputTargets overrides).
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay& ReleasePos) override;
    void OnTerminateDragSequence() override;
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;

    TObjectPtr<UDynamicMeshSO> TargetSO;
    TObjectPtr<UQKMeshSelectionToolProperties> Settings;
    TObjectPtr<URightClickDragClutchMechanic> ResizeClutchMechanic;
    TObjectPtr<URightClickDragClutchMechanic> ExpandClutchMechanic;
    TObjectPtr<UBrushStampIndicator> BrushIndicator;
    TObjectPtr<UPreviewMesh> BrushIndicatorMesh;
    TObjectPtr<UPolyLassoMarqueeMechanic> PolyLassoMechanic;

    /** World-space brush frame (Z along the surface normal), kept by hover and drag. */
    UE::Geometry::FFrame3d BrushFrame;
    /** The camera of the last render, and its position in the target's local frame. */
    FViewCameraState CameraState;
    FVector LocalEyePosition = FVector(0, 0, 0);
    std::vector<FVector3d> VertexNormals;
    std::shared_ptr<FQKBrushROI> BrushROI;
    std::vector<int32> VertexInLasso;

    std::unordered_set<int32> ExpandStartSelection;
    std::unordered_set<int32> ExpandedSelection;
    std::shared_ptr<FQKSelectionExpander> Expander;
    double ExpandAmount = 0;

protected:
    /** The nearest hit on the target; with bFrontFacingTest, hits on faces turned away count as none. */
    bool HitTarget(const FRay& WorldRay, FZVHitResult& OutHit, bool bFrontFacingTest) const;
    FVector3d ToLocal(const FVector& WorldPoint) const;
    void DragStep(const FInputDeviceRay& Ray);
    bool IsDoubleClick(const FVector2D& ScreenPosition) const;

    FVector2D LastPressScreenPosition = FVector2D(0, 0);
    int64 LastPressTime = 0;
    bool bLastPressValid = false;
    bool bInStroke = false;
};

class UQKMeshSelectionToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKMeshSelectionToolBuilder, UInteractiveToolBuilder)

    /** True when the scene has one mesh object to work on (QK::GetSingleSelectedMeshSO). */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
