#pragma once

// UMultiSelectionMeshEditingTool: the base of tools that work on the meshes of every selected object.
// Its builder hands over the targets (in selection order) and the world; the tool's Shutdown calls
// OnShutdown, where a subclass finishes. UMultiSelectionMeshEditingToolBuilder builds such a tool when
// at least one selected object meets the builder's target requirements, which subclasses may narrow.

#include "Engine/World.h"
#include "InteractiveToolBuilder.h"
#include "MultiSelectionTool.h"
#include "ToolTargets/ToolTarget.h"
#include "UObject/WeakObjectPtr.h"

class UMultiSelectionMeshEditingTool : public UMultiSelectionTool
{
    OBJECT_BODY(UMultiSelectionMeshEditingTool, UMultiSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetTargetWorld() const { return TargetWorld.Get(); }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Calls OnShutdown with the type. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Where subclasses finish. */
    virtual void OnShutdown(EToolShutdownType ShutdownType) { (void)ShutdownType; }

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return AreAllTargetsValid(); }

protected:
    TWeakObjectPtr<UWorld> TargetWorld;
};

class UMultiSelectionMeshEditingToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UMultiSelectionMeshEditingToolBuilder, UInteractiveToolBuilder)

    /** At least one selected object meets GetTargetRequirements. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the state's world and every such object as its targets. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** The tool to build, with the state's tool manager as outer; subclasses make their own class. */
    virtual UMultiSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const;
    /** By default the mesh-editing requirements (read, commit, materials, component). */
    virtual const FToolTargetTypeRequirements& GetTargetRequirements() const;
};
