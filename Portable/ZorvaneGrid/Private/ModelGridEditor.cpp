/*
 * Writes cells into a grid and, while a tracked change is open, records them in a delta that can
 * be applied or reverted later. BeginTrackedChange opens the record, SetCell and EraseCell feed it
 * through RecordChange, and EndTrackedChange hands it over. ApplyDelta writes straight to the
 * grid, so replaying a delta is not itself recorded.
 */
#include "ZorvaneGrid/ModelGridEditor.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace ZV
{

namespace
{
// The grid's own key hash folds the three coordinates into 32 bits with few distinct values for
// the small coordinates of one grid, so a change touching millions of cells collides endlessly in
// it. Recording uses a multiplicative mix of all 64 bits instead.
struct TrackedKeyHash
{
    std::size_t operator()(const Vector3i& key) const noexcept
    {
        std::uint64_t h = std::uint64_t(std::uint32_t(key.x)) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(std::uint32_t(key.y)) * 0xC2B2AE3D27D4EB4Full;
        h ^= std::uint64_t(std::uint32_t(key.z)) * 0x165667B19E3779F9ull;
        // Multiplication carries information only towards the high bits, so these are folded down
        // for tables that pick a bucket from the low ones.
        return std::size_t(h ^ (h >> 31));
    }
};
} // namespace

struct ModelGridEditor::TrackingState
{
    // Maps a key to its index in the delta's parallel Keys, OldCells and NewCells.
    std::unordered_map<Vector3i, std::size_t, TrackedKeyHash> Positions;
    std::unique_ptr<ModelGridDelta> Delta = std::make_unique<ModelGridDelta>();

    TrackingState() { Positions.max_load_factor(1.0f); }
};

bool IsSameModelGridCell(const ModelGridCell& a, const ModelGridCell& b)
{
    if (a.CellType != b.CellType)
        return false;
    // CellData counts only for types above Filled, so two Empty or Filled cells that differ in it
    // alone are the same.
    if (uint32_t(a.CellType) > uint32_t(EModelGridCellType::Filled) && a.CellData != b.CellData)
        return false;
    if (a.MaterialType != b.MaterialType)
        return false;
    if (int32_t(a.MaterialType) >= int32_t(EModelGridCellMaterialType::PerFaceColors))
    {
        for (int slot = 0; slot < ModelGridNumFaceColors; ++slot)
            if (a.FaceColors[slot] != b.FaceColors[slot])
                return false;
        return true;
    }
    return a.Color == b.Color;
}

ModelGridEditor::ModelGridEditor(ModelGrid& grid) : m_grid(&grid) {}

ModelGridEditor::~ModelGridEditor() = default;

ModelGridCell ModelGridEditor::MakeEraseCell()
{
    ModelGridCell cell;
    cell.CellType = EModelGridCellType::Empty;
    cell.MaterialType = EModelGridCellMaterialType::RGBAColor;
    cell.Color = {255, 255, 255, 255};
    return cell;
}

bool ModelGridEditor::BeginTrackedChange()
{
    if (m_tracking)
        return false;
    m_tracking = std::make_unique<TrackingState>();
    return true;
}

std::unique_ptr<ModelGridDelta> ModelGridEditor::EndTrackedChange()
{
    if (!m_tracking)
        return nullptr;
    std::unique_ptr<ModelGridDelta> delta = std::move(m_tracking->Delta);
    m_tracking.reset();
    // A null result therefore means either that no change was open or that nothing was recorded.
    if (delta->Keys.empty())
        return nullptr;
    return delta;
}

void ModelGridEditor::ApplyDelta(const ModelGridDelta& delta, bool bRevert)
{
    const std::vector<ModelGridCell>& cells = bRevert ? delta.OldCells : delta.NewCells;
    // A delta from outside could hold vectors of different lengths; never read past the shortest.
    const std::size_t count = std::min(delta.Keys.size(), cells.size());
    for (std::size_t i = 0; i < count; ++i)
        m_grid->SetCell(delta.Keys[i], cells[i]);
}

AxisBox3i ModelGridEditor::RevertTrackedChange()
{
    if (!m_tracking)
        return AxisBox3i::Empty();
    const AxisBox3i bounds = m_tracking->Delta->KeyBounds;
    ApplyDelta(*m_tracking->Delta, true);
    // Tracking stays open with an empty record, so the caller can go on editing and must still end
    // the change.
    m_tracking = std::make_unique<TrackingState>();
    return bounds;
}

bool ModelGridEditor::SetCell(const Vector3i& key, const ModelGridCell& cell)
{
    ModelGridCell previous;
    if (!m_grid->SetCell(key, cell, &previous))
        return false;
    // False covers both a refused key and a write that changed nothing, so neither is recorded.
    if (IsSameModelGridCell(previous, cell))
        return false;
    if (m_tracking)
        RecordChange(key, previous, cell);
    return true;
}

bool ModelGridEditor::EraseCell(const Vector3i& key)
{
    if (!m_grid->IsValidKey(key) || m_grid->IsCellEmpty(key))
        return false;
    SetCell(key, MakeEraseCell());
    return true;
}

void ModelGridEditor::RecordChange(const Vector3i& key, const ModelGridCell& oldCell, const ModelGridCell& newCell)
{
    ModelGridDelta& delta = *m_tracking->Delta;
    delta.KeyBounds.Contain(key);
    // The size is read before the push below, so it is the index the new entry will get. A
    // repeated key keeps its first old cell and takes the latest new one: A to B to C is stored as
    // A to C.
    const auto [found, inserted] = m_tracking->Positions.try_emplace(key, delta.Keys.size());
    if (!inserted)
    {
        delta.NewCells[found->second] = newCell;
        return;
    }
    delta.Keys.push_back(key);
    delta.OldCells.push_back(oldCell);
    delta.NewCells.push_back(newCell);
}

} // namespace ZV
