#pragma once

// UInteractiveToolBuilder: makes one kind of tool. The tool manager asks CanBuildTool with the
// current scene state before it activates a tool type, then BuildTool, then the tool's Setup,
// then PostSetupTool.

#include "ToolContextInterfaces.h"
#include "UObject/ObjectGlobals.h"

class UInteractiveTool;

class UInteractiveToolBuilder : public UObject
{
    OBJECT_BODY(UInteractiveToolBuilder, UObject)

    virtual bool CanBuildTool(const FToolBuilderState& SceneState) const = 0;
    /** What the tool needs of the scene when CanBuildTool refuses, said to the user ("select the
        triangles to erase first"); empty when the selection of a mesh object says it all. */
    virtual FText GetStartRequirement() const { return FText(); }
    /** A new tool (outer: the state's tool manager), or null. */
    virtual UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const = 0;
    /** After BuildTool, before the tool's Setup. */
    virtual void PostBuildTool(UInteractiveTool* Tool, const FToolBuilderState& SceneState) const
    {
        (void)Tool;
        (void)SceneState;
    }
    /** After the tool's Setup. */
    virtual void PostSetupTool(UInteractiveTool* Tool, const FToolBuilderState& SceneState) const
    {
        (void)Tool;
        (void)SceneState;
    }
};
