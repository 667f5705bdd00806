#pragma once

// UZVToolManager: the tool manager of the application, which also keeps the registered tools in
// registration order with their palette category and sort key, and which tells the on-screen tool
// messages when a tool's run begins and ends, and whether the tool asked to end.

#include "InteractiveToolManager.h"

#include <vector>

class UZVToolManager : public UInteractiveToolManager
{
    OBJECT_BODY(UZVToolManager, UInteractiveToolManager)

    /** One registered tool as the tool palette lists it. */
    struct FToolInfoExt
    {
        TObjectPtr<UObject> ToolDefaultObject;
        FString Name;
        /** Palette tabs: 1 = "Model", 2 = "Texture". */
        uint8 Category = 1;
        int32 SortKey = 0;
    };

    /** The engine manager's initialisation: stores the three (not owned) and marks the manager active. */
    virtual void InitializeToolManager(IToolsContextQueriesAPI* QueriesAPI, IToolsContextTransactionsAPI* TransactionsAPI,
                                       UInputRouter* InputRouter);

    /** Registers Builder under Name and appends the entry; duplicates are listed twice. */
    virtual void RegisterToolTypeWithInfo(UObject* ToolDefaultObject, const FString& Name, UInteractiveToolBuilder* Builder,
                                          uint8 Category = 1, int32 SortKey = 0);

    bool ActivateTool(EToolSide Side) override;
    void DeactivateTool(EToolSide Side, EToolShutdownType ShutdownType) override;
    bool PostActiveToolShutdownRequest(UInteractiveTool* Tool, EToolShutdownType ShutdownType,
                                       bool bShowUnexpectedShutdownMessage = false,
                                       const FText& UnexpectedShutdownMessage = FText()) override;

    std::vector<FToolInfoExt> RegisteredTools;

private:
    /** The active tool asked to be shut down; what it said then explains its end. */
    bool bActiveToolAskedToEnd = false;
    /** Inside ActivateTool, where the tool being replaced ends before the new one is built. */
    bool bActivating = false;
};
