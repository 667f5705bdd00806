#pragma once

// URuntimeModelGridEditorTool: the ModelGrid editor of the scene. It is the tool core's editor with
// two changes. An accepted new grid becomes a ModelGrid scene object (its "Add SceneObject" record
// inside the accept's "New Grid Actor" step, a row in the scene browser) instead of a bare actor.
// And history older than the tool never moves under its working copy: an undo or redo that would
// step a transaction made before the tool started ends the tool first (with cancel: by then every
// step of its own is undone, or, for a redo, none was made yet), then takes its step.

#include "Tools/ModelGridEditor/ModelGridEditorTool.h"

class URuntimeModelGridEditorTool : public UModelGridEditorTool
{
    OBJECT_BODY(URuntimeModelGridEditorTool, UModelGridEditorTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Asks the scene for a new grid object holding a copy of Grid, placed at Placement; its actor. */
    AZVModelGridActor* EmitNewGridActor(const ZV::ModelGrid& Grid, const FTransform& Placement) override;

private:
    /** The history barrier's callback: ends this tool when it is still the running one. */
    void EndBeforeOlderHistoryMoves();
};
