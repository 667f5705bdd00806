#pragma once

// The "Label" tool: embosses a line or block of text onto one mesh object. The user types the text
// in the panel, clicks or drags on the object to place the label, and sizes, turns and raises it
// with the panel or right-button drags (Shift+Ctrl: size, Shift: rotation, Ctrl: height). The text
// is raised along the surface normals ("Wrap") or along the label's normal ("Straight"); on accept
// the label region of the mesh is replaced by the text patch, welded into the hole along its border
// only (other open edges of the mesh stay open), as one undo step.
//
// Each frame the tick runs, in order: a pending text change (one generation of the text component
// at a time), a pending placement (label frame and region under it) and a pending patch rebuild.

#include "Generators/ExtrudedPolygonsGenerator.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Math/Frame3.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "Tools/Label/QKLabelPatch.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace UE::Geometry
{
class FMeshIndexMappings;
}

class AActor;
class UDynamicMeshSO;
class UPreviewMesh;
class URightClickDragClutchMechanic;
class UText3DComponent;
class UWorld;

enum class EQKMeshLabelOffsetMode : uint8
{
    Wrapped = 0,
    Fixed = 1,
};
DECLARE_ENUM(EQKMeshLabelOffsetMode);

class UQKMeshLabelToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKMeshLabelToolSettings, UInteractiveToolPropertySet)

    /** The label text; line breaks separate lines. */
    FString Text = "Label";
    /** Height of one text line, in scene units. */
    float CharHeight = 10.0f;
    /** Turn of the label about the surface normal, in degrees. */
    float Rotation = 0.0f;
    /** How far the text stands out of the surface; negative values sink it. */
    float Height = 1.0f;
    EQKMeshLabelOffsetMode OffsetMode = EQKMeshLabelOffsetMode::Fixed;
};

class UQKMeshLabelTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKMeshLabelTool, UInteractiveTool)

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    /** Action 10100 "SuperQ" on Q: toggles OffsetMode. */
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    /** True once the label has a region and text triangles. */
    bool CanAccept() const override { return !RegionTriangles.empty() && !TextTriangles.empty(); }

    /** Every setting but the text back to its default. */
    virtual void ResetSettingsToDefaults();

    // Input: a press or drag on the object places the label; everything else is the base's.
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    /** The right-drag clutch: Shift+Ctrl sizes, Shift turns, Ctrl raises (see the class comment). */
    void OnClutchDragDelta2D(float DeltaX, float DeltaY);

    /** The text component's glyphs into TextPolygons and TextBounds, centred on the bounds. */
    void RebuildTextMesh();
    /** The label frame at LastHit and the region under it; then the patch is due. */
    void UpdatePlacement();
    /** The patch from the region and the glyphs, shown in TextPreviewMesh. */
    void UpdateLabelMesh();

    TObjectPtr<URightClickDragClutchMechanic> ResizeClutchMechanic;
    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKMeshLabelToolSettings> Settings;
    TObjectPtr<UDynamicMeshSO> TargetMeshSO;
    TObjectPtr<UPreviewMesh> TargetPreviewMesh;
    TObjectPtr<UPreviewMesh> TextPreviewMesh;
    TObjectPtr<AActor> TextComponentActor;
    TObjectPtr<UText3DComponent> TextComponent;

    std::unordered_set<int32> RegionTriangles;
    std::unordered_set<int32> TextTriangles;
    /** The shown patch's seam: (patch vertex, target vertex) pairs. */
    std::vector<std::pair<int32, int32>> SeamVertices;
    struct FLabelHit
    {
        bool bHit = false;
        int32 TriangleID = -1;
        FVector Position = FVector(0, 0, 0);
        FVector Normal = FVector(0, 0, 1);
    } LastHit;
    /** The label's frame in the object's local space. */
    UE::Geometry::FFrame3d LabelFrame;
    int32 NumTextLines = 1;
    bool bTextChanged = false;
    bool bWaitingForText = false;
    /** Glyph shapes in the label plane (x towards the reader's right, y up), centred on TextBounds. */
    std::vector<UE::Geometry::FPolygonWithHoles2d> TextPolygons;
    FVector2d TextBoundsMin = FVector2d(0, 0), TextBoundsMax = FVector2d(0, 0);
    QK::FLabelRegion Region;
    bool bPlacementPending = false;
    bool bLabelMeshPending = false;

private:
    bool HitTarget(const FInputDeviceRay& Ray, FLabelHit& HitOut) const;
    void OnTextGenerated();
    void CommitLabel();
    /** Welds the appended patch (PatchMaps: patch to Mesh ids) into the hole along SeamVertices only. */
    void WeldSeam(UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FMeshIndexMappings& PatchMaps) const;
};

class UQKMeshLabelToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKMeshLabelToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
