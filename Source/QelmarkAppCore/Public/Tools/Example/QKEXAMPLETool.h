#pragma once

// UQKEXAMPLETool: the skeleton the application's tools are made from, compiled with its settings
// and panel but registered nowhere, so users never see it. It shows the pattern: a builder, a
// settings object restored on start and saved on exit, click-or-drag and hover behaviours with
// Shift and Ctrl as modifiers, one keyboard action, property watchers and a settings reset.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Tools/Common/QKModifierInputTargets.h"

class UWorld;

class UQKEXAMPLEToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKEXAMPLEToolSettings, UInteractiveToolPropertySet)

    bool bToggle = false;
    float Parameter = 1.0f;
};

class UQKEXAMPLETool : public UInteractiveTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKEXAMPLETool, UInteractiveTool)

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Action 10100 "SuperQ" on Q, which does nothing. */
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;

    /** Every setting back to its default. */
    virtual void ResetSettingsToDefaults();

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UQKEXAMPLEToolSettings> Settings;
};

class UQKEXAMPLEToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKEXAMPLEToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
