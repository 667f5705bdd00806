/*
 * Records tool changes as transactions and steps through them for undo and redo. Transactions
 * holds them in order, and CurrentIndex splits the list: entries below it are applied, entries
 * from it onward wait for redo. AppendChange fills ActiveTransaction between BeginTransaction and
 * EndTransaction, opening and closing one itself when none is open. Undo and Redo go through
 * ScheduleStep to StepBack or StepForward, which first give the barrier callback its chance, then
 * replay records through StepTransaction and finally notify listeners. Transaction serials, unlike
 * list positions, survive compaction, so the barrier and the scene position id are expressed in
 * them.
 */
#include "MeshScene/SceneHistoryManager.h"

#include "Logging/Log.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(USceneHistoryManager, "RuntimeToolsSystem")
    OBJECT_FUNCTION(CompactHistory)
    OBJECT_FUNCTION(DebugPrint)
    OBJECT_FUNCTION(GetSceneModificationCount)
    OBJECT_FUNCTION(IsBuildingTransaction)
    OBJECT_FUNCTION(Redo)
    OBJECT_FUNCTION(ResetHistory)
    OBJECT_FUNCTION(Undo)
END_OBJECT_CLASS()

bool FChangeHistoryRecord::HasExpired() const
{
    // A record without a change counts as expired. The target may already be gone here, in which
    // case the change is asked with a null pointer.
    return !Change || Change->HasExpired(TargetObject.Get());
}

bool FChangeHistoryTransaction::HasExpired() const
{
    // all_of is true for an empty list, so a transaction with no records counts as expired too.
    return std::all_of(Records.begin(), Records.end(), [](const FChangeHistoryRecord& R) { return R.HasExpired(); });
}

// Calls nest: an inner call only raises the depth, and its description is dropped in favour of the
// outermost one. Each call needs a matching EndTransaction before anything reaches the list.
void USceneHistoryManager::BeginTransaction(const FText& Description)
{
    if (TransactionDepth > 0)
    {
        ++TransactionDepth;
        return;
    }
    // New work discards the redo tail. With 5 transactions and CurrentIndex 3, entries 3 and 4 go.
    // This happens on opening, even if the transaction later ends with no records.
    if (CurrentIndex < static_cast<int32>(Transactions.size()))
    {
        Transactions.resize(static_cast<size_t>(CurrentIndex));
    }
    ActiveTransaction = FChangeHistoryTransaction();
    ActiveTransaction.Description = Description;
    // A serial is used up even when the transaction turns out empty, so stored serials rise along
    // the list but may have gaps.
    ActiveTransaction.Serial = NextTransactionSerial++;
    TransactionDepth = 1;
}

// Takes ownership of the change; a null one is ignored. Inside an open transaction the record
// joins it, otherwise the record gets a transaction of its own with the same description.
void USceneHistoryManager::AppendChange(UObject* Target, std::unique_ptr<FToolCommandChange> Change,
                                        const FText& Description, bool bIsSceneModifying)
{
    if (!Change)
    {
        return;
    }
    // Gizmo moves arrive through the engine without a modification flag, yet they change the scene.
    const bool bTransformChange = Change->ToString() == "FTransformProxyChange";
    // Has to be read before BeginTransaction raises the depth, because it decides whether this
    // call also closes the transaction.
    const bool bOpened = TransactionDepth == 0;
    if (bOpened)
    {
        BeginTransaction(Description);
    }
    FChangeHistoryRecord Record;
    Record.TargetObject = Target;
    Record.Description = Description;
    Record.bIsSceneModificationChange = bIsSceneModifying || bTransformChange;
    // Shared ownership lets StepTransaction copy a record and keep its change alive while the
    // change runs.
    Record.Change = std::shared_ptr<FToolCommandChange>(std::move(Change));
    if (Record.bIsSceneModificationChange)
    {
        ++SceneModificationCount;
    }
    UE_LOG(LogTemp, Log, "[HISTORY] %s", Description.ToString().c_str());
    ActiveTransaction.Records.push_back(std::move(Record));
    if (bOpened)
    {
        EndTransaction();
    }
}

namespace
{
bool ModifiesScene(const FChangeHistoryTransaction& Transaction)
{
    return std::any_of(Transaction.Records.begin(), Transaction.Records.end(),
                       [](const FChangeHistoryRecord& R) { return R.bIsSceneModificationChange; });
}
} // namespace

// Identifies the scene state by the serial of the latest applied transaction that modifies the
// scene, or 0 if there is none. Selection-only steps leave it unchanged. With serials 1
// (modifies), 2 (selection) and 3 (modifies), the id is 3; after undoing the last one, the search
// passes over 2 and returns 1.
uint64 USceneHistoryManager::GetScenePositionId() const
{
    // An open transaction counts as soon as it holds one scene-modifying record, before it is
    // stored in the list.
    if (TransactionDepth > 0 && ModifiesScene(ActiveTransaction))
    {
        return ActiveTransaction.Serial;
    }
    for (int32 Index = std::min(CurrentIndex, static_cast<int32>(Transactions.size())) - 1; Index >= 0; --Index)
    {
        if (ModifiesScene(Transactions[static_cast<size_t>(Index)]))
        {
            return Transactions[static_cast<size_t>(Index)].Serial;
        }
    }
    return 0;
}

