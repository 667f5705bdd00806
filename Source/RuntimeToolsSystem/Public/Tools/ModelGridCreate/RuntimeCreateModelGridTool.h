#pragma once

// URuntimeCreateModelGridTool: the create-grid tool of the scene. It is the tool core's
// "Create ModelGrid" tool with one change: an accepted grid becomes a ModelGrid scene object (with
// its "Add SceneObject" undo step and a row in the scene browser) instead of a bare grid actor.

#include "Tools/ModelGridCreate/CreateModelGridTool.h"

class URuntimeCreateModelGridTool : public UCreateModelGridTool
{
    OBJECT_BODY(URuntimeCreateModelGridTool, UCreateModelGridTool)

    /** Asks the scene for a new grid object holding the grid, placed at the grid frame. */
    void EmitNewGrid(ZV::ModelGrid& NewGrid) override;
};

class URuntimeCreateModelGridToolBuilder : public UCreateModelGridToolBuilder
{
    OBJECT_BODY(URuntimeCreateModelGridToolBuilder, UCreateModelGridToolBuilder)

protected:
    UCreateModelGridTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
