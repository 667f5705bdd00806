#pragma once

// The "AutoRepair" tool: repairs the mesh of the one selected object with the automatic repair
// (hole filling, welding, clean-up, orientation, hidden-part removal), optionally followed by a
// self-union, shows the result in place of the object, and on accept commits it as one undo step.
// With the self-union on, hidden parts are removed after the union rather than by the repair, so
// shells that pass through each other are joined before anything of them is taken away. When no
// .NET runtime is installed, the tool says once on screen that the built-in repair ran.
// The repair runs on the game thread, at most once per tick, after a setting changed.
// A repair that hands no mesh back leaves the object as it was: nothing is committed, and the
// tool says why on screen.

#include "BaseTools/SingleSelectionMeshEditingTool.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveToolPropertySet.h"

#include <memory>

class UPreviewMesh;

enum class EMeshAutoRepairRemoveMode : int32
{
    None = 0,
    Interior = 1,
    Occluded = 2,
};
DECLARE_ENUM(EMeshAutoRepairRemoveMode);

class UZVMeshAutoRepairToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVMeshAutoRepairToolSettings, UInteractiveToolPropertySet)

    double RepairTolerance = 1e-6;
    double MinEdgeLength = 0.0001;
    int32 ErosionIterations = 5;
    EMeshAutoRepairRemoveMode RemoveMode = EMeshAutoRepairRemoveMode::None;
    /** Merge self-intersecting parts after the repair. */
    bool bApplySelfUnion = true;
};

class UZVMeshAutoRepairTool : public USingleSelectionMeshEditingTool
{
    OBJECT_BODY(UZVMeshAutoRepairTool, USingleSelectionMeshEditingTool)

    /** Copies and hides the target, shows the preview in its place and schedules the first repair.
        Without a target only the display name is set. */
    void Setup() override;
    /** Repairs once when a setting changed since the last repair. */
    void OnTick(float DeltaTime) override;
    /** Accept commits the repaired mesh ("Repair Mesh"), unless there is none; the target is shown again. */
    void OnShutdown(EToolShutdownType ShutdownType) override;
    /** There is a repaired mesh to commit. */
    bool CanAccept() const override;

    /** Restores the five settings' defaults; the next tick repairs when any changed. */
    virtual void ResetSettingsToDefaults();
    /** Runs the repair on the source mesh and shows its result (or the source mesh when there is none). */
    void RecomputeRepair();

    /** The last repair handed a mesh back (the preview shows it). */
    bool HasRepairedMesh() const { return bHaveRepairedMesh; }

    TObjectPtr<UZVMeshAutoRepairToolSettings> Settings;
    TObjectPtr<UPreviewMesh> PreviewMesh;

protected:
    std::shared_ptr<UE::Geometry::FDynamicMesh3> SourceMesh;
    bool bResultValid = false;
    bool bHaveRepairedMesh = false;
    bool bToldNativeRepair = false;
};

class UZVMeshAutoRepairToolBuilder : public USingleSelectionMeshEditingToolBuilder
{
    OBJECT_BODY(UZVMeshAutoRepairToolBuilder, USingleSelectionMeshEditingToolBuilder)

    USingleSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
