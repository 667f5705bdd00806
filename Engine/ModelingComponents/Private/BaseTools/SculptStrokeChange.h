#pragma once

// The sculpt tool's undo records. A stroke's record shares its mesh change with the tool, so that for
// as long as the tool runs it knows which of its strokes the mesh holds (undo and redo flip that).
// Cancelling the tool reverts exactly those, newest first, and records that as one more change:
// undoing the cancel gives the strokes back, and the history never disagrees with the mesh.

#include "InteractiveToolChange.h"

#include <memory>
#include <vector>

/** One stroke's mesh change and whether the mesh holds it now. */
struct FSculptStrokeRecord
{
    std::unique_ptr<FToolCommandChange> Change;
    bool bApplied = true;
};

/** The history's handle on a stroke: applies and reverts the shared change and keeps its state. */
class FSculptStrokeChange : public FToolCommandChange
{
public:
    explicit FSculptStrokeChange(std::shared_ptr<FSculptStrokeRecord> InStroke) : Stroke(std::move(InStroke)) {}

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    bool HasExpired(UObject* Object) const override { return Stroke->Change->HasExpired(Object); }
    FString ToString() const override { return Stroke->Change->ToString(); }

private:
    std::shared_ptr<FSculptStrokeRecord> Stroke;
};

/** A cancel of the tool: applying it reverts the strokes it lists (newest first), reverting it
    applies them again, oldest first. */
class FSculptCancelChange : public FToolCommandChange
{
public:
    explicit FSculptCancelChange(std::vector<std::shared_ptr<FSculptStrokeRecord>> InNewestFirst)
        : NewestFirst(std::move(InNewestFirst))
    {
    }

    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FSculptCancelChange"; }

private:
    std::vector<std::shared_ptr<FSculptStrokeRecord>> NewestFirst;
};
