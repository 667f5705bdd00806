/*
 * Keeps builders by identifier and creates, drives and destroys the gizmos made from them.
 * CreateGizmo looks up a builder, sets the new gizmo up, records it in ActiveGizmos and registers
 * it with the input router. Tick, Render and DrawHUD forward to the recorded gizmos, while the
 * destroy methods differ in the predicate they hand to DestroyMatching, which ends each match
 * through ShutdownGizmo. Messages, undo and change calls pass to the transactions API and do
 * nothing without one, so Initialize has to come first.
 */
#include "InteractiveGizmoManager.h"

#include "InputRouter.h"
#include "InteractiveToolsContext.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UInteractiveGizmoManager, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(GizmoBuilders)
END_OBJECT_CLASS()

void UInteractiveGizmoManager::Initialize(IToolsContextQueriesAPI* InQueriesAPI,
                                          IToolsContextTransactionsAPI* InTransactionsAPI, UInputRouter* InInputRouter)
{
    QueriesAPI = InQueriesAPI;
    TransactionsAPI = InTransactionsAPI;
    InputRouter = InInputRouter;
}

// Gizmos go before builders, and the router must still be running because ShutdownGizmo
// deregisters from it.
void UInteractiveGizmoManager::Shutdown()
{
    DestroyMatching([](const FActiveGizmo&) { return true; });
    GizmoBuilders.clear();
}

// The first registration stays: a second builder under the same identifier, or a null one, is
// refused with a warning.
bool UInteractiveGizmoManager::RegisterGizmoType(const FString& BuilderIdentifier, UInteractiveGizmoBuilder* Builder)
{
    if (!Builder || GizmoBuilders.contains(BuilderIdentifier))
    {
        UE_LOG(LogTemp, Warning, "UInteractiveGizmoManager::RegisterGizmoType - cannot register %s",
               BuilderIdentifier.c_str());
        return false;
    }
    GizmoBuilders[BuilderIdentifier] = Builder;
    return true;
}

// Removes just the builder. Gizmos already made from it stay active and can still be found or
// destroyed by this identifier.
bool UInteractiveGizmoManager::DeregisterGizmoType(const FString& BuilderIdentifier)
{
    return GizmoBuilders.erase(BuilderIdentifier) > 0;
}

bool UInteractiveGizmoManager::IsGizmoTypeRegistered(const FString& BuilderIdentifier) const
{
    return GizmoBuilders.contains(BuilderIdentifier);
}

UInteractiveGizmo* UInteractiveGizmoManager::CreateGizmo(const FString& BuilderIdentifier,
                                                         const FString& InstanceIdentifier, void* Owner)
{
    const auto Found = GizmoBuilders.find(BuilderIdentifier);
    if (Found == GizmoBuilders.end())
    {
        UE_LOG(LogTemp, Warning, "UInteractiveGizmoManager::CreateGizmo - no gizmo type %s", BuilderIdentifier.c_str());
        return nullptr;
    }
    // An empty name skips this check, so many unnamed gizmos can coexist, while a given name is
    // unique among the active gizmos.
    if (!InstanceIdentifier.empty() && FindGizmoByInstanceIdentifier(InstanceIdentifier))
    {
        UE_LOG(LogTemp, Warning, "UInteractiveGizmoManager::CreateGizmo - instance %s exists already",
               InstanceIdentifier.c_str());
        return nullptr;
    }
    FToolBuilderState State;
    State.GizmoManager = this;
    if (QueriesAPI)
    {
        QueriesAPI->GetCurrentSelectionState(State);
        // Set again because the query receives the whole state and may overwrite it.
        State.GizmoManager = this;
        State.World = QueriesAPI->GetCurrentEditingWorld();
    }
    const TObjectPtr<UInteractiveGizmo> Gizmo = Found->second->BuildGizmo(State);
    if (!Gizmo)
    {
        return nullptr;
    }
    // Setup runs before the gizmo is listed, so during it the gizmo cannot be found by name and
    // gets no Tick. The router sees it only once it is set up.
    Gizmo->Setup();
    ActiveGizmos.push_back({Gizmo, BuilderIdentifier, InstanceIdentifier, Owner});
    if (InputRouter)
    {
        InputRouter->RegisterSource(Gizmo);
    }
    return Gizmo;
}

// Input is disconnected before the gizmo's own Shutdown, so none reaches a gizmo that is being
// torn down. The entry must already be out of ActiveGizmos, which DestroyMatching sees to.
void UInteractiveGizmoManager::ShutdownGizmo(const FActiveGizmo& Entry)
{
    if (InputRouter)
    {
        InputRouter->DeregisterSource(Entry.Gizmo);
    }
    Entry.Gizmo->Shutdown();
    Entry.Gizmo->MarkAsGarbage();
}

