#pragma once

// The transactions interface that the tools framework hands to tools, feeding the undo history, and
// the process-wide undo functions every application tool calls.

#include "ToolContextInterfaces.h"

#include <memory>

class USceneHistoryManager;

class FZVSceneTransactionsAPI : public IToolsContextTransactionsAPI
{
public:
    /** History is not owned; it must outlive this interface. */
    explicit FZVSceneTransactionsAPI(USceneHistoryManager* History) : HistoryManager(History) {}
    ~FZVSceneTransactionsAPI() override = default;

    /** Logs "[ToolMessage] <message>"; the level is not used. */
    void DisplayMessage(const FText& Message, EToolMessageLevel Level) override;
    void PostInvalidation() override {}
    void BeginUndoTransaction(const FText& Description) override;
    void EndUndoTransaction() override;
    /** Records a change that does not modify the scene. */
    void AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                      const FText& Description) override;
    /** Replace, Add, Remove or Clear the scene's object selection by actors; false for other types. */
    bool RequestSelectionChange(const FSelectedObjectsChangeList& SelectionChange) override;
    /** Records a change, in a transaction of its own unless this interface has one open. */
    virtual void AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                              const FText& Description, bool bSceneModifying);

    USceneHistoryManager* GetHistoryManager() const { return HistoryManager; }

protected:
    bool bInTransaction = false;

private:
    USceneHistoryManager* HistoryManager = nullptr;
};

/** The interface the global undo functions use; the tools framework sets it at start-up and clears it
    at shut-down. Not owned. */
void SetGlobalSceneTransactionsAPI(FZVSceneTransactionsAPI* TransactionsAPI);
FZVSceneTransactionsAPI* GetGlobalSceneTransactionsAPI();

/** Opens a transaction through the global interface (nesting allowed). No-ops without an interface. */
void BeginUndoTransaction(const FText& Description);
/** Closes the transaction opened by the matching BeginUndoTransaction. */
void EndUndoTransaction();
/** Records Change (moved in, empty afterwards), in its own transaction when none is open. */
void AppendUndoChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange>&& Change, const FText& Description,
                      bool bSceneModifying);
