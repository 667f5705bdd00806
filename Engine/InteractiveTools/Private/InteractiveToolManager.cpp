/*
 * Runs one tool at a time. A builder is registered under an identifier, SelectActiveToolType picks
 * it, and ActivateTool builds the tool, sets it up, connects it to the input router and announces
 * it. Ending goes through DeactivateTool, either directly or through a request that a Tick carries
 * out; the ended tool waits in EndedTools until a later Tick marks it as garbage. The side
 * argument makes no difference, since there is a single slot. Messages, undo and changes are
 * passed to the transactions API when there is one.
 */
#include "InteractiveToolManager.h"

#include "InputRouter.h"
#include "InteractiveToolsContext.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInteractiveToolManager, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ActiveTool)
    OBJECT_PROPERTY(ToolBuilders)
END_OBJECT_CLASS()

void UInteractiveToolManager::Initialize(IToolsContextQueriesAPI* InQueriesAPI,
                                         IToolsContextTransactionsAPI* InTransactionsAPI, UInputRouter* InInputRouter)
{
    QueriesAPI = InQueriesAPI;
    TransactionsAPI = InTransactionsAPI;
    InputRouter = InInputRouter;
    // ActivateTool refuses to work until this is set.
    bIsActive = true;
}

void UInteractiveToolManager::Shutdown()
{
    if (HasActiveTool(EToolSide::Mouse))
    {
        DeactivateTool(EToolSide::Mouse, EToolShutdownType::Cancel);
    }
    // Pending requests concern a tool that is now gone. Ended tools are released here because no
    // further Tick can be counted on.
    ShutdownRequests.clear();
    ReleaseEndedTools();
    ToolBuilders.clear();
    SelectedToolName.clear();
    ActiveToolBuilder = nullptr;
    bIsActive = false;
}

void UInteractiveToolManager::RegisterToolType(const FString& Identifier, UInteractiveToolBuilder* Builder)
{
    if (!Builder)
    {
        return;
    }
    if (ToolBuilders.contains(Identifier))
    {
        UE_LOG(LogTemp, Warning, "UInteractiveToolManager::RegisterToolType - %s was registered already; the new "
               "builder replaces it", Identifier.c_str());
    }
    // The last registration wins, unlike gizmo types, where the first is kept. A tool already
    // running keeps the builder it was made with.
    ToolBuilders[Identifier] = Builder;
}

void UInteractiveToolManager::UnregisterToolType(const FString& Identifier)
{
    ToolBuilders.erase(Identifier);
    // The selection must not name a missing builder. A running tool is left alone.
    if (SelectedToolName == Identifier)
    {
        SelectedToolName.clear();
    }
}

bool UInteractiveToolManager::IsToolTypeRegistered(const FString& Identifier) const
{
    return ToolBuilders.contains(Identifier);
}

UInteractiveToolBuilder* UInteractiveToolManager::FindToolBuilder(const FString& Identifier) const
{
    const auto Found = ToolBuilders.find(Identifier);
    return Found != ToolBuilders.end() ? Found->second.Get() : nullptr;
}

// Only records the choice; a running tool continues until ActivateTool. An unknown identifier
// leaves the earlier selection in place.
bool UInteractiveToolManager::SelectActiveToolType(EToolSide Side, const FString& Identifier)
{
    (void)Side;
    if (!IsToolTypeRegistered(Identifier))
    {
        return false;
    }
    SelectedToolName = Identifier;
    return true;
}

bool UInteractiveToolManager::CanActivateTool(EToolSide Side, const FString& Identifier)
{
    (void)Side;
    const auto Found = ToolBuilders.find(Identifier);
    return Found != ToolBuilders.end() && Found->second->CanBuildTool(MakeBuilderState());
}

FToolBuilderState UInteractiveToolManager::MakeBuilderState() const
{
    FToolBuilderState State;
    State.ToolManager = const_cast<UInteractiveToolManager*>(this);
    State.GizmoManager = GetPairedGizmoManager();
    if (const UInteractiveToolsContext* Context = Cast<UInteractiveToolsContext>(GetOuter()))
    {
        State.TargetManager = Context->TargetManager;
    }
    if (QueriesAPI)
    {
        State.World = QueriesAPI->GetCurrentEditingWorld();
        // Asked last, so the query receives a state that already holds the managers and the world.
        QueriesAPI->GetCurrentSelectionState(State);
    }
    return State;
}