void UInteractiveGizmoManager::DestroyMatching(const std::function<bool(const FActiveGizmo&)>& Matches)
{
    // Taken out of the list before their Shutdown runs, which may create or destroy other gizmos.
    std::vector<FActiveGizmo> Doomed;
    // The predicate also copies each match to Doomed; erase_if calls it once per element, so none
    // is copied twice. Of three entries where the first and third match, the list holds just the
    // second when the first Shutdown starts.
    std::erase_if(ActiveGizmos, [&](const FActiveGizmo& Entry) {
        if (!Matches(Entry))
        {
            return false;
        }
        Doomed.push_back(Entry);
        return true;
    });
    for (const FActiveGizmo& Entry : Doomed)
    {
        ShutdownGizmo(Entry);
    }
}

bool UInteractiveGizmoManager::DestroyGizmo(UInteractiveGizmo* Gizmo)
{
    const size_t Before = ActiveGizmos.size();
    DestroyMatching([Gizmo](const FActiveGizmo& Entry) { return Entry.Gizmo.Get() == Gizmo; });
    return ActiveGizmos.size() != Before;
}

void UInteractiveGizmoManager::DestroyAllGizmosOfType(const FString& BuilderIdentifier)
{
    DestroyMatching([&](const FActiveGizmo& Entry) { return Entry.BuilderIdentifier == BuilderIdentifier; });
}

// Owner is compared as a bare address and not dereferenced. Passing null destroys the gizmos
// created without an owner.
void UInteractiveGizmoManager::DestroyAllGizmosByOwner(void* Owner)
{
    DestroyMatching([Owner](const FActiveGizmo& Entry) { return Entry.Owner == Owner; });
}

std::vector<UInteractiveGizmo*> UInteractiveGizmoManager::FindAllGizmosOfType(const FString& BuilderIdentifier) const
{
    std::vector<UInteractiveGizmo*> Result;
    for (const FActiveGizmo& Entry : ActiveGizmos)
    {
        if (Entry.BuilderIdentifier == BuilderIdentifier)
        {
            Result.push_back(Entry.Gizmo);
        }
    }
    return Result;
}

UInteractiveGizmo* UInteractiveGizmoManager::FindGizmoByInstanceIdentifier(const FString& InstanceIdentifier) const
{
    for (const FActiveGizmo& Entry : ActiveGizmos)
    {
        if (Entry.InstanceIdentifier == InstanceIdentifier)
        {
            return Entry.Gizmo;
        }
    }
    return nullptr;
}

void UInteractiveGizmoManager::Tick(float DeltaTime)
{
    // A copy, because a gizmo may create or destroy others while it ticks, which would upset
    // iteration over ActiveGizmos. One created now gets its first Tick on the next call.
    const std::vector<FActiveGizmo> Gizmos = ActiveGizmos;
    for (const FActiveGizmo& Entry : Gizmos)
    {
        Entry.Gizmo->Tick(DeltaTime);
    }
}

void UInteractiveGizmoManager::Render(IToolsContextRenderAPI* RenderAPI)
{
    const std::vector<FActiveGizmo> Gizmos = ActiveGizmos;
    for (const FActiveGizmo& Entry : Gizmos)
    {
        Entry.Gizmo->Render(RenderAPI);
    }
}

void UInteractiveGizmoManager::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    const std::vector<FActiveGizmo> Gizmos = ActiveGizmos;
    for (const FActiveGizmo& Entry : Gizmos)
    {
        Entry.Gizmo->DrawHUD(Canvas, RenderAPI);
    }
}

void UInteractiveGizmoManager::DisplayMessage(const FText& Message, EToolMessageLevel Level)
{
    if (TransactionsAPI)
    {
        TransactionsAPI->DisplayMessage(Message, Level);
    }
}

void UInteractiveGizmoManager::PostInvalidation()
{
    if (TransactionsAPI)
    {
        TransactionsAPI->PostInvalidation();
    }
}

void UInteractiveGizmoManager::BeginUndoTransaction(const FText& Description)
{
    if (TransactionsAPI)
    {
        TransactionsAPI->BeginUndoTransaction(Description);
    }
}

void UInteractiveGizmoManager::EndUndoTransaction()
{
    if (TransactionsAPI)
    {
        TransactionsAPI->EndUndoTransaction();
    }
}

void UInteractiveGizmoManager::AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                            const FText& Description)
{
    EmitObjectChange(TargetObject, std::move(Change), Description);
}

void UInteractiveGizmoManager::EmitObjectChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                                const FText& Description)
{
    // Ownership of the change moves to the transactions API. Without that API the change is
    // destroyed with the parameter and nothing is recorded.
    if (TransactionsAPI && Change)
    {
        TransactionsAPI->AppendChange(TargetObject, std::move(Change), Description);
    }
}

UContextObjectStore* UInteractiveGizmoManager::GetContextObjectStore() const
{
    const UInteractiveToolsContext* Context = Cast<UInteractiveToolsContext>(GetOuter());
    return Context ? Context->ContextObjectStore.Get() : nullptr;
}

UWorld* UInteractiveGizmoManager::GetWorld() const
{
    return QueriesAPI ? QueriesAPI->GetCurrentEditingWorld() : nullptr;
}
