/*
 * Turns scene edits into undo records and tool selection requests into scene selection changes.
 * The class forwards transactions and changes to the history manager, while the free functions at
 * the end give other code the same service through one registered instance. An edit reported
 * outside a transaction gets one of its own; inside one, it joins what is open. The class tracks
 * this with a flag and the free functions with a counter, so every Begin needs its matching End.
 */
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "FrameworkUI/ZVToolMessages.h"

#include "Logging/Log.h"

namespace
{
// Not owned here: whoever registers the object must clear this pointer before destroying it.
FZVSceneTransactionsAPI* GGlobalTransactionsAPI = nullptr;
// Transactions opened through the global functions; game thread only.
int32 GGlobalTransactionCount = 0;
}

void FZVSceneTransactionsAPI::DisplayMessage(const FText& Message, EToolMessageLevel Level)
{
    // Logged there as a warning; user-level messages also go on screen, as the running tool's.
    FZVToolMessages::Get().PostFromTools(Message, Level);
}

void FZVSceneTransactionsAPI::BeginUndoTransaction(const FText& Description)
{
    HistoryManager->BeginTransaction(Description);
    bInTransaction = true;
}

void FZVSceneTransactionsAPI::EndUndoTransaction()
{
    HistoryManager->EndTransaction();
    bInTransaction = false;
}

void FZVSceneTransactionsAPI::AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                           const FText& Description)
{
    AppendChange(TargetObject, std::move(Change), Description, false);
}

void FZVSceneTransactionsAPI::AppendChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange> Change,
                                           const FText& Description, bool bSceneModifying)
{
    // Remembers whether this call opened the transaction, so that it never closes one a caller
    // still has open.
    const bool bOpened = !bInTransaction;
    if (bOpened)
    {
        BeginUndoTransaction(Description);
    }
    HistoryManager->AppendChange(TargetObject, std::move(Change), Description, bSceneModifying);
    if (bOpened)
    {
        EndUndoTransaction();
    }
}

bool FZVSceneTransactionsAPI::RequestSelectionChange(const FSelectedObjectsChangeList& SelectionChange)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return false;
    }
    using EType = ESelectedObjectsModificationType;
    if (SelectionChange.ModificationType == EType::Clear)
    {
        Scene->ClearSelection();
        return true;
    }
    // Actors with no scene object are skipped, so the list can be shorter than the request, or
    // empty.
    std::vector<UZVSceneObject*> Objects;
    for (AActor* Actor : SelectionChange.Actors)
    {
        if (UZVSceneObject* Object = Scene->FindSceneObjectByActor(Actor))
        {
            Objects.push_back(Object);
        }
    }
    switch (SelectionChange.ModificationType)
    {
    case EType::Replace: {
        Scene->BeginSelectionChange();
        // Selecting again the one object that is already the active target keeps its element
        // selection; any other replacement clears element selections first.
        const bool bKeepTarget = Objects.size() == 1 && Objects[0] == Scene->GetActiveSelectionTarget();
        if (!bKeepTarget)
        {
            Scene->ClearElementSelectionExcept(nullptr);
        }
        Scene->SetSelectionInternal(Objects);
        Scene->EndSelectionChange();
        return true;
    }
    case EType::Add:
    case EType::Remove:
        if (Scene->ModifySelectionInternal(Objects, SelectionChange.ModificationType == EType::Remove, false))
        {
            // Broadcast only when the call reports a modification; the request still counts as
            // handled otherwise.
            Scene->OnSelectionModified.Broadcast(Scene);
        }
        return true;
    default:
        return false;
    }
}

void SetGlobalSceneTransactionsAPI(FZVSceneTransactionsAPI* TransactionsAPI)
{
    GGlobalTransactionsAPI = TransactionsAPI;
}

FZVSceneTransactionsAPI* GetGlobalSceneTransactionsAPI()
{
    return GGlobalTransactionsAPI;
}

void BeginUndoTransaction(const FText& Description)
{
    // Counted even with no API registered, so that Begin and End stay balanced. Two nested Begins
    // give 2, and two Ends bring it back to 0.
    ++GGlobalTransactionCount;
    if (GGlobalTransactionsAPI)
    {
        GGlobalTransactionsAPI->BeginUndoTransaction(Description);
    }
}

void EndUndoTransaction()
{
    if (GGlobalTransactionsAPI)
    {
        GGlobalTransactionsAPI->EndUndoTransaction();
    }
    --GGlobalTransactionCount;
}

void AppendUndoChange(UObject* TargetObject, std::unique_ptr<FToolCommandChange>&& Change, const FText& Description,
                      bool bSceneModifying)
{
    if (!GGlobalTransactionsAPI)
    {
        // Change is a reference to the caller's pointer, so it is emptied here to consume the
        // change on this path too.
        Change.reset();
        return;
    }
    const bool bOpened = GGlobalTransactionCount == 0;
    if (bOpened)
    {
        // Set before the transaction opens, so that an append made while it is opening would join
        // it rather than open another.
        GGlobalTransactionCount = 1;
        GGlobalTransactionsAPI->BeginUndoTransaction(Description);
    }
    GGlobalTransactionsAPI->AppendChange(TargetObject, std::move(Change), Description, bSceneModifying);
    if (bOpened)
    {
        GGlobalTransactionsAPI->EndUndoTransaction();
        --GGlobalTransactionCount;
    }
}
