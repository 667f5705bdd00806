/*
 * Builds and takes down the parts that tools run on: input router, tool manager, target manager,
 * gizmo manager and object store. Initialize creates the default parts with this context as outer,
 * which is how the managers find one another, and hands them the router and the two APIs where
 * needed. Shutdown ends the parts in order, then marks them as garbage and clears the pointers.
 */
#include "InteractiveToolsContext.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInteractiveToolsContext, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(InputRouter)
    OBJECT_PROPERTY(ToolManager)
    OBJECT_PROPERTY(TargetManager)
    OBJECT_PROPERTY(GizmoManager)
    OBJECT_PROPERTY(ContextObjectStore)
END_OBJECT_CLASS()

void UInteractiveToolsContext::Initialize(IToolsContextQueriesAPI* InQueriesAPI,
                                          IToolsContextTransactionsAPI* InTransactionsAPI)
{
    QueriesAPI = InQueriesAPI;
    TransactionsAPI = InTransactionsAPI;

    InputRouter = NewObject<UInputRouter>(this);
    InputRouter->Initialize(TransactionsAPI);

    if (CreateToolManagerFunc)
    {
        // A manager from this hook is not initialized here; only the default one below is.
        ToolManager = CreateToolManagerFunc(this);
    }
    if (!ToolManager)
    {
        ToolManager = NewObject<UInteractiveToolManager>(this);
        ToolManager->Initialize(QueriesAPI, TransactionsAPI, InputRouter);
    }

    TargetManager = NewObject<UToolTargetManager>(this);
    TargetManager->Initialize();

    GizmoManager = NewObject<UInteractiveGizmoManager>(this);
    GizmoManager->Initialize(QueriesAPI, TransactionsAPI, InputRouter);

    ContextObjectStore = NewObject<UContextObjectStore>(this);
}

void UInteractiveToolsContext::Shutdown()
{
    // The tool manager goes first because its active tool may still use gizmos while shutting
    // down. Both managers deregister from the router, which therefore has to outlast them.
    if (ToolManager)
    {
        ToolManager->Shutdown();
    }
    if (GizmoManager)
    {
        GizmoManager->Shutdown();
    }
    if (InputRouter)
    {
        InputRouter->Shutdown();
    }
    if (TargetManager)
    {
        TargetManager->Shutdown();
    }
    if (ContextObjectStore)
    {
        ContextObjectStore->Shutdown();
    }
    for (UObject* Part : {static_cast<UObject*>(ToolManager.Get()), static_cast<UObject*>(GizmoManager.Get()),
                          static_cast<UObject*>(InputRouter.Get()), static_cast<UObject*>(TargetManager.Get()),
                          static_cast<UObject*>(ContextObjectStore.Get())})
    {
        if (Part)
        {
            Part->MarkAsGarbage();
        }
    }
    ToolManager = nullptr;
    GizmoManager = nullptr;
    InputRouter = nullptr;
    TargetManager = nullptr;
    ContextObjectStore = nullptr;
}
