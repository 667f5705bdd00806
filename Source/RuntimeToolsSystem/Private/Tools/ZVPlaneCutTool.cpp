/*
 * Extends the base plane cut tool with previews that follow the settings and wear the scene's
 * selected material. Setup registers a watcher on each setting it lists, so a value written
 * straight into BasicProperties, by a panel widget or by a reset, leads to InvalidatePreviews
 * without the writer calling the tool. The builder creates this class wherever the base tool would
 * be made.
 */
#include "Tools/ZVPlaneCutTool.h"

#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVPlaneCutTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVPlaneCutToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVPlaneCutTool::Setup()
{
    // The base setup comes first because the code below dereferences BasicProperties and walks
    // Previews.
    UPlaneCutTool::Setup();
    UPlaneCutToolProperties& Settings = *BasicProperties;
    const auto Invalidate = [this](bool) { InvalidatePreviews(); };
    Settings.WatchProperty<bool>(Settings.bFillCutHole, Invalidate);
    Settings.WatchProperty<bool>(Settings.bFillSpans, Invalidate);
    Settings.WatchProperty<bool>(Settings.bSimplifyAlongCut, Invalidate);
    Settings.WatchProperty<bool>(Settings.bKeepBothHalves, Invalidate);
    Settings.WatchProperty<float>(Settings.SpacingBetweenHalves, [this](float) { InvalidatePreviews(); });
    Settings.WatchProperty<bool>(Settings.bExportSeparatedPiecesAsNewMeshAssets, Invalidate);
    Settings.WatchProperty<bool>(Settings.bShowPreview, [this](bool) {
        UpdateVisibility();
        InvalidatePreviews();
    });
    // With no scene subsystem the lookup is skipped and Selected stays null, so the loop below
    // leaves each preview's standard materials alone.
    UMaterialInterface* Selected = UZVSceneSubsystem::GetInstance() ? ZV::GetSceneSelectedMaterial() : nullptr;
    for (const TObjectPtr<UMeshOpPreviewWithBackgroundCompute>& Preview : Previews)
    {
        ConfigurePreviewMeshComponent(Preview->PreviewMesh.Get(), Selected != nullptr, true, false);
        // Results arrive with the preview's standard materials, so those carry the look as well.
        if (Selected)
            Preview->ConfigureMaterials(Selected, Preview->WorkingMaterial.Get());
    }
}

void UZVPlaneCutTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(BasicProperties.Get());
}

UPlaneCutTool* UZVPlaneCutToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UZVPlaneCutTool>(SceneState.ToolManager);
}
