#pragma once

// The "Auto UV" tool: lays out new UVs for one mesh object with the patch-based UV generator,
// computed in the background on a copy and shown live, either with the object's own materials or
// with a UV checkerboard and seam lines. When the object had triangles without UVs at start the tool
// can lay out only those and keep every existing UV. Accept writes the result to the object as one
// undoable mesh replacement; cancel leaves the object untouched.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"

#include <memory>
#include <vector>

class UDynamicMeshSO;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UMeshOpPreviewWithBackgroundCompute;
class UZVAppMeshElementsVisualizerExt;
class UWorld;
class FQKAutoUVOpFactory;

enum class EQKAutoUVVisualizationMode : uint8
{
    Shaded = 0,
    UVs = 1,
};
DECLARE_ENUM(EQKAutoUVVisualizationMode);

class UQKAutoUVToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKAutoUVToolSettings, UInteractiveToolPropertySet)

    /** Lay out only triangles without UVs; set at start from whether the object has any. */
    bool bRegenerateUnsetOnly = true;
    int32 TargetPatchCount = 100;
    float PatchNormalWeight = 1.0f;
    int32 SmoothingSteps = 5;
    float SmoothingAlpha = 0.25f;
    float MergingDistortionThreshold = 1.2f;
    /** Degrees. */
    float MergingAngleThreshold = 45.0f;
};

class UQKAutoUVTool_VisualizationOptions : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKAutoUVTool_VisualizationOptions, UInteractiveToolPropertySet)

    EQKAutoUVVisualizationMode VisualizationMode = EQKAutoUVVisualizationMode::UVs;
    bool bShowBorders = true;
    bool bShowUVSeams = true;
    bool bShowNormalSeams = false;
    /** Checker tiles across the unit UV range. */
    float CheckerDensity = 100.0f;
};

class UQKAutoUVTool : public UInteractiveTool
{
    OBJECT_BODY(UQKAutoUVTool, UInteractiveTool)

    UQKAutoUVTool();
    ~UQKAutoUVTool() override;

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    /** Once a finished, non-empty result is shown. */
    bool CanAccept() const override;

    virtual void ResetSettingsToDefaults();
    /** Overlays after the visualisation options; checker or the object's materials after the mode. */
    void UpdateVisualization();

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UDynamicMeshSO> TargetMeshSO;
    TObjectPtr<UQKAutoUVToolSettings> Settings;
    TObjectPtr<UQKAutoUVTool_VisualizationOptions> VisualizationOptions;
    TObjectPtr<UMeshOpPreviewWithBackgroundCompute> EditCompute;
    TObjectPtr<UMaterialInstanceDynamic> CheckerMaterial;
    std::vector<TObjectPtr<UMaterialInterface>> OriginalMaterials;
    TObjectPtr<UZVAppMeshElementsVisualizerExt> MeshElementsDisplay;

    /** At set-up some triangle of UV layer 0 had no UVs: only then can the unset-only layout run. */
    bool bMeshHasUnsetUVs = false;
    uint8 LastVisualizationMode = uint8(EQKAutoUVVisualizationMode::UVs);

private:
    std::unique_ptr<FQKAutoUVOpFactory> OperatorFactory;
};

class UQKAutoUVToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKAutoUVToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** The preview shows smooth shading without group colours. */
    void PostSetupTool(UInteractiveTool* Tool, const FToolBuilderState& SceneState) const override;
};
