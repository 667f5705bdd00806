#pragma once

// The "Combine" tool: merges the selected mesh objects into one when accepted. With "Delete
// Inputs" on, the other objects' meshes go into the last selected object (in its local frame) and
// the others are deleted; with it off, a new object "Combined" is made at the centre of the merged
// bounds and the inputs stay. Either way the merged object gets one material set holding every
// input's materials, with each triangle's material id pointing at its own material, and the whole
// accept is one undo step.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Tools/Common/QKModifierInputTargets.h"

#include <vector>

class UDynamicMeshSO;
class UWorld;

class UQKCombineMeshesToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKCombineMeshesToolSettings, UInteractiveToolPropertySet)

    /** Combine into the last selected object and delete the others; false makes a new object. */
    bool bDeleteExisting = true;
};

class UQKCombineMeshesTool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKCombineMeshesTool, UInteractiveTool)

    /** Cancels itself with "No Target Meshes" when fewer than two targets were handed over. */
    void Setup() override;
    /** Saves the settings; on accept combines as bDeleteExisting says. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return TargetMeshes.size() >= 2; }

    virtual void ResetSettingsToDefaults();

    /** Merges every other target into TargetMeshes[KeepIndex] and deletes them, as one undo step. */
    void CombineIntoExisting(int32 KeepIndex);
    /** Merges every target into a new object "Combined", leaving the targets, as one undo step. */
    void CombineIntoNew();

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKCombineMeshesToolSettings> Settings;
    std::vector<TObjectPtr<UDynamicMeshSO>> TargetMeshes;
};

class UQKCombineMeshesToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKCombineMeshesToolBuilder, UInteractiveToolBuilder)

    /** Two or more selected mesh objects. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
