/*
 * Starts, queries and ends the interactive tool on the mouse side, and answers questions about
 * mouse capture and camera focus. BeginToolByName selects a type and then activates it;
 * AcceptActiveTool and CancelOrCompleteActiveTool end it through the same tool manager. Both
 * ending methods finish with InternalConsistencyChecks, which warns about a history transaction
 * left open. The methods test ToolsContext and its manager or router before use, so they can be
 * called before the context exists.
 */
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include "RuntimeToolsFramework/ZVToolsContext.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "InteractiveToolQueryInterfaces.h"
#include "Logging/Log.h"
#include "MeshScene/ZVSceneSubsystem.h"

#define LOCTEXT_NAMESPACE "URuntimeToolsFrameworkSubsystem"

namespace
{
/** Says on screen why the tool Name did not start: its builder's requirement, or the selection. */
void ReportToolCannotStart(UInteractiveToolManager& Manager, const FString& Name)
{
    const UInteractiveToolBuilder* Builder = Manager.FindToolBuilder(Name);
    // An unknown name has no builder, and a builder may state no requirement; both leave the text
    // empty, and the selection then decides the message.
    FText Requirement = Builder ? Builder->GetStartRequirement() : FText();
    if (Requirement.IsEmpty())
    {
        const UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
        Requirement = Scene && !Scene->GetSelection().empty()
                          ? LOCTEXT("CannotUseSelection", "it cannot work on the selected objects; select the mesh object it works on")
                          : LOCTEXT("NeedsSelection", "select a mesh object first");
    }
    FZVToolMessages::Get().Post(FText::Format(LOCTEXT("ToolCannotStart", "{0} cannot start: {1}."), FText::FromString(Name), Requirement),
                                EToolMessageLevel::UserWarning);
}
} // namespace

// ---- Tool operations ---------------------------------------------------------------------------------

UInteractiveTool* URuntimeToolsFrameworkSubsystem::BeginToolByName(const FString& Name)
{
    if (!ToolsContext || !ToolsContext->ToolManager)
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::BeginToolByName - Tools Context is not initialized!");
        return nullptr;
    }
    UInteractiveToolManager* Manager = ToolsContext->ToolManager;
    // The type has to be selected before ActivateTool can start it. A name that is not registered
    // stops here with a log line alone, while a failed activation is also explained on screen.
    if (!Manager->SelectActiveToolType(EToolSide::Mouse, Name))
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::BeginToolByName - Tool Type %s Not Registered!", Name.c_str());
        return nullptr;
    }
    if (!Manager->ActivateTool(EToolSide::Mouse))
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::BeginToolByName - Failed to Activate Tool of type %s!",
               Name.c_str());
        ReportToolCannotStart(*Manager, Name);
        return nullptr;
    }
    return Manager->GetActiveTool(EToolSide::Mouse);
}

bool URuntimeToolsFrameworkSubsystem::HaveActiveTool() const
{
    return ToolsContext && ToolsContext->ToolManager && ToolsContext->ToolManager->HasActiveTool(EToolSide::Mouse);
}

UInteractiveTool* URuntimeToolsFrameworkSubsystem::GetActiveTool() const
{
    // HaveActiveTool has tested both pointers, so they are dereferenced only when they are set.
    return HaveActiveTool() ? ToolsContext->ToolManager->GetActiveTool(EToolSide::Mouse) : nullptr;
}

bool URuntimeToolsFrameworkSubsystem::IsActiveToolAcceptCancelType() const
{
    UInteractiveTool* Tool = GetActiveTool();
    return Tool && Tool->HasAccept();
}

bool URuntimeToolsFrameworkSubsystem::CanAcceptActiveTool() const
{
    return ToolsContext && ToolsContext->ToolManager && ToolsContext->ToolManager->CanAcceptActiveTool(EToolSide::Mouse);
}

// Returns true only when the tool was shut down with Accept. A tool that cannot accept at the
// moment is left active, and the reason is logged.
bool URuntimeToolsFrameworkSubsystem::AcceptActiveTool()
{
    bool bAccepted = false;
    if (!ToolsContext || !ToolsContext->ToolManager)
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::AcceptActiveTool - Tools Context is not initialized!");
    }
    else if (!ToolsContext->ToolManager->HasActiveTool(EToolSide::Mouse))
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::AcceptActiveTool - No Active Tool!");
    }
    else if (!ToolsContext->ToolManager->CanAcceptActiveTool(EToolSide::Mouse))
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::AcceptActiveTool - Cannot Accept Active Tool!");
    }
    else
    {
        ToolsContext->ToolManager->DeactivateTool(EToolSide::Mouse, EToolShutdownType::Accept);
        bAccepted = true;
    }
    InternalConsistencyChecks();
    return bAccepted;
}

