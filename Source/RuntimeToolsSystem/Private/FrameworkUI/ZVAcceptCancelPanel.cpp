/*
 * Keeps a toolbar's buttons in step with the active tool on the left side. Update derives a state
 * from the tool manager and rebuilds the buttons only when that state changes: none, Complete
 * alone, or Accept and Cancel. The button callbacks hold no tool pointer but look up the subsystem
 * when they run.
 */
#include "FrameworkUI/ZVAcceptCancelPanel.h"

#include "InteractiveTool.h"
#include "InteractiveToolManager.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ZVToolsContext.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Toolbar.h"

BEGIN_OBJECT_CLASS(UZVAcceptCancelPanel, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
// Null while the subsystem or its tools context does not exist; the manager itself may be null
// too, so callers check the result.
UInteractiveToolManager* GetFrameworkToolManager()
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    if (!Tools || !Tools->ToolsContext)
        return nullptr;
    return Tools->ToolsContext->ToolManager;
}

std::shared_ptr<ZV::ActionButton> MakeButton(const char* Label, std::function<void()> Action,
                                             std::function<bool()> EnabledIf = {})
{
    auto Source = std::make_shared<ZV::ActionSource>();
    Source->Action = std::move(Action);
    Source->EnabledIf = std::move(EnabledIf);
    return std::make_shared<ZV::ActionButton>(Label, std::move(Source));
}

// Serves both the Complete and the Cancel button.
void CancelOrComplete()
{
    if (URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance())
        Tools->CancelOrCompleteActiveTool(false);
}

void Accept()
{
    if (URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance())
        Tools->AcceptActiveTool();
}

bool CanAccept()
{
    UInteractiveToolManager* Manager = GetFrameworkToolManager();
    return Manager && Manager->CanAcceptActiveTool(EToolSide::Left);
}
} // namespace

UZVAcceptCancelPanel::UZVAcceptCancelPanel() = default;

UZVAcceptCancelPanel::~UZVAcceptCancelPanel() = default;

// A tool that has no accept step gets Complete instead of the Accept and Cancel pair.
UZVAcceptCancelPanel::EState UZVAcceptCancelPanel::ComputeState()
{
    UInteractiveToolManager* Manager = GetFrameworkToolManager();
    if (!Manager || !Manager->HasActiveTool(EToolSide::Left))
        return EState::NoTool;
    UInteractiveTool* Tool = Manager->GetActiveTool(EToolSide::Left);
    if (!Tool)
        return EState::NoTool;
    return Tool->HasAccept() ? EState::AcceptCancel : EState::Complete;
}

void UZVAcceptCancelPanel::Update()
{
    const EState State = ComputeState();
    // Without a toolbar the new state is not recorded, so a later call still sees the change and
    // builds the buttons.
    if (static_cast<uint8>(State) == CurrentState || !Toolbar)
        return;

    CurrentState = static_cast<uint8>(State);
    // Cleared before the state is looked at, so a hidden toolbar keeps no buttons of the previous
    // tool.
    Toolbar->ClearWidgets();
    if (State == EState::NoTool)
    {
        Toolbar->SetVisible(false);
        return;
    }
    Toolbar->SetVisible(true);
    if (State == EState::Complete)
    {
        Toolbar->AddWidget(MakeButton("Complete", &CancelOrComplete));
        return;
    }
    // Accept alone carries an enabling condition, since a tool may have an accept step that it
    // cannot take yet.
    Toolbar->AddWidget(MakeButton("Accept", &Accept, &CanAccept));
    Toolbar->AddWidget(MakeButton("Cancel", &CancelOrComplete));
}
