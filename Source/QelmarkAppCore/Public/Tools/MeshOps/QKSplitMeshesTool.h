#pragma once

// The "Split" tool: previews the separate pieces of every selected mesh object (pieces connected
// through shared edges, or such pieces within one triangle group), each in its own colour with the
// open boundaries drawn as lines. On accept every object with more than one piece is replaced by
// one new object per piece, named after it with "_part", carrying the materials its triangles use,
// with its pivot kept or moved to the piece's centre or base; the sources are deleted unless the
// user turns that off, and the new objects become the selection, all in one undo step.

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

enum class EQKSplitMeshesMode : int32
{
    ByComponent = 0,
    ByGroup = 1,
};
DECLARE_ENUM(EQKSplitMeshesMode);

enum class EQKSplitMeshesNewPivots : int32
{
    FromSource = 0,
    Center = 1,
    Base = 2,
};
DECLARE_ENUM(EQKSplitMeshesNewPivots);

class UQKSplitMeshesToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKSplitMeshesToolSettings, UInteractiveToolPropertySet)

    EQKSplitMeshesMode SplitMode = EQKSplitMeshesMode::ByComponent;
    EQKSplitMeshesNewPivots PivotMode = EQKSplitMeshesNewPivots::FromSource;
    bool bDeleteExisting = true;
};

class UQKSplitMeshesTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKSplitMeshesTool, UInteractiveTool)

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Recomputes every preview when a watched setting changed. */
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    virtual void ResetSettingsToDefaults();

    /** One preview and boundary display per target; the targets are hidden behind them. */
    void CreatePreviews();
    /** Target Index's pieces, each with its own vertices and group, in a mesh of its own (worker thread). */
    UE::Geometry::FDynamicMesh3 ComputeSplitPreview(int32 Index);

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKSplitMeshesToolSettings> Settings;
    std::vector<TObjectPtr<UDynamicMeshSO>> TargetMeshes;
    std::vector<TObjectPtr<UPreviewMesh>> TargetPreviews;
    std::vector<TObjectPtr<UMeshWireframeComponent>> TargetBoundaries;
    /** Per target: its last preview did not come out as exactly one piece. */
    std::vector<uint8_t> TargetHasParts;
    bool bPreviewsValid = false;

private:
    void ComputePreviews();
    void CommitParts();
    std::vector<UDynamicMeshSO*> SplitTarget(int32 Index);
};

class UQKSplitMeshesToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKSplitMeshesToolBuilder, UInteractiveToolBuilder)

    /** Any selected mesh object. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
