#pragma once

// UZVModelGridEditorToolBuilder: the scene's builder of the ModelGrid editor. The editor edits the one
// selected grid actor, or else the first grid actor of the world; with none it starts on a new empty
// grid, which accept turns into a grid scene object.

#include "InteractiveToolBuilder.h"

class AZVModelGridActor;

class UZVModelGridEditorToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UZVModelGridEditorToolBuilder, UInteractiveToolBuilder)

    /** Always true: without a grid actor the editor makes a new grid. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** A new scene editor (outer: the tool manager) on the world and the found grid actor, if any. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;

    /** The single selected grid actor, else the first grid actor of the world that is in the scene (not
        being destroyed, components registered). */
    static AZVModelGridActor* FindTargetGridActor(const FToolBuilderState& SceneState);
};
