#pragma once

// The "Compare" tool: compares exactly two selected mesh objects, the target (first) and the
// reference (second). It hides both and shows copies of their meshes placed with the target's
// transform, with the part of the target outside the reference (green) and the part of the
// reference outside the target (red), computed once at start with the mesh boolean. Presets and
// three hotkeys switch between views. The tool only displays; the scene is never changed.

#include "BehaviorTargetInterfaces.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "UObject/WeakObjectPtr.h"

#include <vector>

class UDynamicMeshSO;
class UMaterialInstanceDynamic;
class UPreviewMesh;
class UWorld;

enum class EQKCompareMeshToolPreset : uint8
{
    Custom = 0,
    Original = 1,
    Reference = 2,
    Added = 3,
    Removed = 4,
    Deltas = 5,
    LastPreset = 6,
};
DECLARE_ENUM(EQKCompareMeshToolPreset);

enum class EQKCompareMeshToolDisplayMode : uint8
{
    Visible = 0,
    Hidden = 1,
    Transparent = 2,
};
DECLARE_ENUM(EQKCompareMeshToolDisplayMode);

class UQKCompareMeshesToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKCompareMeshesToolSettings, UInteractiveToolPropertySet)

    EQKCompareMeshToolPreset Preset = EQKCompareMeshToolPreset::Deltas;
    /** Show the part of the target that the reference lacks. */
    bool bShowRemoved = true;
    /** Show the part of the reference that the target lacks. */
    bool bShowAdded = true;
    EQKCompareMeshToolDisplayMode ShowA = EQKCompareMeshToolDisplayMode::Transparent;
    EQKCompareMeshToolDisplayMode ShowB = EQKCompareMeshToolDisplayMode::Hidden;
};

class UQKCompareMeshesTool : public UInteractiveTool, public IClickBehaviorTarget, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(UQKCompareMeshesTool, UInteractiveTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    virtual void ResetSettingsToDefaults();

    /** Writes the display settings of Preset (Custom and other values change nothing), then
        refreshes the display. */
    void ApplyPreset(EQKCompareMeshToolPreset Preset);
    /** Shows, hides or makes see-through the copies and the difference volumes as the settings say. */
    void UpdateVisibility();

    // Input targets: they only follow the modifiers.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    FInputRayHit IsHitByClick(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnClicked(const FInputDeviceRay&) override {}
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnClickPress(const FInputDeviceRay&) override {}
    void OnClickDrag(const FInputDeviceRay&) override {}
    void OnClickRelease(const FInputDeviceRay&) override {}
    void OnTerminateDragSequence() override {}
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnBeginHover(const FInputDeviceRay&) override {}
    bool OnUpdateHover(const FInputDeviceRay&) override { return false; }
    void OnEndHover() override {}

    TWeakObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKCompareMeshesToolSettings> Settings;
    std::vector<TObjectPtr<UDynamicMeshSO>> TargetMeshes;
    TObjectPtr<UDynamicMeshSO> CompareTarget;
    FTransform TargetTransform;
    TObjectPtr<UDynamicMeshSO> CompareReference;
    TObjectPtr<UPreviewMesh> TargetCopy;
    TObjectPtr<UPreviewMesh> ReferenceCopy;
    /** Target minus reference (green). */
    TObjectPtr<UPreviewMesh> TargetPreview;
    /** Reference minus target (red). */
    TObjectPtr<UPreviewMesh> ReferencePreview;
    TObjectPtr<UMaterialInstanceDynamic> TransparentObjMaterial;

private:
    UPreviewMesh* MakePreview(bool bDefaultMaterial);
    void ComputeDifferences();

    bool bShiftDown = false;
    bool bCtrlDown = false;
};

class UQKCompareMeshesToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKCompareMeshesToolBuilder, UInteractiveToolBuilder)

public:
    /** Exactly two mesh objects are selected. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
