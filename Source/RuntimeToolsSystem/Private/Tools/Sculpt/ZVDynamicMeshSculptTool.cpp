/*
 * Extends the dynamic mesh sculpt tool with two saved settings that are translated into fields of
 * the base tool's property sets. Setup restores them, applies them once and then watches them, so
 * later edits by the panel take the same path, and Shutdown saves them. The builder passes on the
 * remeshing switch and the world before it returns the tool.
 */
#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"

#include "InteractiveToolManager.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <unordered_set>

BEGIN_OBJECT_CLASS(UZVDynamicMeshSculptToolExtendedSettings, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bEnableRemeshInSmoothing)
    OBJECT_PROPERTY(RemeshTargetSize)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVDynamicMeshSculptTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ExtendedSettings)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVDynamicMeshSculptToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVDynamicMeshSculptTool::Setup()
{
    UDynamicMeshSculptTool::Setup();
    // The panel writes the adaptive size straight into the brush properties, so this watcher is
    // what brings the brush radius up to date.
    BrushProperties->WatchProperty<float>(BrushProperties->BrushSize.AdaptiveSize, [this](float) { CalculateBrushRadius(); });

    ExtendedSettings = NewObject<UZVDynamicMeshSculptToolExtendedSettings>(GetTransientPackage());
    AddToolPropertySource(ExtendedSettings.Get());
    // Restoring comes before the two apply calls, so the base tool starts with the saved values
    // and not with the defaults of the new object.
    ExtendedSettings->RestoreProperties(this);
    ApplyRemeshInSmoothing(ExtendedSettings->bEnableRemeshInSmoothing);
    ApplyRemeshTargetSize(ExtendedSettings->RemeshTargetSize);
    ExtendedSettings->WatchProperty<bool>(ExtendedSettings->bEnableRemeshInSmoothing,
                                          [this](bool bEnable) { ApplyRemeshInSmoothing(bEnable); });
    ExtendedSettings->WatchProperty<int32>(ExtendedSettings->RemeshTargetSize,
                                           [this](int32 TargetSize) { ApplyRemeshTargetSize(TargetSize); });
    SculptProperties->bPreserveUVFlow = false;
}

void UZVDynamicMeshSculptTool::Shutdown(EToolShutdownType ShutdownType)
{
    // Settings exist only once Setup has created them, so a shutdown without them saves nothing.
    if (ExtendedSettings)
        ExtendedSettings->SaveProperties(this);
    UDynamicMeshSculptTool::Shutdown(ShutdownType);
}

void UZVDynamicMeshSculptTool::ResetSettingsToDefaults()
{
    // The active brush is remembered and put back, so a reset changes its settings but not the
    // brush in hand. The frozen target is spared through the exclusion set, and UV flow is
    // switched off again as in Setup.
    const EDynamicMeshSculptBrushType BrushType = SculptProperties->PrimaryBrushType;
    const std::unordered_set<FName> KeepFreezeTarget{FName("bFreezeTarget")};
    ZV::ResetPropertySetToDefaults(BrushProperties.Get());
    ZV::ResetPropertySetToDefaults(SculptProperties.Get(), &KeepFreezeTarget);
    ZV::ResetPropertySetToDefaults(RemeshProperties.Get());
    ZV::ResetPropertySetToDefaults(ExtendedSettings.Get());
    SculptProperties->PrimaryBrushType = BrushType;
    SculptProperties->bPreserveUVFlow = false;
}

void UZVDynamicMeshSculptTool::ApplyRemeshInSmoothing(bool bEnable)
{
    // The meaning is inverted: remeshing while smoothing is allowed by turning detail-preserving
    // smoothing off.
    SculptProperties->bDetailPreservingSmooth = !bEnable;
}

void UZVDynamicMeshSculptTool::ApplyRemeshTargetSize(int32 TargetSize)
{
    // Density and triangle size run in opposite directions, so the sign is flipped: a density of 3
    // gives size -3, and 8 would give -8, which is held at -5.
    RemeshProperties->TriangleSize = std::clamp(-TargetSize, -5, 5);
}

UDynamicMeshSculptTool* UZVDynamicMeshSculptToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    UZVDynamicMeshSculptTool* Tool = NewObject<UZVDynamicMeshSculptTool>(SceneState.ToolManager);
    Tool->SetEnableRemeshing(bEnableRemeshing);
    Tool->SetWorld(SceneState.World);
    return Tool;
}
