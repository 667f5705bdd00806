/*
 * Keeps the list of selected objects, their highlights and the one object whose elements can be
 * picked, and records changes for undo. Edits run between BeginSelectionChange, which snapshots
 * the list, and EndSelectionChange, which compares and stores the result. In between, the internal
 * helpers change the list and highlights, and TryEnableElementSelection then picks a new
 * ActiveSelectionTarget if exactly one object remains. Some helpers broadcast and others leave
 * that to the caller, so check which before adding a broadcast.
 */
#include "MeshScene/ZVSceneSubsystem.h"

#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "Logging/Log.h"
#include "Materials/Material.h"

#include <algorithm>

#define LOCTEXT_NAMESPACE "UZVSceneSubsystem"

// Returns a copy, so callers can loop over it while the selection itself is being changed.
std::vector<UZVSceneObject*> UZVSceneSubsystem::GetSelection() const
{
    return std::vector<UZVSceneObject*>(SelectedSceneObjects.begin(), SelectedSceneObjects.end());
}

bool UZVSceneSubsystem::IsSelected(const UZVSceneObject* Object) const
{
    return std::any_of(SelectedSceneObjects.begin(), SelectedSceneObjects.end(),
                       [Object](const TObjectPtr<UZVSceneObject>& O) { return O.Get() == Object; });
}

void UZVSceneSubsystem::RemoveFromSelection(UZVSceneObject* Object)
{
    std::erase_if(SelectedSceneObjects, [Object](const TObjectPtr<UZVSceneObject>& O) { return O.Get() == Object; });
}

// Order counts: A, B does not equal B, A. Differing lengths compare as unequal.
bool UZVSceneSubsystem::SelectionEquals(const std::vector<UZVSceneObject*>& Objects) const
{
    return std::equal(SelectedSceneObjects.begin(), SelectedSceneObjects.end(), Objects.begin(), Objects.end(),
                      [](const TObjectPtr<UZVSceneObject>& A, UZVSceneObject* B) { return A.Get() == B; });
}

// Takes the snapshot, so it must run before the first edit. Pass the same bEmit to
// EndSelectionChange, or the transaction is left unbalanced. Do not nest two pairs: the inner one
// would replace the pending snapshot.
void UZVSceneSubsystem::BeginSelectionChange(bool bEmit)
{
    if (!TransactionsAPI || !bEmit)
    {
        return;
    }
    TransactionsAPI->BeginUndoTransaction(LOCTEXT("SelectionChange", "Selection Change"));
    PendingSelectionChange = std::make_unique<FMeshSceneSelectionChange>();
    PendingSelectionChange->OldSelection = SelectedSceneObjects;
}

void UZVSceneSubsystem::EndSelectionChange(bool bEmit)
{
    if (!TransactionsAPI || !bEmit)
    {
        return;
    }
    if (PendingSelectionChange)
    {
        const auto& Old = PendingSelectionChange->OldSelection;
        // Compared by pointer and in order. If the list ended up as it began, no selection record
        // is appended, but the transaction is still closed below.
        const bool bChanged = !std::equal(Old.begin(), Old.end(), SelectedSceneObjects.begin(), SelectedSceneObjects.end(),
                                          [](const auto& A, const auto& B) { return A.Get() == B.Get(); });
        if (bChanged)
        {
            PendingSelectionChange->NewSelection = SelectedSceneObjects;
            TransactionsAPI->AppendChange(this, std::move(PendingSelectionChange),
                                          LOCTEXT("SelectionChange", "Selection Change"), false);
        }
        // Drops the snapshot when nothing changed, so it cannot leak into the next selection
        // change.
        PendingSelectionChange.reset();
    }
    TransactionsAPI->EndUndoTransaction();
}

// Only undoes the highlight and element picking; it does not touch SelectedSceneObjects. Callers
// remove the entry themselves, either one at a time through RemoveFromSelection or all at once as
// DeselectAllInternal does.
void UZVSceneSubsystem::DeselectObjectInternal(UZVSceneObject* Object)
{
    if (Object->HasCustomSelectionHighlight())
    {
        Object->SetCustomSelectionHighlight(false);
    }
    else
    {
        Object->ClearHighlightMaterial();
    }
    // Element selection is on for one object at most, so other objects need no more than their
    // highlight removed.
    if (ActiveSelectionTarget.Get() != Object)
    {
        return;
    }
    std::unique_ptr<FToolCommandChange> Change = Object->DisableElementSelection();
    if (Change && TransactionsAPI)
    {
        TransactionsAPI->AppendChange(Object, std::move(Change), LOCTEXT("ClearSelection", "Clear Element Selection"), false);
    }
    ActiveSelectionTarget = nullptr;
}

