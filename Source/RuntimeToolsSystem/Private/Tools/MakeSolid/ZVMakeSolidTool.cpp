// The "Make Solid" tool's watchers, output defaults and preview look.

#include "Tools/MakeSolid/ZVMakeSolidTool.h"

#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVMakeSolidTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVMakeSolidToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void UZVMakeSolidTool::ConvertInputsAndSetPreviewMaterials()
{
    // The base version runs first, so the materials set below replace its choice.
    UVoxelSolidifyMeshesTool::ConvertInputsAndSetPreviewMaterials();
    // Targets.front() needs at least one target, and Preview is dereferenced below.
    if (!Preview || Targets.empty())
        return;
    // Only the first target supplies materials, even when several meshes are merged into the
    // solid.
    FComponentMaterialSet Materials;
    Cast<IMaterialProvider>(Targets.front().Get())->GetMaterialSet(Materials);
    Preview->ConfigureMaterials(Materials.Materials, Preview->WorkingMaterial.Get());
    ConfigurePreviewMeshComponent(Preview->PreviewMesh.Get(), UZVSceneSubsystem::GetInstance() != nullptr, true, false);
}

void UZVMakeSolidTool::SetupProperties()
{
    // Runs first because both property sets are dereferenced right after it.
    UVoxelSolidifyMeshesTool::SetupProperties();
    UVoxelSolidifyMeshesToolProperties& Solidify = *SolidifyProperties;
    UVoxelProperties& Voxels = *VoxProperties;
    // The callbacks ignore the new value: they only mark the preview as outdated, and the settings
    // are read from the property sets. One lambda per value type is enough, as WatchProperty
    // passes the value in the property's own type. A new setting that affects the result needs a
    // watcher here too, or editing it would not invalidate the preview.
    const auto OnBool = [this](bool) { InvalidatePreview(); };
    const auto OnDouble = [this](double) { InvalidatePreview(); };
    Solidify.WatchProperty<double>(Solidify.WindingThreshold, OnDouble);
    Solidify.WatchProperty<bool>(Solidify.bApplyThickenShells, OnBool);
    Solidify.WatchProperty<double>(Solidify.ThickenShells, OnDouble);
    Voxels.WatchProperty<int32>(Voxels.VoxelCount, [this](int32) { InvalidatePreview(); });
    Voxels.WatchProperty<bool>(Voxels.bRemoveInternalSurfaces, OnBool);
    Voxels.WatchProperty<double>(Voxels.CubeRootMinComponentVolume, OnDouble);
    Voxels.WatchProperty<bool>(Voxels.bAutoSimplify, OnBool);
    Voxels.WatchProperty<double>(Voxels.SimplifyMaxErrorFactor, OnDouble);
}

void UZVMakeSolidTool::PostSetupProperties()
{
    // The result starts out as a new object, with the source meshes kept and their collision not
    // transferred.
    CollisionProperties->bTransferCollision = false;
    HandleSourcesProperties->OutputWriteTo = EBaseCreateFromSelectedTargetType::NewObject;
    HandleSourcesProperties->HandleInputs = EHandleSourcesMethod::KeepSources;
}

// Restores the solidify and voxel settings only. The output choices made in PostSetupProperties
// are left as the user has them.
void UZVMakeSolidTool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(SolidifyProperties.Get());
    ZV::ResetPropertySetToDefaults(VoxProperties.Get());
}

UBaseCreateFromSelectedTool* UZVMakeSolidToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UZVMakeSolidTool>(SceneState.ToolManager);
}