// Only the call that brings the depth back to 0 stores the transaction; a call with none open does
// nothing. An empty transaction is logged and not stored.
void USceneHistoryManager::EndTransaction()
{
    if (TransactionDepth == 0)
    {
        return;
    }
    if (--TransactionDepth > 0)
    {
        return;
    }
    if (!ActiveTransaction.Records.empty())
    {
        Transactions.push_back(std::move(ActiveTransaction));
    }
    else
    {
        UE_LOG(LogTemp, Warning, "[EndTransaction] Empty Transaction Record!");
    }
    ActiveTransaction = FChangeHistoryTransaction();
    // BeginTransaction has cut the redo tail, so the end of the list is the current position.
    CurrentIndex = static_cast<int32>(Transactions.size());
}

// Replays one transaction and returns how many records it processed, which the callers use to
// decide whether to notify listeners. Reverting runs back to front, since later records may build
// on earlier ones: with 3 records the order is 2, 1, 0.
int32 USceneHistoryManager::StepTransaction(FChangeHistoryTransaction& Transaction, bool bRevert)
{
    int32 Count = 0;
    const int32 NumRecords = static_cast<int32>(Transaction.Records.size());
    for (int32 Step = 0; Step < NumRecords; ++Step)
    {
        const int32 Index = bRevert ? NumRecords - 1 - Step : Step;
        // Copy the record: a change may run code that alters the history it came from.
        const FChangeHistoryRecord Record = Transaction.Records[static_cast<size_t>(Index)];
        UObject* Target = Record.TargetObject.Get();
        // A record whose target is gone still counts as processed, but runs nothing and leaves
        // SceneModificationCount alone.
        if (!Target)
        {
            ++Count;
            continue;
        }
        // Here the target exists but the change itself has expired or is null, so the record is
        // passed over and not counted.
        if (Record.HasExpired())
        {
            continue;
        }
        if (bRevert)
        {
            Record.Change->Revert(Target);
            SceneModificationCount -= Record.bIsSceneModificationChange ? 1 : 0;
        }
        else
        {
            Record.Change->Apply(Target);
            SceneModificationCount += Record.bIsSceneModificationChange ? 1 : 0;
        }
        ++Count;
    }
    return Count;
}

// Transactions with a serial below FirstOwnSerial are the older history. The callback runs before
// a step enters them.
void USceneHistoryManager::SetOlderHistoryBarrier(uint64 FirstOwnSerial, std::function<void()> BeforeCrossing)
{
    BarrierSerial = FirstOwnSerial;
    BeforeCrossingBarrier = std::move(BeforeCrossing);
}

void USceneHistoryManager::ClearOlderHistoryBarrier()
{
    // Clearing the callback is what switches the barrier off, as WouldCrossBarrier tests it before
    // any serial.
    BarrierSerial = 0;
    BeforeCrossingBarrier = nullptr;
}

// Looks ahead without changing anything. Say the barrier is 7, CurrentIndex is 3 and undo is
// asked: if entry 2 has serial 8 and is live, the answer is false. If entry 2 is expired, the
// search goes on to entry 1, and a live serial 6 there gives true.
bool USceneHistoryManager::WouldCrossBarrier(bool bRevert) const
{
    if (!BeforeCrossingBarrier)
    {
        return false;
    }
    // The step takes the expired transactions on its way and the first live one, as Undo and Redo do.
    const int32 Count = static_cast<int32>(Transactions.size());
    for (int32 Index = bRevert ? CurrentIndex - 1 : CurrentIndex; Index >= 0 && Index < Count; Index += bRevert ? -1 : 1)
    {
        const FChangeHistoryTransaction& Transaction = Transactions[static_cast<size_t>(Index)];
        if (Transaction.Serial < BarrierSerial && !Transaction.HasExpired())
        {
            return true;
        }
        if (!Transaction.HasExpired())
        {
            return false;
        }
    }
    return false;
}

// Does not cancel the step: once the callback returns, StepBack or StepForward carries on with the
// history as the callback left it.
void USceneHistoryManager::StopAtBarrier(bool bRevert)
{
    if (WouldCrossBarrier(bRevert))
    {
        // The callback usually clears the barrier (its tool ends); a copy keeps it alive meanwhile.
        const std::function<void()> Callback = BeforeCrossingBarrier;
        Callback();
    }
}

void USceneHistoryManager::Undo()
{
    ScheduleStep(&USceneHistoryManager::StepBack);
}

void USceneHistoryManager::Redo()
{
    ScheduleStep(&USceneHistoryManager::StepForward);
}