bool UInteractiveToolManager::ActivateTool(EToolSide Side)
{
    if (!bIsActive)
    {
        return false;
    }
    const auto Found = ToolBuilders.find(SelectedToolName);
    if (Found == ToolBuilders.end())
    {
        UE_LOG(LogTemp, Warning, "UInteractiveToolManager::ActivateTool - no tool type is selected");
        return false;
    }
    // The old tool ends before the new one is checked, so a failure further down leaves no tool
    // active. It is cancelled if it supports that, otherwise completed.
    if (HasActiveTool(Side))
    {
        DeactivateTool(Side, CanCancelActiveTool(Side) ? EToolShutdownType::Cancel : EToolShutdownType::Completed);
    }
    // Local copies, since PostBuildTool or Setup may change the selection or the registered
    // builders.
    const TObjectPtr<UInteractiveToolBuilder> Builder = Found->second;
    const FString ToolName = SelectedToolName;
    const FToolBuilderState State = MakeBuilderState();
    if (!Builder->CanBuildTool(State))
    {
        UE_LOG(LogTemp, Warning, "UInteractiveToolManager::ActivateTool - %s cannot be built now", ToolName.c_str());
        return false;
    }
    const TObjectPtr<UInteractiveTool> Tool = Builder->BuildTool(State);
    if (!Tool)
    {
        UE_LOG(LogTemp, Warning, "UInteractiveToolManager::ActivateTool - the builder of %s made no tool",
               ToolName.c_str());
        return false;
    }
    // Made active before Setup, so that a shutdown request posted from Setup passes the check in
    // PostActiveToolShutdownRequest and is handled in a later Tick.
    ActiveTool = Tool;
    ActiveToolBuilder = Builder;
    ActiveToolName = ToolName;
    Builder->PostBuildTool(Tool, State);
    Tool->Setup();
    Builder->PostSetupTool(Tool, State);
    if (ActiveTool != Tool)
    {
        return false;  // Setup started or ended something else
    }
    if (InputRouter)
    {
        InputRouter->RegisterSource(Tool);
    }
    OnToolStarted.Broadcast(this, Tool);
    return true;
}

bool UInteractiveToolManager::HasActiveTool(EToolSide Side) const
{
    (void)Side;
    return ActiveTool != nullptr;
}

bool UInteractiveToolManager::HasAnyActiveTool() const
{
    return ActiveTool != nullptr;
}

UInteractiveTool* UInteractiveToolManager::GetActiveTool(EToolSide Side) const
{
    (void)Side;
    return ActiveTool;
}

UInteractiveToolBuilder* UInteractiveToolManager::GetActiveToolBuilder(EToolSide Side) const
{
    (void)Side;
    // DeactivateTool leaves ActiveToolBuilder set, so the check on ActiveTool keeps the builder of
    // an ended tool from being returned.
    return ActiveTool ? ActiveToolBuilder.Get() : nullptr;
}

FString UInteractiveToolManager::GetActiveToolName(EToolSide Side) const
{
    (void)Side;
    return ActiveTool ? ActiveToolName : FString();
}

bool UInteractiveToolManager::CanAcceptActiveTool(EToolSide Side) const
{
    (void)Side;
    return ActiveTool && ActiveTool->HasAccept() && ActiveTool->CanAccept();
}

bool UInteractiveToolManager::CanCancelActiveTool(EToolSide Side) const
{
    (void)Side;
    return ActiveTool && ActiveTool->HasCancel();
}

void UInteractiveToolManager::DeactivateTool(EToolSide Side, EToolShutdownType ShutdownType)
{
    (void)Side;
    if (!ActiveTool)
    {
        return;
    }
    const TObjectPtr<UInteractiveTool> Tool = ActiveTool;
    if (InputRouter)
    {
        InputRouter->ForceTerminateSource(Tool);
    }
    // ActiveTool still points to the tool here, so its Shutdown can query the manager as usual.
    // OnToolEnded is broadcast after the slot is cleared.
    Tool->Shutdown(ShutdownType);
    if (InputRouter)
    {
        InputRouter->DeregisterSource(Tool);
    }
    ActiveTool = nullptr;
    ActiveToolName.clear();
    // Not marked as garbage at once, because the tool's own code may still be on the call stack.
    EndedTools.push_back(Tool);
    OnToolEnded.Broadcast(this, Tool);
}

