#pragma once

// UInteractiveToolsContext: one instance of the tools framework: the input router, the tool
// manager, the tool-target manager, the gizmo manager and the context object store, made by
// Initialize with the application's queries and transactions interfaces.

#include "ContextObjectStore.h"
#include "InputRouter.h"
#include "InteractiveGizmoManager.h"
#include "InteractiveToolManager.h"
#include "ToolTargetManager.h"

#include <functional>

class UInteractiveToolsContext : public UObject
{
    OBJECT_BODY(UInteractiveToolsContext, UObject)

    /** Makes the router, tool manager, target manager, gizmo manager and object store, in that order. The
        interfaces are not owned and must outlive the context. */
    virtual void Initialize(IToolsContextQueriesAPI* QueriesAPI, IToolsContextTransactionsAPI* TransactionsAPI);
    /** Cancels the active tool, destroys the gizmos and releases every part. */
    virtual void Shutdown();

    /** Installed before Initialize: makes the tool manager instead of the default one. The function must
        return an initialised manager whose outer is the context. */
    void SetCreateToolManagerFunc(std::function<UInteractiveToolManager*(UInteractiveToolsContext*)> Func)
    {
        CreateToolManagerFunc = std::move(Func);
    }

    IToolsContextQueriesAPI* GetQueriesAPI() const { return QueriesAPI; }
    IToolsContextTransactionsAPI* GetTransactionAPI() const { return TransactionsAPI; }

    TObjectPtr<UInputRouter> InputRouter;
    TObjectPtr<UInteractiveToolManager> ToolManager;
    TObjectPtr<UToolTargetManager> TargetManager;
    TObjectPtr<UInteractiveGizmoManager> GizmoManager;
    TObjectPtr<UContextObjectStore> ContextObjectStore;

private:
    IToolsContextQueriesAPI* QueriesAPI = nullptr;
    IToolsContextTransactionsAPI* TransactionsAPI = nullptr;
    std::function<UInteractiveToolManager*(UInteractiveToolsContext*)> CreateToolManagerFunc;
};
