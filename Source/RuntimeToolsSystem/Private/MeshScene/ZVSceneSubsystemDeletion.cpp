/*
 * Deletes and duplicates scene objects and writes the matching undo records. The bulk deletes copy
 * the object list first, deselect, then remove each object and append its record, between one
 * begin and end of a transaction; listeners hear of it after that has closed. Without a
 * TransactionsAPI the deletes still happen but leave no history. Duplication selects the copies
 * inside its own transaction, so the selection change is recorded next to the new objects.
 */
#include "MeshScene/ZVSceneSubsystem.h"

#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "Logging/Log.h"

#define LOCTEXT_NAMESPACE "UZVSceneSubsystem"

// Called after RemoveSceneObject and while the caller's transaction is open. The record keeps the
// object pointer, and bAdded = false marks it as a removal; duplication uses the same record type
// with true.
void UZVSceneSubsystem::AppendRemoveRecord(UZVSceneObject* Object)
{
    if (!TransactionsAPI)
    {
        return;
    }
    auto Change = std::make_unique<FAddRemoveSceneObjectChange>();
    Change->SceneObject = Object;
    Change->bAdded = false;
    TransactionsAPI->AppendChange(Object, std::move(Change), LOCTEXT("RemoveObjectChange", "Delete SceneObject"), true);
}

bool UZVSceneSubsystem::DeleteSceneObject(UZVSceneObject* Object)
{
    // Checked before the transaction opens, so a rejected object leaves no empty undo step.
    if (!ContainsObject(Object))
    {
        UE_LOG(LogTemp, Warning, "[UZVSceneSubsystem::DeleteSceneObject] Tried to delete non-existant SceneObject");
        return false;
    }
    if (TransactionsAPI)
    {
        TransactionsAPI->BeginUndoTransaction(LOCTEXT("DeleteObjectChange", "Delete Object"));
    }
    // The selection record is appended before the removal record, so undoing them last to first
    // puts the object back before it is selected again.
    if (IsSelected(Object))
    {
        BeginSelectionChange();
        RemoveFromSelection(Object);
        DeselectObjectInternal(Object);
        EndSelectionChange();
        OnSelectionModified.Broadcast(this);
    }
    RemoveSceneObject(Object);
    AppendRemoveRecord(Object);
    if (TransactionsAPI)
    {
        TransactionsAPI->EndUndoTransaction();
    }
    OnSceneModified.Broadcast(this);
    return true;
}

bool UZVSceneSubsystem::DeleteSelectedSceneObjectsExcept(AActor* KeepActor)
{
    if (SelectedSceneObjects.empty())
    {
        return false;
    }
    if (TransactionsAPI)
    {
        TransactionsAPI->BeginUndoTransaction(LOCTEXT("DeleteSelectedObjectsChange", "Delete Objects"));
    }
    // A copy is needed because DeselectAllInternal empties SelectedSceneObjects before the loop
    // runs.
    const std::vector<UZVSceneObject*> ToDelete = GetSelection();
    BeginSelectionChange();
    DeselectAllInternal();
    EndSelectionChange();
    for (UZVSceneObject* Object : ToDelete)
    {
        // A null KeepActor exempts nothing. With A, B and C selected and B's actor kept, A and C
        // are removed; B stays in the scene but is no longer selected.
        if (KeepActor && Object->GetActor() == KeepActor)
        {
            continue;
        }
        RemoveSceneObject(Object);
        AppendRemoveRecord(Object);
    }
    if (TransactionsAPI)
    {
        TransactionsAPI->EndUndoTransaction();
    }
    OnSelectionModified.Broadcast(this);
    OnSceneModified.Broadcast(this);
    return true;
}

bool UZVSceneSubsystem::DeleteAllSceneObjects(bool bEmitTransactions)
{
    // An empty scene counts as success, whereas the selection delete returns false when it has
    // nothing to do.
    if (SceneObjects.empty())
    {
        return true;
    }
    const bool bRecord = TransactionsAPI && bEmitTransactions;
    if (bRecord)
    {
        TransactionsAPI->BeginUndoTransaction(LOCTEXT("DeleteSelectedObjectsChange", "Delete Objects"));
    }
    const std::vector<UZVSceneObject*> ToDelete = GetAllObjects();
    if (HasSelection())
    {
        BeginSelectionChange(bEmitTransactions);
        DeselectAllInternal();
        EndSelectionChange(bEmitTransactions);
    }
    for (UZVSceneObject* Object : ToDelete)
    {
        RemoveSceneObject(Object);
        if (bRecord)
        {
            AppendRemoveRecord(Object);
        }
    }
    if (bRecord)
    {
        TransactionsAPI->EndUndoTransaction();
    }
    OnSelectionModified.Broadcast(this);
    OnSceneModified.Broadcast(this);
    return true;
}

bool UZVSceneSubsystem::DuplicateSelectedSceneObjects()
{
    if (SceneObjects.empty() || SelectedSceneObjects.empty())
    {
        return false;
    }
    BeginUndoTransaction(LOCTEXT("DuplicateObjects", "Duplicate"));
    std::vector<UZVSceneObject*> Copies;
    for (UZVSceneObject* Source : GetSelection())
    {
        // Objects that cannot be copied (grids) are left out of the scene, the history and the new selection.
        UZVSceneObject* Copy = Source->Duplicate();
        if (!Copy)
        {
            continue;
        }
        auto Change = std::make_unique<FAddRemoveSceneObjectChange>();
        Change->SceneObject = Copy;
        Change->bAdded = true;
        AppendUndoChange(Source, std::move(Change), LOCTEXT("DuplicateSO", "Duplicate SceneObject"), true);
        Copies.push_back(Copy);
    }
    // ModifySelectionInternal does not broadcast, so its result is held until the transaction has
    // closed. If nothing could be copied, the old selection stays.
    const bool bSelectionChanged = !Copies.empty() && ModifySelectionInternal(Copies, false, true);
    EndUndoTransaction();
    if (!Copies.empty())
    {
        OnSceneModified.Broadcast(this);
    }
    if (bSelectionChanged)
    {
        OnSelectionModified.Broadcast(this);
    }
    return true;
}

#undef LOCTEXT_NAMESPACE