// Runs the step at once when no scheduler is set; otherwise hands it over, to run whenever the
// scheduler calls it.
void USceneHistoryManager::ScheduleStep(void (USceneHistoryManager::*Step)())
{
    if (!StepScheduler)
    {
        (this->*Step)();
        return;
    }
    // The weak pointer lets a step that is still waiting turn into a no-op if the manager has been
    // destroyed by then.
    const TWeakObjectPtr<USceneHistoryManager> Self(this);
    StepScheduler([Self, Step] {
        if (USceneHistoryManager* History = Self.Get())
        {
            (History->*Step)();
        }
    });
}

// Undoes expired transactions until one live transaction has been undone, so one undo gives a
// visible result where possible. With CurrentIndex 4, entry 3 expired and entry 2 live, it ends at
// 2.
void USceneHistoryManager::StepBack()
{
    // Comes before the loop reads CurrentIndex, because the callback may change the history.
    StopAtBarrier(true);
    int32 Processed = 0;
    while (CurrentIndex > 0)
    {
        --CurrentIndex;
        FChangeHistoryTransaction& Transaction = Transactions[static_cast<size_t>(CurrentIndex)];
        UE_LOG(LogTemp, Log, "[UNDO] %s", Transaction.Description.ToString().c_str());
        // Read before the records run, since reverting them may change whether they count as
        // expired.
        const bool bExpired = Transaction.HasExpired();
        Processed += StepTransaction(Transaction, true);
        if (!bExpired)
        {
            break;
        }
    }
    // Listeners such as the transform gizmo must follow every step, not only the expired passes.
    if (Processed > 0)
    {
        OnHistoryModified.Broadcast();
    }
}

// Mirror of StepBack. The index moves on only after the records have run, so in both directions
// CurrentIndex names the transaction being replayed.
void USceneHistoryManager::StepForward()
{
    StopAtBarrier(false);
    int32 Processed = 0;
    while (CurrentIndex < static_cast<int32>(Transactions.size()))
    {
        FChangeHistoryTransaction& Transaction = Transactions[static_cast<size_t>(CurrentIndex)];
        const bool bExpired = Transaction.HasExpired();
        Processed += StepTransaction(Transaction, false);
        UE_LOG(LogTemp, Log, "[REDO] %s", Transaction.Description.ToString().c_str());
        ++CurrentIndex;
        if (!bExpired)
        {
            break;
        }
    }
    if (Processed > 0)
    {
        OnHistoryModified.Broadcast();
    }
}

// Leaves an open transaction, its depth and the barrier as they are; an open transaction becomes
// the first entry when it ends. The serial counter also runs on, so earlier serials are not handed
// out again.
void USceneHistoryManager::ResetHistory()
{
    Transactions.clear();
    CurrentIndex = 0;
    SceneModificationCount = 0;
}

// Drops expired transactions in place, keeping the order of the rest. It does nothing while a
// transaction is open.
void USceneHistoryManager::CompactHistory()
{
    if (TransactionDepth > 0)
    {
        return;
    }
    int32 NewIndex = CurrentIndex;
    size_t Kept = 0;
    for (size_t i = 0; i < Transactions.size(); ++i)
    {
        if (Transactions[i].HasExpired())
        {
            // Only removals before the current position shift it. With 5 entries, CurrentIndex 3
            // and entries 1 and 4 expired, 3 entries remain and the index becomes 2.
            NewIndex -= static_cast<int32>(i) < CurrentIndex ? 1 : 0;
            continue;
        }
        // Avoids moving an entry onto itself as long as nothing before it was dropped.
        if (Kept != i)
        {
            Transactions[Kept] = std::move(Transactions[i]);
        }
        ++Kept;
    }
    Transactions.resize(Kept);
    CurrentIndex = std::clamp(NewIndex, 0, static_cast<int32>(Kept));
}

// The asterisk marks the transaction that redo would take next; when there is nothing to redo, no
// line carries it.
void USceneHistoryManager::DebugPrint()
{
    UE_LOG(LogTemp, Warning, "==== HISTORY (CurrentIdx=%d) ====", CurrentIndex);
    for (size_t i = 0; i < Transactions.size(); ++i)
    {
        const FChangeHistoryTransaction& Transaction = Transactions[i];
        UE_LOG(LogTemp, Warning, "%s[%2d]: %s %s", static_cast<int32>(i) == CurrentIndex ? "*" : " ",
               static_cast<int32>(i), Transaction.Description.ToString().c_str(),
               Transaction.HasExpired() ? "(Expired)" : "");
        for (size_t j = 0; j < Transaction.Records.size(); ++j)
        {
            const FChangeHistoryRecord& Record = Transaction.Records[j];
            UE_LOG(LogTemp, Warning, "   [%2d]: %s %s", static_cast<int32>(j), Record.Description.ToString().c_str(),
                   Record.HasExpired() ? "(Expired)" : "");
        }
    }
}
