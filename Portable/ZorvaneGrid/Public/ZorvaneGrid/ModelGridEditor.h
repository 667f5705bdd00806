#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridCell.h"

#include <memory>
#include <vector>

namespace ZV
{

class ModelGrid;

// The cells one tracked change altered: each key once, in the order of its first change, with the
// cell before the first change and after the last one.
struct ModelGridDelta
{
    std::vector<Vector3i> Keys;
    std::vector<ModelGridCell> OldCells;
    std::vector<ModelGridCell> NewCells;
    AxisBox3i KeyBounds;  // bounds of Keys; empty when there are none
};

// Whether writing `b` over `a` changes nothing a user can see: same type, same shape word for
// shaped types (the word of Empty and Filled is ignored), same material type, and the same face
// colours (PerFaceColors) or colour word (the others).
bool IsSameModelGridCell(const ModelGridCell& a, const ModelGridCell& b);

// Write path of interactive and scripted edits. While a tracked change is open every changed cell
// is recorded with its value before and after, and the finished delta is handed to the caller for
// undo and redo. One thread at a time; the editor must not outlive its grid.
class ModelGridEditor
{
public:
    explicit ModelGridEditor(ModelGrid& grid);
    virtual ~ModelGridEditor();
    ModelGridEditor(const ModelGridEditor&) = delete;
    ModelGridEditor& operator=(const ModelGridEditor&) = delete;

    // Opens a tracked change with an empty delta. False, changing nothing, when one is already open.
    virtual bool BeginTrackedChange();
    // Closes the tracked change and hands over its delta; null when none was open or nothing changed.
    virtual std::unique_ptr<ModelGridDelta> EndTrackedChange();
    // Writes the delta's old cells (revert) or new cells at its keys, in order, without recording.
    virtual void ApplyDelta(const ModelGridDelta& delta, bool bRevert);
    // Undoes everything recorded in the open change and starts recording afresh inside it; returns
    // the bounds of the undone keys. Without an open change returns the empty box and does nothing.
    virtual AxisBox3i RevertTrackedChange();
    // Writes a cell; returns whether it changed (IsSameModelGridCell). Keys outside the grid change
    // nothing and return false. Changes are recorded while a tracked change is open.
    virtual bool SetCell(const Vector3i& key, const ModelGridCell& cell);

    // Erases an occupied cell inside the grid through SetCell and returns true; false otherwise.
    bool EraseCell(const Vector3i& key);
    bool HasTrackedChange() const { return m_tracking != nullptr; }
    ModelGrid& GetGrid() const { return *m_grid; }

    // The cell EraseCell writes: Empty, RGBAColor white (255, 255, 255, 255).
    static ModelGridCell MakeEraseCell();

private:
    struct TrackingState;

    void RecordChange(const Vector3i& key, const ModelGridCell& oldCell, const ModelGridCell& newCell);

    ModelGrid* m_grid;
    std::unique_ptr<TrackingState> m_tracking;
};

} // namespace ZV
