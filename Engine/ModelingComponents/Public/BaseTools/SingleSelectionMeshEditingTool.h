#pragma once

// USingleSelectionMeshEditingTool: the base of tools that edit the mesh of exactly one selected object.
// Its builder hands over the target and the world; the tool's Shutdown calls OnShutdown, where a
// subclass commits or discards its work. USingleSelectionMeshEditingToolBuilder builds such a tool
// when exactly one selected object can be read and committed as a dynamic mesh.

#include "InteractiveToolBuilder.h"
#include "SingleSelectionTool.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

class USingleSelectionMeshEditingTool : public USingleSelectionTool
{
    OBJECT_BODY(USingleSelectionMeshEditingTool, USingleSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetTargetWorld() const { return TargetWorld.Get(); }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Calls OnShutdown with the type. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Where subclasses finish: commit on Accept, discard otherwise. */
    virtual void OnShutdown(EToolShutdownType ShutdownType) { (void)ShutdownType; }

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return AreAllTargetsValid(); }

protected:
    TWeakObjectPtr<UWorld> TargetWorld;
};

class USingleSelectionMeshEditingToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(USingleSelectionMeshEditingToolBuilder, UInteractiveToolBuilder)

    /** Exactly one selected object offers what GetTargetRequirements asks. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the state's world and the first such object as its target. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    /** The tool to build, with the state's tool manager as outer; subclasses make their own class. */
    virtual USingleSelectionMeshEditingTool* CreateNewTool(const FToolBuilderState& SceneState) const;

    /** A component-backed target whose mesh and materials can be read and whose mesh can be committed. */
    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
