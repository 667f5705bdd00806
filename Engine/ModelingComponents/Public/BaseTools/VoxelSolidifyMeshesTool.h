#pragma once

// UVoxelSolidifyMeshesTool ("make solid"): replaces the selected meshes, however open or tangled, by
// the closed surface of the solid their winding number encloses, sampled on a voxel grid in world
// space. The preview is computed in the background; accept makes a new object by default.

#include "BaseTools/BaseCreateFromSelectedTool.h"

#include <chrono>
#include <optional>

/** The voxel grid and the clean-up of its surface. */
class UVoxelProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UVoxelProperties, UInteractiveToolPropertySet)

    /** Voxels along the longest side of the inputs' bounds. */
    int32 VoxelCount = 128;
    /** Drop result parts enclosed by other parts. */
    bool bRemoveInternalSurfaces = true;
    /** Drop result parts whose volume is below the cube of this. */
    double CubeRootMinComponentVolume = 0.0;
    /** Simplify the result within SimplifyMaxErrorFactor voxels. */
    bool bAutoSimplify = false;
    double SimplifyMaxErrorFactor = 1.0;
};

class UVoxelSolidifyMeshesToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UVoxelSolidifyMeshesToolProperties, UInteractiveToolPropertySet)

    /** Inside is where the winding number is above this (larger = less inside around holes). */
    double WindingThreshold = 0.5;
    /** The grid box is the inputs' bounds grown by this on every side. */
    double ExtendBounds = 1.0;
    /** Search steps towards the surface (the sampler finds the surface exactly, so this is kept only as a setting). */
    int32 SurfaceSearchSteps = 4;
    /** Close the solid where it meets the grid box. */
    bool bSolidAtBoundaries = true;
    /** Thicken open sheets into plates of ThickenShells instead of closing their holes. */
    bool bApplyThickenShells = false;
    double ThickenShells = 5.0;
};

class UVoxelSolidifyMeshesTool : public UBaseCreateFromSelectedTool
{
    OBJECT_BODY(UVoxelSolidifyMeshesTool, UBaseCreateFromSelectedTool)

    TObjectPtr<UVoxelSolidifyMeshesToolProperties> SolidifyProperties;
    TObjectPtr<UVoxelProperties> VoxProperties;

    /** Seconds a failed result must stand, with no newer computation, before the tool says why:
        a value typed digit by digit passes through settings that are not meant. */
    static constexpr double FailureSettleSeconds = 0.75;

    void OnTick(float DeltaTime) override;

protected:
    /** Creates SolidifyProperties and VoxProperties. */
    void SetupProperties() override;
    std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;
    FString GetCreatedAssetName() const override { return "Solid"; }
    FText GetActionName() const override;
    /** Says why a computation gave no solid, once it has stood (see FailureSettleSeconds); a solid
        takes back what was said. */
    void OnOperatorCompleted(const FDynamicMeshOperator* Operator) override;

private:
    std::optional<FText> PendingFailure;
    std::chrono::steady_clock::time_point FailedAt;
    bool bFailureShown = false;
};

class UVoxelSolidifyMeshesToolBuilder : public UBaseCreateFromSelectedToolBuilder
{
    OBJECT_BODY(UVoxelSolidifyMeshesToolBuilder, UBaseCreateFromSelectedToolBuilder)

    UBaseCreateFromSelectedTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
