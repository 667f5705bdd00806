#pragma once

// UZVModelGridEditorToolBuilder: the scene's builder of the ModelGrid editor. The editor needs a grid
// to edit: the one selected grid actor, or else the first grid actor of the world.

#include "InteractiveToolBuilder.h"

class AZVModelGridActor;

class UZVModelGridEditorToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UZVModelGridEditorToolBuilder, UInteractiveToolBuilder)

    /** True when a target grid actor is found. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** A new editor (outer: the tool manager) on the world and the found grid actor. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    /** The single selected grid actor, else the first grid actor of the world not being destroyed. */
    static AZVModelGridActor* FindTargetGridActor(const FToolBuilderState& SceneState);
};
