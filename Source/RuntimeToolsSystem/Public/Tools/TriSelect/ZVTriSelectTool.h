#pragma once

// The triangle-select tool: the engine's mesh selection with the brush radius following its size
// setting, element lines off, and the preview shaded like the target (flat or smooth, group colours
// when the engine shows them).

#include "BaseTools/MeshSelectionTool.h"

class UZVTriSelectTool : public UMeshSelectionTool
{
    OBJECT_BODY(UZVTriSelectTool, UMeshSelectionTool)

    void Setup() override;
};

class UZVTriSelectToolBuilder : public UMeshSelectionToolBuilder
{
    OBJECT_BODY(UZVTriSelectToolBuilder, UMeshSelectionToolBuilder)

    /** A new UZVTriSelectTool (tool manager as outer) with the state's world. */
    UMeshSelectionTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
