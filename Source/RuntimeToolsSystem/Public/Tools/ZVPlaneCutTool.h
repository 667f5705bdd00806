#pragma once

// The "Plane Cut" tool: the engine's plane cut, with previews that follow every setting change,
// the scene's preview look, and a way back to the default settings.

#include "BaseTools/PlaneCutTool.h"

class UZVPlaneCutTool : public UPlaneCutTool
{
    OBJECT_BODY(UZVPlaneCutTool, UPlaneCutTool)

    /** The engine Setup; then each cut option recomputes the previews when it changes, and
        "Show Preview" also swaps what is shown. The previews get the scene's preview look. */
    void Setup() override;

    /** Restores BasicProperties' defaults. */
    virtual void ResetSettingsToDefaults();
};

class UZVPlaneCutToolBuilder : public UPlaneCutToolBuilder
{
    OBJECT_BODY(UZVPlaneCutToolBuilder, UPlaneCutToolBuilder)

    UPlaneCutTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
