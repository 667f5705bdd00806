#pragma once

// USingleSelectionTool: a tool that edits one tool target, handed to it by its builder.

#include "InteractiveTool.h"
#include "ToolTargets/ToolTarget.h"

class USingleSelectionTool : public UInteractiveTool
{
    OBJECT_BODY(USingleSelectionTool, UInteractiveTool)

    void SetTarget(UToolTarget* TargetIn) { Target = TargetIn; }
    UToolTarget* GetTarget() const { return Target; }
    /** There is a target and it is valid. */
    virtual bool AreAllTargetsValid() const { return Target && Target->IsValid(); }

protected:
    TObjectPtr<UToolTarget> Target;
};
