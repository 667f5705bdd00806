#pragma once

// The "Duplicate" tool: copies every selected mesh object (mesh, name, transform and a copy of its
// materials, so painting the copy leaves the original alone), selects the copies, and ends itself
// on its first tick; the whole copy is one undo step. It has no settings and no panel.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Tools/Common/QKModifierInputTargets.h"

#include <vector>

class UDynamicMeshSO;
class UWorld;

class UQKDuplicateMeshesToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKDuplicateMeshesToolSettings, UInteractiveToolPropertySet)
};

class UQKDuplicateMeshesTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKDuplicateMeshesTool, UInteractiveTool)

    /** Cancels itself with "No Target Meshes" without a target. */
    void Setup() override;
    /** Saves the settings; on accept makes the copies. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Asks to be accepted, every tick until it is. */
    void OnTick(float DeltaTime) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return !TargetMeshes.empty(); }

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKDuplicateMeshesToolSettings> Settings;
    std::vector<TObjectPtr<UDynamicMeshSO>> TargetMeshes;

private:
    void DuplicateTargets();
};

class UQKDuplicateMeshesToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKDuplicateMeshesToolBuilder, UInteractiveToolBuilder)

    /** At least one selected mesh object. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