// True means that a nested cancel took the command and the tool was not shut down here. False
// covers both a tool that was shut down and a call that found no context or no tool, so callers
// cannot read it as a failure.
bool URuntimeToolsFrameworkSubsystem::CancelOrCompleteActiveTool(bool bForceShutdown)
{
    if (!ToolsContext || !ToolsContext->ToolManager)
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::CancelOrCompleteActiveTool - Tools Context is not initialized!");
        InternalConsistencyChecks();
        return false;
    }
    UInteractiveToolManager* Manager = ToolsContext->ToolManager;
    UInteractiveTool* Tool = Manager->GetActiveTool(EToolSide::Mouse);
    if (!Tool)
    {
        UE_LOG(LogTemp, Warning, "URuntimeToolsFrameworkSubsystem::CancelOrCompleteActiveTool - No Active Tool!");
        InternalConsistencyChecks();
        return false;
    }
    auto* Nested = dynamic_cast<IInteractiveToolNestedAcceptCancelAPI*>(Tool);
    // The nested cancel is tried first so that a tool can back out of an inner step. If it
    // declines, or bForceShutdown is set, the whole tool is shut down below.
    if (!bForceShutdown && Nested && Nested->SupportsNestedCancelCommand() && Nested->CanCurrentlyNestedCancel() &&
        Nested->ExecuteNestedCancelCommand())
    {
        InternalConsistencyChecks();
        return true;
    }
    // A tool that cannot cancel is ended as Completed, so the request to leave it is still carried
    // out.
    Manager->DeactivateTool(EToolSide::Mouse, Manager->CanCancelActiveTool(EToolSide::Mouse) ? EToolShutdownType::Cancel
                                                                                           : EToolShutdownType::Completed);
    InternalConsistencyChecks();
    return false;
}

bool URuntimeToolsFrameworkSubsystem::IsCapturingMouse() const
{
    return ToolsContext && ToolsContext->InputRouter && ToolsContext->InputRouter->HasActiveMouseCapture();
}

// Without a router there is no capture to wait for, so the command runs at once; an empty one is
// skipped there, because calling an empty std::function throws.
void URuntimeToolsFrameworkSubsystem::RunWhenInputReleased(std::function<void()> Command)
{
    if (ToolsContext && ToolsContext->InputRouter)
    {
        ToolsContext->InputRouter->RunWhenCaptureEnds(std::move(Command));
    }
    else if (Command)
    {
        Command();
    }
}

bool URuntimeToolsFrameworkSubsystem::GetActiveToolWorldFocusBox(FBox& BoxOut) const
{
    // dynamic_cast of a null pointer gives null, so having no active tool and having one without
    // the focus interface take the same exit, with BoxOut untouched.
    auto* Focus = dynamic_cast<IInteractiveToolCameraFocusAPI*>(GetActiveTool());
    if (!Focus || !Focus->SupportsWorldSpaceFocusBox())
    {
        return false;
    }
    BoxOut = Focus->GetWorldSpaceFocusBox();
    return true;
}

bool URuntimeToolsFrameworkSubsystem::GetActiveToolWorldFocusPoint(const FRay& WorldRay, FVector& PointOut) const
{
    auto* Focus = dynamic_cast<IInteractiveToolCameraFocusAPI*>(GetActiveTool());
    return Focus && Focus->SupportsWorldSpaceFocusPoint() && Focus->GetWorldSpaceFocusPoint(WorldRay, PointOut);
}

// This only logs. A transaction found open stays open, and the caller's result does not change.
void URuntimeToolsFrameworkSubsystem::InternalConsistencyChecks() const
{
    if (SceneHistory && SceneHistory->IsBuildingTransaction())
    {
        UE_LOG(LogTemp, Warning,
               "[URuntimeToolsFrameworkSubsystem::InternalConsistencyChecks] still Building Transaction! Likely forgot to EndTransaction() somewhere!!");
    }
}

#undef LOCTEXT_NAMESPACE
