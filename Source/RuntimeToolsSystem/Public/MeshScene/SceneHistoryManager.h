#pragma once

// The undo history: changes gathered into transactions, stepped through by Undo and Redo, the count
// of applied scene-modifying records, and the identity of the scene state at the current position,
// by which the scene knows whether it still matches its file.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "InteractiveToolChange.h"
#include "Internationalization/Text.h"
#include "UObject/ObjectGlobals.h"

#include <functional>
#include <memory>
#include <vector>

/** One recorded change. Copies share the change; it goes with the last record that holds it. */
struct FChangeHistoryRecord
{
    TObjectPtr<UObject> TargetObject;
    FText Description;
    bool bIsSceneModificationChange = false;
    std::shared_ptr<FToolCommandChange> Change;

    /** True when the change reports itself expired for its target (a record without change too). */
    bool HasExpired() const;
};

struct FChangeHistoryTransaction
{
    std::vector<FChangeHistoryRecord> Records;
    FText Description;
    /** Unique in the process: never given to another transaction, also after a reset. */
    uint64 Serial = 0;

    /** True when every record has expired, and for a transaction without records. */
    bool HasExpired() const;
};

class USceneHistoryManager : public UObject
{
    OBJECT_BODY(USceneHistoryManager, UObject)

    /** Opens a transaction, or nests into the open one (the nested description is not used). Opening
        the outermost level drops the redo tail. */
    void BeginTransaction(const FText& Description);
    /** Records Change (moved in) for Target; with no open transaction the record gets its own. */
    void AppendChange(UObject* Target, std::unique_ptr<FToolCommandChange> Change, const FText& Description,
                      bool bIsSceneModifying);
    /** Closes one nesting level; the outermost level stores the transaction when it has records. */
    void EndTransaction();

    /** Reverts the last applied live transaction, passing over fully expired ones. Broadcasts
        OnHistoryModified whenever a record was processed. */
    void Undo();
    /** Re-applies the next live transaction, passing over fully expired ones; broadcasts as Undo. */
    void Redo();

    /** Takes every undo and redo step and runs it when the edit in progress allows: the tools
        context keeps steps asked for while a stroke holds the mouse until the stroke is recorded,
        because a step taken under a stroke lands outside the stroke's record. Unset: steps run at once. */
    using FStepScheduler = std::function<void(std::function<void()>)>;
    void SetStepScheduler(FStepScheduler Scheduler) { StepScheduler = std::move(Scheduler); }

    /** Drops every closed transaction; the open one and the nesting depth are left alone. */
    void ResetHistory();
    /** Drops the transactions whose records have all expired; does nothing inside a transaction. */
    void CompactHistory();
    /** Writes the history to the log. */
    void DebugPrint();

    int32 GetSceneModificationCount() const { return SceneModificationCount; }
    /** Names the scene state at the current position: the serial of the open transaction when it holds
        a scene-modifying record, else of the last applied transaction that holds one, else 0. Undo and
        redo back to a position give its name again; a new edit gives a name never seen before, even
        when it brings the count of modifications back to an earlier value. */
    uint64 GetScenePositionId() const;
    bool IsBuildingTransaction() const { return TransactionDepth > 0; }
    int32 GetCurrentIndex() const { return CurrentIndex; }
    const std::vector<FChangeHistoryTransaction>& GetTransactions() const { return Transactions; }

    /** While a barrier is set, an undo or redo that would step a transaction older than FirstOwnSerial
        (one begun before the barrier's owner started) first calls BeforeCrossing, once per step; the
        owner, a running tool, ends there, so older history never moves under its working copy. A new
        barrier replaces the old one. */
    void SetOlderHistoryBarrier(uint64 FirstOwnSerial, std::function<void()> BeforeCrossing);
    void ClearOlderHistoryBarrier();
    /** The serial the next transaction will get: a barrier set now counts every later one as own. */
    static uint64 GetNextTransactionSerial() { return NextTransactionSerial; }

    /** Sent after an undo or redo step changed something. */
    TMulticastDelegate<void()> OnHistoryModified;

protected:
    std::vector<FChangeHistoryTransaction> Transactions;
    int32 CurrentIndex = 0;
    FChangeHistoryTransaction ActiveTransaction;
    int32 SceneModificationCount = 0;
    int32 TransactionDepth = 0;
    /** The serial of the next transaction; shared by all history managers of the process. */
    static inline uint64 NextTransactionSerial = 1;

private:
    void StepBack();
    void StepForward();
    /** Runs Step through the scheduler when there is one, else at once. */
    void ScheduleStep(void (USceneHistoryManager::*Step)());

    FStepScheduler StepScheduler;

    /** True when the next undo (bRevert) or redo would step a transaction older than the barrier. */
    bool WouldCrossBarrier(bool bRevert) const;
    /** Calls the barrier's callback when the next step would cross it. */
    void StopAtBarrier(bool bRevert);

    uint64 BarrierSerial = 0;
    std::function<void()> BeforeCrossingBarrier;

    /** Reverts (bRevert) or applies one transaction's live records; returns how many records it took. */
    int32 StepTransaction(FChangeHistoryTransaction& Transaction, bool bRevert);
};
