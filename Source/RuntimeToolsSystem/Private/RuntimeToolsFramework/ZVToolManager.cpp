/*
 * Brackets each tool's activity with begin and end calls to the tool messages, around the base
 * manager's own activation and shutdown. Two flags link the methods: bActivating tells
 * DeactivateTool that it runs inside an activation, and bActiveToolAskedToEnd carries a posted
 * shutdown request forward to the deactivation. Registration also records the details of each tool
 * type in a list.
 */
#include "RuntimeToolsFramework/ZVToolManager.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVToolManager, "RuntimeToolsSystem")
END_OBJECT_CLASS()

void UZVToolManager::InitializeToolManager(IToolsContextQueriesAPI* QueriesAPI,
                                           IToolsContextTransactionsAPI* TransactionsAPI, UInputRouter* InputRouter)
{
    Initialize(QueriesAPI, TransactionsAPI, InputRouter);
}

void UZVToolManager::RegisterToolTypeWithInfo(UObject* ToolDefaultObject, const FString& Name,
                                              UInteractiveToolBuilder* Builder, uint8 Category, int32 SortKey)
{
    RegisterToolType(Name, Builder);
    RegisteredTools.push_back({ToolDefaultObject, Name, Category, SortKey});
}

bool UZVToolManager::ActivateTool(EToolSide Side)
{
    bActivating = true;
    FZVToolMessages::Get().BeginToolRun();
    const bool bStarted = UInteractiveToolManager::ActivateTool(Side);
    bActivating = false;
    // Decided by whether a tool is active now, not by bStarted. When none is, no DeactivateTool
    // call will follow to close the run opened above.
    if (!HasActiveTool(Side))
    {
        FZVToolMessages::Get().EndToolRun(true);
    }
    return bStarted;
}

void UZVToolManager::DeactivateTool(EToolSide Side, EToolShutdownType ShutdownType)
{
    if (!HasActiveTool(Side))
    {
        return;
    }
    // The run is closed before the base class shuts the tool down, and the flag is cleared so that
    // the next tool starts without a request.
    FZVToolMessages::Get().EndToolRun(bActiveToolAskedToEnd);
    bActiveToolAskedToEnd = false;
    UInteractiveToolManager::DeactivateTool(Side, ShutdownType);
    // A tool replaced by another: what the tool being set up says is its own.
    if (bActivating)
    {
        FZVToolMessages::Get().BeginToolRun();
    }
}

bool UZVToolManager::PostActiveToolShutdownRequest(UInteractiveTool* Tool, EToolShutdownType ShutdownType,
                                                   bool bShowUnexpectedShutdownMessage, const FText& UnexpectedShutdownMessage)
{
    const bool bPosted =
        UInteractiveToolManager::PostActiveToolShutdownRequest(Tool, ShutdownType, bShowUnexpectedShutdownMessage, UnexpectedShutdownMessage);
    // Once a request was accepted it stays noted, even if a later one is refused.
    bActiveToolAskedToEnd = bActiveToolAskedToEnd || bPosted;
    return bPosted;
}
