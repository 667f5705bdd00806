// The example tool: the application tools' pattern with nothing in it.

#include "Tools/Example/QKEXAMPLETool.h"

#include "Engine/World.h"
#include "InteractiveToolManager.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

// Runs a placeholder interactive tool whose watchers and hotkey action have empty bodies. The
// builder accepts any scene state, creates the tool under the tool manager and hands it the world;
// Setup then creates the settings object that the other methods dereference without a check, so it
// has to run before them. Settings values persist from one run to the next by being restored in
// Setup and saved in Shutdown.
BEGIN_OBJECT_CLASS(UQKEXAMPLEToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(bToggle, CPF_Edit)
    OBJECT_PROPERTY(Parameter, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKEXAMPLETool, "QelmarkAppCore")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(Settings)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKEXAMPLEToolBuilder, "QelmarkAppCore")
END_OBJECT_CLASS()

#define LOCTEXT_NAMESPACE "UQKEXAMPLETool"

void UQKEXAMPLETool::Setup()
{
    AddModifierInputBehaviors(this);
    Settings = NewObject<UQKEXAMPLEToolSettings>(this);
    AddToolPropertySource(Settings.Get());
    Settings->WatchProperty<bool>(Settings->bToggle, [](bool) {});
    Settings->WatchProperty<float>(Settings->Parameter, [](float) {});
    // Comes after both watchers are registered, so they are set up on the default values and the
    // saved ones are loaded over these.
    Settings->RestoreProperties(this);
}

void UQKEXAMPLETool::Shutdown(EToolShutdownType ShutdownType)
{
    // The settings are stored before the base class shuts the tool down.
    Settings->SaveProperties(this);
    UInteractiveTool::Shutdown(ShutdownType);
}

void UQKEXAMPLETool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    ActionSet.RegisterAction(this, 10100, "SuperQ", LOCTEXT("SuperQ", "SuperQ"),
                             LOCTEXT("SuperQTooltip", "SuperQ Command for this Tool"), EModifierKey::None, FKey("Q"),
                             []() {});
}

void UQKEXAMPLETool::ResetSettingsToDefaults()
{
    ZV::ResetPropertySetToDefaults(Settings.Get());
}

bool UQKEXAMPLEToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    return true;
}

UInteractiveTool* UQKEXAMPLEToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKEXAMPLETool>(SceneState.ToolManager);
    Tool->TargetWorld = SceneState.World;
    return Tool;
}

#undef LOCTEXT_NAMESPACE