// Lets a tool ask for its own end without being shut down in the middle of its work. Only the
// active tool is accepted; the request waits for ProcessShutdownRequests.
bool UInteractiveToolManager::PostActiveToolShutdownRequest(UInteractiveTool* Tool, EToolShutdownType ShutdownType,
                                                            bool bShowUnexpectedShutdownMessage,
                                                            const FText& UnexpectedShutdownMessage)
{
    if (!Tool || Tool != ActiveTool.Get())
    {
        return false;
    }
    if (bShowUnexpectedShutdownMessage)
    {
        DisplayMessage(UnexpectedShutdownMessage, EToolMessageLevel::UserWarning);
    }
    ShutdownRequests.push_back({Tool, ShutdownType});
    return true;
}

void UInteractiveToolManager::ProcessShutdownRequests()
{
    // Taken out first, so requests posted during a shutdown wait for the next Tick instead of
    // changing the list being walked.
    const std::vector<FShutdownRequest> Requests = std::move(ShutdownRequests);
    ShutdownRequests.clear();
    for (const FShutdownRequest& Request : Requests)
    {
        // A tool may have ended since it asked. With two requests for the same tool, the first
        // ends it and the second no longer matches.
        if (Request.Tool.IsValid() && Request.Tool.Get() == ActiveTool.Get())
        {
            DeactivateTool(EToolSide::Mouse, Request.ShutdownType);
        }
    }
}

void UInteractiveToolManager::ReleaseEndedTools()
{
    const std::vector<TObjectPtr<UInteractiveTool>> Ended = std::move(EndedTools);
    EndedTools.clear();
    for (const TObjectPtr<UInteractiveTool>& Tool : Ended)
    {
        Tool->MarkAsGarbage();
    }
}

void UInteractiveToolManager::Tick(float DeltaTime)
{
    // Release comes before the requests, so a tool ended by a request in this Tick lasts until the
    // next: ended in Tick 5, marked as garbage in Tick 6.
    ReleaseEndedTools();
    ProcessShutdownRequests();
    // A copy, as the tool may be deactivated during its own Tick.
    if (const TObjectPtr<UInteractiveTool> Tool = ActiveTool)
    {
        Tool->Tick(DeltaTime);
    }
}

void UInteractiveToolManager::Render(IToolsContextRenderAPI* RenderAPI)
{
    if (const TObjectPtr<UInteractiveTool> Tool = ActiveTool)
    {
        Tool->Render(RenderAPI);
    }
}

void UInteractiveToolManager::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    if (const TObjectPtr<UInteractiveTool> Tool = ActiveTool)
    {
        Tool->DrawHUD(Canvas, RenderAPI);
    }
}

void UInteractiveToolManager::DisplayMessage(const FText& Message, EToolMessageLevel Level)
{
    if (TransactionsAPI)
    {
        TransactionsAPI->DisplayMessage(Message, Level);
    }
}

void UInteractiveToolManager::PostInvalidation()
{
    if (TransactionsAPI)
    {
        TransactionsAPI->PostInvalidation();
    }
}

void UInteractiveToolManager::BeginUndoTransaction(const FText& Description)
{
    if (TransactionsAPI)
    {
        TransactionsAPI->BeginUndoTransaction(Description);
    }
}

void UInteractiveToolManager::EndUndoTransaction()
{
    if (TransactionsAPI)
    {
        TransactionsAPI->EndUndoTransaction();
    }
}

void UInteractiveToolManager::AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                           const FText& Description)
{
    EmitObjectChange(TargetObject, std::move(Change), Description);
}

void UInteractiveToolManager::EmitObjectChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                               const FText& Description)
{
    // Takes ownership of the change; without an API it is discarded.
    if (TransactionsAPI && Change)
    {
        TransactionsAPI->AppendChange(TargetObject, std::move(Change), Description);
    }
}

bool UInteractiveToolManager::RequestSelectionChange(const FSelectedObjectsChangeList& SelectionChange)
{
    return TransactionsAPI && TransactionsAPI->RequestSelectionChange(SelectionChange);
}

UInteractiveGizmoManager* UInteractiveToolManager::GetPairedGizmoManager() const
{
    const UInteractiveToolsContext* Context = Cast<UInteractiveToolsContext>(GetOuter());
    // Null while the context has not yet made its gizmo manager, which it does after the tool
    // manager.
    return Context ? Context->GizmoManager.Get() : nullptr;
}

UContextObjectStore* UInteractiveToolManager::GetContextObjectStore() const
{
    const UInteractiveToolsContext* Context = Cast<UInteractiveToolsContext>(GetOuter());
    return Context ? Context->ContextObjectStore.Get() : nullptr;
}

UWorld* UInteractiveToolManager::GetWorld() const
{
    return QueriesAPI ? QueriesAPI->GetCurrentEditingWorld() : nullptr;
}
