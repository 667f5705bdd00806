#pragma once

// The "Make Solid" tool: the engine's voxel solidify of the selected meshes, whose previews follow
// every solidify and voxel setting, in the scene's preview look; the result is always a new object,
// the sources stay and no collision is carried over.

#include "BaseTools/VoxelSolidifyMeshesTool.h"

class UZVMakeSolidTool : public UVoxelSolidifyMeshesTool
{
    OBJECT_BODY(UZVMakeSolidTool, UVoxelSolidifyMeshesTool)

    /** Restores SolidifyProperties' and VoxProperties' defaults. */
    virtual void ResetSettingsToDefaults();

protected:
    /** The engine's; then the preview shows the first input's materials and the scene's look. */
    void ConvertInputsAndSetPreviewMaterials() override;
    /** The engine's; then each setting that shapes the solid recomputes the preview. */
    void SetupProperties() override;
    /** New object, sources kept, no collision transfer. */
    void PostSetupProperties() override;
};

class UZVMakeSolidToolBuilder : public UVoxelSolidifyMeshesToolBuilder
{
    OBJECT_BODY(UZVMakeSolidToolBuilder, UVoxelSolidifyMeshesToolBuilder)

    UBaseCreateFromSelectedTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
