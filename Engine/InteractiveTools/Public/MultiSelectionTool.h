#pragma once

// UMultiSelectionTool: a tool that edits several tool targets, handed to it by its builder.

#include "InteractiveTool.h"
#include "ToolTargets/ToolTarget.h"

#include <vector>

class UMultiSelectionTool : public UInteractiveTool
{
    OBJECT_BODY(UMultiSelectionTool, UInteractiveTool)

    void SetTargets(std::vector<TObjectPtr<UToolTarget>> TargetsIn) { Targets = std::move(TargetsIn); }
    const std::vector<TObjectPtr<UToolTarget>>& GetTargets() const { return Targets; }
    int32 NumTargets() const { return static_cast<int32>(Targets.size()); }
    /** Every target exists and is valid (true for none). */
    virtual bool AreAllTargetsValid() const;

protected:
    std::vector<TObjectPtr<UToolTarget>> Targets;
};