// Appends without looking for an existing entry, so callers check IsSelected first to avoid
// listing an object twice.
void UZVSceneSubsystem::SelectObjectInternal(UZVSceneObject* Object)
{
    SelectedSceneObjects.push_back(Object);
    if (Object->HasCustomSelectionHighlight())
    {
        Object->SetCustomSelectionHighlight(true);
    }
    else
    {
        Object->SetToHighlightMaterial(SelectedMaterial.Get());
    }
}

void UZVSceneSubsystem::DeselectAllInternal()
{
    const std::vector<UZVSceneObject*> Selected = GetSelection();
    for (UZVSceneObject* Object : Selected)
    {
        DeselectObjectInternal(Object);
    }
    SelectedSceneObjects.clear();
}

// Call it after BeginSelectionChange, so that the element record lands in the same transaction as
// the object change. Passing null spares no object. The target is forgotten even when it had no
// elements selected, which lets TryEnableElementSelection choose afresh.
void UZVSceneSubsystem::ClearElementSelectionExcept(UZVSceneObject* Keep)
{
    UZVSceneObject* Target = ActiveSelectionTarget.Get();
    if (!Target || Target == Keep)
    {
        return;
    }
    if (Target->HasElementSelection())
    {
        std::unique_ptr<FToolCommandChange> Change = Target->ClearElementSelection();
        if (Change && TransactionsAPI)
        {
            TransactionsAPI->AppendChange(Target, std::move(Change), LOCTEXT("ClearSelection", "Clear Selection"), false);
        }
    }
    ActiveSelectionTarget = nullptr;
}

// Runs once the list is final, because it depends on the count: going from A, B to just A makes A
// the target, while two or more objects, or none, leave the target as it is.
void UZVSceneSubsystem::TryEnableElementSelection()
{
    if (SelectedSceneObjects.size() != 1 || !SelectedSceneObjects[0]->SupportsElementSelection())
    {
        return;
    }
    UZVSceneObject* Object = SelectedSceneObjects[0].Get();
    if (ActiveSelectionTarget.Get() == Object)
    {
        UE_LOG(LogTemp, Log, "[UZVSceneSubsystem::TryEnableElementSelection] hit case where object is being re-selected...");
        return;
    }
    ActiveSelectionTarget = Object;
    Object->EnableElementSelection();
}

// Rebuilds the selection from nothing, skipping objects that are not in the scene and repeated
// ones: A, A, B gives A, B. It broadcasts itself, so SetSelection and SelectAll do not.
void UZVSceneSubsystem::SetSelectionInternal(const std::vector<UZVSceneObject*>& Objects)
{
    DeselectAllInternal();
    for (UZVSceneObject* Object : Objects)
    {
        if (!ContainsObject(Object))
        {
            UE_LOG(LogTemp, Warning, "[UZVSceneSubsystem::SetSelectionInternal] Tried to select non-existant SceneObject");
            continue;
        }
        if (!IsSelected(Object))
        {
            SelectObjectInternal(Object);
        }
    }
    TryEnableElementSelection();
    OnSelectionModified.Broadcast(this);
}

