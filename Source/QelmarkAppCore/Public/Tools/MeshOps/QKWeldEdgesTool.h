#pragma once

// The "Weld" tool: closes cracks in every selected mesh object by splitting open edges at
// T-junctions (optionally) and merging open edges that lie on top of each other, within a tolerance
// the user scales in powers of two. The welded meshes are previewed with their remaining open
// boundaries drawn as lines; on accept every object whose mesh changed takes its welded mesh (its
// triangle selection is cleared), in one undo step. Accepting with nothing welded records nothing.

#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Tools/Common/QKModifierInputTargets.h"

#include <cstdint>
#include <vector>

class UDynamicMeshSO;
class UMeshWireframeComponent;
class UPreviewMesh;
class UWorld;

class UQKWeldEdgesToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKWeldEdgesToolSettings, UInteractiveToolPropertySet)

    bool bResolveTJunctions = true;
    /** Merge only edge pairs that have a single candidate partner. */
    bool bOnlyUnique = false;
    /** The weld tolerance is 2^(ToleranceScale - 1) times the base tolerance. */
    int32 ToleranceScale = 1;
};

class UQKWeldEdgesTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKWeldEdgesTool, UInteractiveTool)

    /** The single-precision value nearest to 0.000001, widened. */
    static constexpr double BaseTolerance = double(0.000001f);
    /** The merge tolerance for a ToleranceScale (the base tolerance for 1 and below). */
    static double VertexTolerance(int32 ToleranceScale);

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    virtual void ResetSettingsToDefaults();

    void CreatePreviews();
    /** Target Index's welded mesh; sets its TargetChanged entry (worker thread). */
    UE::Geometry::FDynamicMesh3 ComputeWeldPreview(int32 Index);

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKWeldEdgesToolSettings> Settings;
    std::vector<TObjectPtr<UDynamicMeshSO>> TargetMeshes;
    std::vector<TObjectPtr<UPreviewMesh>> TargetPreviews;
    std::vector<TObjectPtr<UMeshWireframeComponent>> TargetBoundaries;
    /** Per target: its last preview differs from its mesh. */
    std::vector<uint8_t> TargetChanged;
    bool bPreviewsValid = false;

private:
    void ComputePreviews();
    void CommitWelds();
};

class UQKWeldEdgesToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKWeldEdgesToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
