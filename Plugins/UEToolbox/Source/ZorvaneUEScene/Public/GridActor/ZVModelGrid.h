#pragma once

// UZVModelGrid: one ZV::ModelGrid as an engine object. Every read and edit passes under the object's
// recursive lock; edits inside BeginGridEdits / EndGridEdits brackets (which may nest) end in one
// OnGridModified for the outermost bracket. The saved form is an int64 byte count N followed by N
// bytes of the grid's key/value archive image. Text copies name a process-wide table of stored
// copies (see ZVModelGridStoredCopies.h).

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "HAL/CriticalSection.h"
#include "Templates/Function.h"
#include "UObject/ObjectGlobals.h"

#include <atomic>
#include <memory>
#include <span>
#include <vector>

namespace ZV
{
class ModelGrid;
}

class UZVModelGrid;
DECLARE_MULTICAST_DELEGATE_OneParam(FZVOnModelGridModified, UZVModelGrid*);

class UZVModelGrid : public UObject
{
    OBJECT_BODY(UZVModelGrid, UObject)

public:
    /** Starts with an empty grid of 50-unit cells (no notification). */
    UZVModelGrid();
    ~UZVModelGrid() override;

    /** Broadcast outside the lock on the game thread: an edit made on another thread notifies through the
        game thread's queue. */
    FZVOnModelGridModified OnGridModified;

    /** Replaces the grid by a new, empty one of 50-unit cells; broadcasts when bNotify. The change stamp and
        the bracket count are kept. */
    void InitializeNewGrid(bool bNotify);

    /** Calls Func with the grid under the lock. Any thread; the stamp does not move. */
    virtual void ProcessGrid(TFunctionRef<void(const ZV::ModelGrid&)> Func) const;
    /** ApplyGridEdit, then broadcasts unless inside a bracket or bDeferNotification. Any thread. */
    virtual void EditGrid(TFunctionRef<void(ZV::ModelGrid&)> Func, bool bDeferNotification = false);
    /** Replaces the grid by an empty one with the same cell dimensions, through EditGrid. */
    virtual void ClearGrid(bool bDeferNotification = false);
    /** Opens a bracket. Game thread. */
    virtual void BeginGridEdits();
    /** Closes a bracket; the outermost close broadcasts once when an edit was applied inside it and
        bDeferNotification is false. An unmatched call is logged and ignored. Game thread. */
    virtual void EndGridEdits(bool bDeferNotification);
    /** Number of open brackets. */
    virtual int32 GetGridEditDepth() const;
    /** Closes every open bracket; at most the last close notifies. */
    virtual void EndAllGridEdits();
    /** Calls Func with the grid under the lock and advances the stamp; never broadcasts. Any thread. */
    virtual void ApplyGridEdit(TFunctionRef<void(ZV::ModelGrid&)> Func);

    /** Mirrors bEnable into the object's transactional flag. */
    void SetTransactional(bool bEnable);
    bool IsTransactional() const { return bTransactional; }
    /** Advanced once by every applied edit. */
    int32 GetGridChangeStamp() const { return GridChangeStamp.load(); }

    /** Broadcasts OnGridModified once the saved data is in. */
    void PostLoad() override;

    /** Appends the saved form (int64 N, then N archive bytes) to OutBytes. False when the grid could not
        be stored completely; OutBytes then still receives what was written. */
    bool SaveToBytes(std::vector<uint8>& OutBytes) const;
    /** Restores the grid from a saved form at the start of Bytes; OutBytesRead (may be null) receives the
        bytes taken. A count of 0 gives an empty grid. A negative count, a count past the end of Bytes or
        an archive the grid cannot restore returns false with the grid unchanged. Does not notify: a loader
        calls PostLoad afterwards. */
    bool LoadFromBytes(std::span<const uint8> Bytes, uint64* OutBytesRead = nullptr);

    /** Writes the text-copy line: Indent blanks, "CustomProperties ModelGridData STOREDKEY=<key> \r\n".
        Registers this object in the stored-copy table. Game thread. */
    void ExportCustomProperties(FString& Out, int32 Indent);
    /** Pastes a text-copy line. When the key names a live grid object in the stored-copy table, the grid
        becomes a copy of that object's grid as it is now (stamp advanced, notified outside a bracket);
        any other text leaves the grid as it was. Game thread. */
    void ImportCustomProperties(std::string_view Text);

private:
    /** OnGridModified on the game thread, now or through its queue. */
    void BroadcastModified();

    std::unique_ptr<ZV::ModelGrid> Grid;
    mutable FCriticalSection GridLock;
    bool bTransactional = false;
    std::atomic<int32> GridChangeStamp{0};
    std::atomic<int32> ActiveEditCount{0};
    int32 BeginEditsStamp = 0;
};