bool UZVSceneSubsystem::ModifySelectionInternal(const std::vector<UZVSceneObject*>& Objects, bool bDeselect,
                                                bool bDeselectOthers)
{
    if (bDeselect)
    {
        std::vector<UZVSceneObject*> ToRemove;
        std::copy_if(Objects.begin(), Objects.end(), std::back_inserter(ToRemove), [this](UZVSceneObject* O) { return IsSelected(O); });
        // Nothing to remove means no transaction is opened and the caller sends no notification.
        if (ToRemove.empty())
        {
            return false;
        }
        BeginSelectionChange();
        ClearElementSelectionExcept(nullptr);
        for (UZVSceneObject* Object : ToRemove)
        {
            RemoveFromSelection(Object);
            DeselectObjectInternal(Object);
        }
        TryEnableElementSelection();
        EndSelectionChange();
        return true;
    }
    std::vector<UZVSceneObject*> ToAdd;
    // Collected before anything is removed, so objects already selected are left out and keep both
    // their place and their highlight.
    std::copy_if(Objects.begin(), Objects.end(), std::back_inserter(ToAdd), [this](UZVSceneObject* O) { return O && !IsSelected(O); });
    if ((ToAdd.empty() && !bDeselectOthers) || SelectionEquals(Objects))
    {
        return false;
    }
    BeginSelectionChange();
    ClearElementSelectionExcept(nullptr);
    if (bDeselectOthers)
    {
        for (UZVSceneObject* Object : GetSelection())
        {
            // Only objects absent from the request are dropped. With A, B selected and B, C
            // requested, ToAdd is C, A is removed here and C is appended below, giving B, C; B is
            // never deselected on the way.
            if (std::find(Objects.begin(), Objects.end(), Object) == Objects.end())
            {
                RemoveFromSelection(Object);
                DeselectObjectInternal(Object);
            }
        }
    }
    for (UZVSceneObject* Object : ToAdd)
    {
        SelectObjectInternal(Object);
    }
    TryEnableElementSelection();
    EndSelectionChange();
    return true;
}

void UZVSceneSubsystem::SetSelection(const std::vector<UZVSceneObject*>& Objects)
{
    BeginSelectionChange();
    ClearElementSelectionExcept(Objects.size() == 1 ? Objects[0] : nullptr);
    SetSelectionInternal(Objects);
    EndSelectionChange();
}

void UZVSceneSubsystem::SetSelected(UZVSceneObject* Object, bool bDeselect, bool bDeselectOthers)
{
    SetSelectedObjects({Object}, bDeselect, bDeselectOthers);
}

void UZVSceneSubsystem::SetSelectedObjects(const std::vector<UZVSceneObject*>& Objects, bool bDeselect, bool bDeselectOthers)
{
    // The broadcast comes after the transaction has closed, and only if the call reported a
    // change.
    if (ModifySelectionInternal(Objects, bDeselect, bDeselectOthers))
    {
        OnSelectionModified.Broadcast(this);
    }
}

// Flips one object and leaves the other selected ones alone. Element selection is cleared first,
// since the number of selected objects is about to change.
void UZVSceneSubsystem::ToggleSelected(UZVSceneObject* Object)
{
    if (!Object)
    {
        return;
    }
    BeginSelectionChange();
    ClearElementSelectionExcept(nullptr);
    if (IsSelected(Object))
    {
        RemoveFromSelection(Object);
        DeselectObjectInternal(Object);
    }
    else
    {
        SelectObjectInternal(Object);
    }
    TryEnableElementSelection();
    EndSelectionChange();
    OnSelectionModified.Broadcast(this);
}

void UZVSceneSubsystem::SelectAll()
{
    // Also false for an empty scene, so neither a full selection nor an empty scene starts a
    // transaction or a broadcast.
    const bool bAnyUnselected = std::any_of(SceneObjects.begin(), SceneObjects.end(),
                                            [this](const TObjectPtr<UZVSceneObject>& O) { return !IsSelected(O.Get()); });
    if (!bAnyUnselected)
    {
        return;
    }
    BeginSelectionChange();
    ClearElementSelectionExcept(SceneObjects.size() == 1 ? SceneObjects[0].Get() : nullptr);
    SetSelectionInternal(GetAllObjects());
    EndSelectionChange();
}

void UZVSceneSubsystem::ClearSelection()
{
    if (SelectedSceneObjects.empty())
    {
        return;
    }
    BeginSelectionChange();
    DeselectAllInternal();
    EndSelectionChange();
    OnSelectionModified.Broadcast(this);
}

void UZVSceneSubsystem::ClearElementOrMeshSelection()
{
    UZVSceneObject* Target = ActiveSelectionTarget.Get();
    // Clears in two stages: while elements are selected, only those go and the object stays
    // selected and active. A further call, with no elements left, falls through to ClearSelection
    // and drops the objects. The first stage sends no OnSelectionModified, as the object list has
    // not changed.
    if (Target && Target->HasElementSelection())
    {
        std::unique_ptr<FToolCommandChange> Change = Target->ClearElementSelection();
        if (Change && TransactionsAPI)
        {
            TransactionsAPI->AppendChange(Target, std::move(Change), LOCTEXT("ClearSelection", "Clear Selection"), false);
        }
        return;
    }
    ClearSelection();
}

#undef LOCTEXT_NAMESPACE
