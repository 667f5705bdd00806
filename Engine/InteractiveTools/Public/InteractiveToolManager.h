#pragma once

// UInteractiveToolManager: the registry of tool types (a builder per identifier) and the owner of
// the active tool. It activates the selected type through its builder, ticks and draws the tool,
// registers it with the input router while it runs, ends it with a shutdown type, and passes the
// tool's messages and undo records to the application's transactions interface.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"

#include <map>
#include <memory>
#include <vector>

class UInputRouter;
class UInteractiveGizmoManager;
class UContextObjectStore;

class UInteractiveToolManager : public UObject, public IToolContextTransactionProvider
{
    OBJECT_BODY(UInteractiveToolManager, UObject)

    /** Stores the interfaces (not owned; they must outlive the manager) and marks the manager active. */
    virtual void Initialize(IToolsContextQueriesAPI* QueriesAPI, IToolsContextTransactionsAPI* TransactionsAPI,
                            UInputRouter* InputRouter);
    /** Cancels the active tool and forgets every tool type. */
    virtual void Shutdown();
    bool IsActive() const { return bIsActive; }

    /** Registers Builder under Identifier; registering an identifier again replaces its builder. */
    virtual void RegisterToolType(const FString& Identifier, UInteractiveToolBuilder* Builder);
    virtual void UnregisterToolType(const FString& Identifier);
    bool IsToolTypeRegistered(const FString& Identifier) const;
    /** The builder registered under Identifier, or null. */
    UInteractiveToolBuilder* FindToolBuilder(const FString& Identifier) const;

    /** Chooses the type that ActivateTool will build; false (selection unchanged) when it is not registered. */
    virtual bool SelectActiveToolType(EToolSide Side, const FString& Identifier);
    /** Whether the type is registered and its builder can build for the current scene state. */
    virtual bool CanActivateTool(EToolSide Side, const FString& Identifier);
    /** Ends any tool on the side (cancelled when it can be, else completed), then builds the selected type,
        sets it up and starts routing input to it. False when nothing was built. */
    virtual bool ActivateTool(EToolSide Side);
    virtual bool HasActiveTool(EToolSide Side) const;
    virtual bool HasAnyActiveTool() const;
    virtual UInteractiveTool* GetActiveTool(EToolSide Side) const;
    virtual UInteractiveToolBuilder* GetActiveToolBuilder(EToolSide Side) const;
    /** The identifier the active tool was built from; empty without one. */
    virtual FString GetActiveToolName(EToolSide Side) const;
    virtual bool CanAcceptActiveTool(EToolSide Side) const;
    virtual bool CanCancelActiveTool(EToolSide Side) const;
    /** Ends the side's tool: input capture taken away, Shutdown with the type, OnToolEnded. */
    virtual void DeactivateTool(EToolSide Side, EToolShutdownType ShutdownType);
    /** Asks that Tool (when it is still active) be ended with ShutdownType at the next tick; the optional
        message goes to DisplayMessage as a warning. False when Tool is not the active tool. Safe to call
        from inside the tool, even from its Setup. */
    virtual bool PostActiveToolShutdownRequest(UInteractiveTool* Tool, EToolShutdownType ShutdownType,
                                               bool bShowUnexpectedShutdownMessage = false,
                                               const FText& UnexpectedShutdownMessage = FText());

    /** Runs posted shutdown requests, then ticks the active tool. */
    virtual void Tick(float DeltaTime);
    virtual void Render(IToolsContextRenderAPI* RenderAPI);
    virtual void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI);

    // Messages and undo, for tools.
    virtual void DisplayMessage(const FText& Message, EToolMessageLevel Level);
    virtual void PostInvalidation();
    void BeginUndoTransaction(const FText& Description) override;
    void EndUndoTransaction() override;
    void AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                      const FText& Description) override;
    /** Records the change in the open undo transaction, or in one of its own. */
    virtual void EmitObjectChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                  const FText& Description);
    virtual bool RequestSelectionChange(const FSelectedObjectsChangeList& SelectionChange);

    IToolsContextQueriesAPI* GetContextQueriesAPI() const { return QueriesAPI; }
    IToolsContextTransactionsAPI* GetContextTransactionsAPI() const { return TransactionsAPI; }
    UInputRouter* GetInputRouter() const { return InputRouter; }
    /** The gizmo manager of the same tools context (the manager's outer), or null. */
    UInteractiveGizmoManager* GetPairedGizmoManager() const;
    UContextObjectStore* GetContextObjectStore() const;
    UWorld* GetWorld() const override;

    /** (manager, tool) after a tool has been set up and registered for input. */
    TMulticastDelegate<void(UInteractiveToolManager*, UInteractiveTool*)> OnToolStarted;
    /** (manager, tool) after a tool has been shut down; the tool is still whole during the broadcast. */
    TMulticastDelegate<void(UInteractiveToolManager*, UInteractiveTool*)> OnToolEnded;

protected:
    /** The scene state builders see: managers of the context and the application's selection. */
    FToolBuilderState MakeBuilderState() const;

private:
    struct FShutdownRequest
    {
        TWeakObjectPtr<UInteractiveTool> Tool;
        EToolShutdownType ShutdownType = EToolShutdownType::Cancel;
    };
    void ProcessShutdownRequests();
    void ReleaseEndedTools();

    IToolsContextQueriesAPI* QueriesAPI = nullptr;
    IToolsContextTransactionsAPI* TransactionsAPI = nullptr;
    UInputRouter* InputRouter = nullptr;
    bool bIsActive = false;

    std::map<FString, TObjectPtr<UInteractiveToolBuilder>> ToolBuilders;
    FString ActiveToolName;
    TObjectPtr<UInteractiveTool> ActiveTool;
    TObjectPtr<UInteractiveToolBuilder> ActiveToolBuilder;
    FString SelectedToolName;
    std::vector<FShutdownRequest> ShutdownRequests;
    // Ended tools stay whole until the next tick, in case one is still running a callback.
    std::vector<TObjectPtr<UInteractiveTool>> EndedTools;
};
