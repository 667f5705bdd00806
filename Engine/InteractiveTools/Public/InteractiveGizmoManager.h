#pragma once

// UInteractiveGizmoManager: the registry of gizmo types (a builder per identifier) and the owner of
// the live gizmos. Each gizmo is registered with the input router while it lives and is ticked and
// drawn every frame. Gizmos are found and destroyed by instance identifier, type or owner.

#include "InteractiveGizmo.h"

#include <map>
#include <vector>

class UContextObjectStore;
class UInputRouter;

class UInteractiveGizmoManager : public UObject, public IToolContextTransactionProvider
{
    OBJECT_BODY(UInteractiveGizmoManager, UObject)

    /** Stores the interfaces (not owned; they must outlive the manager). */
    virtual void Initialize(IToolsContextQueriesAPI* QueriesAPI, IToolsContextTransactionsAPI* TransactionsAPI,
                            UInputRouter* InputRouter);
    /** Destroys every gizmo and forgets every type. */
    virtual void Shutdown();

    /** False when the identifier is taken or the builder is null. */
    virtual bool RegisterGizmoType(const FString& BuilderIdentifier, UInteractiveGizmoBuilder* Builder);
    /** False when no such type is registered. */
    virtual bool DeregisterGizmoType(const FString& BuilderIdentifier);
    bool IsGizmoTypeRegistered(const FString& BuilderIdentifier) const;

    /** Builds, sets up and registers a gizmo of the type. Null when the type is unknown, the builder made
        nothing, or a live gizmo already has the (non-empty) instance identifier. */
    virtual UInteractiveGizmo* CreateGizmo(const FString& BuilderIdentifier,
                                           const FString& InstanceIdentifier = FString(), void* Owner = nullptr);
    /** Shuts the gizmo down and lets it go; false when it is not one of this manager's. */
    virtual bool DestroyGizmo(UInteractiveGizmo* Gizmo);
    virtual void DestroyAllGizmosOfType(const FString& BuilderIdentifier);
    virtual void DestroyAllGizmosByOwner(void* Owner);
    std::vector<UInteractiveGizmo*> FindAllGizmosOfType(const FString& BuilderIdentifier) const;
    UInteractiveGizmo* FindGizmoByInstanceIdentifier(const FString& InstanceIdentifier) const;
    int32 NumGizmos() const { return static_cast<int32>(ActiveGizmos.size()); }

    virtual void Tick(float DeltaTime);
    virtual void Render(IToolsContextRenderAPI* RenderAPI);
    virtual void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI);

    // Messages and undo, for gizmos; the manager is the default transaction provider of gizmos.
    virtual void DisplayMessage(const FText& Message, EToolMessageLevel Level);
    virtual void PostInvalidation();
    void BeginUndoTransaction(const FText& Description) override;
    void EndUndoTransaction() override;
    void AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                      const FText& Description) override;
    virtual void EmitObjectChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                  const FText& Description);

    IToolsContextQueriesAPI* GetContextQueriesAPI() const { return QueriesAPI; }
    IToolsContextTransactionsAPI* GetContextTransactionsAPI() const { return TransactionsAPI; }
    UInputRouter* GetInputRouter() const { return InputRouter; }
    /** The object store of the same tools context (the manager's outer), or null. */
    UContextObjectStore* GetContextObjectStore() const;
    UWorld* GetWorld() const override;

private:
    struct FActiveGizmo
    {
        TObjectPtr<UInteractiveGizmo> Gizmo;
        FString BuilderIdentifier;
        FString InstanceIdentifier;
        void* Owner = nullptr;
    };
    void DestroyMatching(const std::function<bool(const FActiveGizmo&)>& Matches);
    void ShutdownGizmo(const FActiveGizmo& Entry);

    IToolsContextQueriesAPI* QueriesAPI = nullptr;
    IToolsContextTransactionsAPI* TransactionsAPI = nullptr;
    UInputRouter* InputRouter = nullptr;
    std::map<FString, TObjectPtr<UInteractiveGizmoBuilder>> GizmoBuilders;
    std::vector<FActiveGizmo> ActiveGizmos;
};
