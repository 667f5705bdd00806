// The collectors of the edit machine: how one hit becomes the list of target keys of a mode.
#include "ZorvaneGrid/ModelGridEditMachine.h"

#include "ZorvaneCore/PlaneNeighbourOffsets.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridKeyHash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <unordered_set>

namespace ZV
{
namespace
{

using KeySet = std::unordered_set<Vector3i, ModelGridKeyHash>;

// Brush radii in whole cells; the lattice has 256 keys per axis, so nothing larger can matter.
int64_t GetBrushCellRadius(double brushSize)
{
    // The negated comparison also sends NaN here, because converting NaN to an integer has no
    // defined result.
    if (!(brushSize > 0.0))
        return 0;
    // The clamp has to come before the conversion, since a double beyond the range of int64_t has
    // no defined integer value. The fraction is dropped, so a brush size of 2.7 gives a window
    // radius of 2 cells.
    return int64_t(std::min(brushSize, 4096.0));
}

// The range [centre - radius, centre + radius] of one axis, clipped to the grid's keys.
void ClipWindow(const AxisBox3i& bounds, int axis, int64_t centre, int64_t radius, int64_t& outLow, int64_t& outHigh)
{
    // A centre more than `radius` outside the bounds ends with low above high, which the callers'
    // loops treat as an empty window.
    outLow = std::max<int64_t>(centre - radius, bounds.Min[axis]);
    outHigh = std::min<int64_t>(centre + radius, bounds.Max[axis]);
}

// Number of corners of a cell that lie strictly within `radiusSquared` of `centre`. Axes that are
// not in `axes` are left out of the distance (the work-plane coordinate counts as 0).
int CountCornersInside(const Vector3i& key, const Vector3d& cellDimensions, const Vector3d& centre,
                       const std::array<bool, 3>& axes, double radiusSquared)
{
    int inside = 0;
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of `corner` choose the low or high side on x, y and z. Skipping the high
        // side of a left-out axis keeps a plane cell at 4 distinct corners; otherwise each would
        // be counted twice.
        if ((!axes[0] && (corner & 1)) || (!axes[1] && (corner & 2)) || (!axes[2] && (corner & 4)))
            continue;
        double distanceSquared = 0.0;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!axes[axis])
                continue;
            const double offset = double(key[axis] + ((corner >> axis) & 1)) * cellDimensions[axis] - centre[axis];
            distanceSquared += offset * offset;
        }
        if (distanceSquared < radiusSquared)
            ++inside;
    }
    return inside;
}

Vector3i WithAxis(Vector3i key, int axis, int32_t value)
{
    key[axis] = value;
    return key;
}

// Reflects a key about the lower boundary of the Origin cell, or about the centre of that cell
// when bOffset is set. With Origin 10, key 12 becomes 20 - 12 - 1 = 7 without the offset and 20 -
// 12 = 8 with it; key 10 becomes 9 or stays 10.
int32_t MirrorCoordinate(int32_t value, const ModelGridSymmetryAxis& symmetry)
{
    // Doubling Origin could overflow 32 bits, so the sum is done in 64 bits and clamped before it
    // is narrowed.
    const int64_t mirrored = 2 * int64_t(symmetry.Origin) - value - (symmetry.bOffset ? 0 : 1);
    return int32_t(std::clamp<int64_t>(mirrored, INT32_MIN, INT32_MAX));
}

} // namespace

void ModelGridEditMachine::CollectSingle()
{
    Targets.push_back({CurrentHit.Key});
}

// This is the one collector here that sets Face, taken from the hit's normal. MirrorTargets later
// copies that value unchanged and marks the reflection through its mirror flags instead.
void ModelGridEditMachine::CollectSingleFace()
{
    ModelGridEditTarget target{CurrentHit.Key};
    target.Face = GetModelGridFaceOfNormal(CurrentHit.Normal);
    Targets.push_back(target);
}

void ModelGridEditMachine::CollectRect()
{
    const Vector3i start = StartHit.Key;
    // The current hit may lie at another height than the start, so its work-plane coordinate is
    // replaced by the start's. That keeps the rectangle one cell thick.
    const Vector3i end = WithAxis(CurrentHit.Key, WorkPlaneAxis, start[WorkPlaneAxis]);
    // Keys outside the grid are never written, so the rectangle is clipped to the grid.
    int64_t low[3];
    int64_t high[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        low[axis] = std::max<int64_t>(std::min(start[axis], end[axis]), Grid->CellIndexBounds.Min[axis]);
        high[axis] = std::min<int64_t>(std::max(start[axis], end[axis]), Grid->CellIndexBounds.Max[axis]);
    }
    for (int64_t z = low[2]; z <= high[2]; ++z)
        for (int64_t y = low[1]; y <= high[1]; ++y)
            for (int64_t x = low[0]; x <= high[0]; ++x)
                Targets.push_back({Vector3i(int32_t(x), int32_t(y), int32_t(z))});
}

void ModelGridEditMachine::CollectBrush2D()
{
    const Vector3i centreKey = CurrentHit.Key;
    // The hit cell is added without any test, so it is a target even with a brush size of 0 or a
    // hit outside the grid. The loop below can list it a second time.
    Targets.push_back({centreKey});
    const int64_t radius = GetBrushCellRadius(BrushSize);
    const Vector3d& dimensions = Grid->CellDimensions;
    std::array<bool, 3> inPlane = {true, true, true};
    inPlane[WorkPlaneAxis] = false;

    int64_t low[3];
    int64_t high[3];
    double largestDimension = 0.0;
    Vector3d centre;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Radius 0 on the work-plane axis limits the window to the hit's own layer.
        ClipWindow(Grid->CellIndexBounds, axis, centreKey[axis], inPlane[axis] ? radius : 0, low[axis], high[axis]);
        if (inPlane[axis])
        {
            largestDimension = std::max(largestDimension, dimensions[axis]);
            // The distance is measured from the middle of the hit cell. The work-plane component
            // is not set here, which is fine because CountCornersInside skips that axis.
            centre[axis] = (double(centreKey[axis]) + 0.5) * dimensions[axis];
        }
    }
    const double brushRadius = BrushSize * largestDimension;
    for (int64_t z = low[2]; z <= high[2]; ++z)
        for (int64_t y = low[1]; y <= high[1]; ++y)
            for (int64_t x = low[0]; x <= high[0]; ++x)
            {
                // A round brush keeps a cell when at least 2 of its 4 plane corners are inside.
                // With unit cells and size 1, the side neighbour has two corners at squared
                // distance 0.5 and stays, while the diagonal one has a single such corner and is
                // dropped, leaving a plus of 5 cells.
                const Vector3i key{int32_t(x), int32_t(y), int32_t(z)};
                if (BrushShape == ModelGridEditSettings::BrushSquare ||
                    CountCornersInside(key, dimensions, centre, inPlane, brushRadius * brushRadius) >= 2)
                    Targets.push_back({key});
            }
}

// Works like the 2D brush, but with a window on all three axes and 8 corners per cell.
void ModelGridEditMachine::CollectBrush3D()
{
    const Vector3i centreKey = CurrentHit.Key;
    Targets.push_back({centreKey});
    const int64_t radius = GetBrushCellRadius(BrushSize);
    const Vector3d& dimensions = Grid->CellDimensions;
    const std::array<bool, 3> allAxes = {true, true, true};

    int64_t low[3];
    int64_t high[3];
    Vector3d centre;
    for (int axis = 0; axis < 3; ++axis)
    {
        ClipWindow(Grid->CellIndexBounds, axis, centreKey[axis], radius, low[axis], high[axis]);
        centre[axis] = (double(centreKey[axis]) + 0.5) * dimensions[axis];
    }
    // The largest cell dimension scales the radius, so with uneven cells the round brush is a true
    // sphere in space and spans more cells along the shorter axes, up to the window's limit.
    const double brushRadius = BrushSize * std::max({dimensions.x, dimensions.y, dimensions.z});
    for (int64_t z = low[2]; z <= high[2]; ++z)
        for (int64_t y = low[1]; y <= high[1]; ++y)
            for (int64_t x = low[0]; x <= high[0]; ++x)
            {
                // Here 3 of 8 corners must be inside. With unit cells and size 1, a face neighbour
                // has 4 corners at squared distance 0.75 and stays; an edge neighbour has 2 and is
                // dropped.
                const Vector3i key{int32_t(x), int32_t(y), int32_t(z)};
                if (BrushShape == ModelGridEditSettings::BrushSquare ||
                    CountCornersInside(key, dimensions, centre, allAxes, brushRadius * brushRadius) >= 3)
                    Targets.push_back({key});
            }
}

namespace
{

// Depth-first flood from `start` over valid cells that pass `accept`, through the given offsets.
// Calls `reached` for every cell it reaches; the start cell itself is not reported.
template <typename AcceptFn, typename ReachedFn>
void FloodFrom(const ModelGrid& grid, const Vector3i& start, const Vector3i* offsets, int numOffsets, AcceptFn accept,
               ReachedFn reached)
{
    // An explicit stack is used because a flood over a large region could exhaust the call stack
    // if it were recursive.
    std::vector<Vector3i> stack{start};
    KeySet visited{start};
    while (!stack.empty())
    {
        const Vector3i key = stack.back();
        stack.pop_back();
        for (int i = 0; i < numOffsets; ++i)
        {
            const Vector3i next = key + offsets[i];
            // The validity test comes first, so `accept` may query the grid without checking the
            // key, and it is what stops a flood at the grid's edge.
            if (!grid.IsValidKey(next) || visited.count(next) != 0 || !accept(next))
                continue;
            // Marking a cell when it is pushed, not when it is popped, keeps it from being stacked
            // and reported twice by two neighbours.
            visited.insert(next);
            stack.push_back(next);
            reached(next);
        }
    }
}

bool IsOccupied(const ModelGrid& grid, const Vector3i& key)
{
    return grid.IsValidKey(key) && !grid.IsCellEmpty(key);
}

} // namespace

void ModelGridEditMachine::CollectFloodFill2D()
{
    const Vector3i start = CurrentHit.Key;
    Targets.push_back({start});
    if (!Grid->IsValidKey(start))
        return;
    // The region is defined by emptiness alone: an empty start spreads through empty cells, an
    // occupied one through occupied cells of any type or colour.
    const bool bStartEmpty = Grid->IsCellEmpty(start);
    FloodFrom(
        *Grid, start, GetPlaneNeighbourOffsets(WorkPlaneAxis).data(), 4,
        [&](const Vector3i& key) { return Grid->IsCellEmpty(key) == bStartEmpty; },
        [&](const Vector3i& key) { Targets.push_back({key}); });
}

// Spreads through face neighbours in all three directions. The start cell itself is not tested, so
// a hit on an empty cell still floods into occupied cells that touch it.
void ModelGridEditMachine::CollectFillVolume()
{
    static constexpr Vector3i FaceOffsets[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    const Vector3i start = CurrentHit.Key;
    Targets.push_back({start});
    FloodFrom(
        *Grid, start, FaceOffsets, 6, [&](const Vector3i& key) { return !Grid->IsCellEmpty(key); },
        [&](const Vector3i& key) { Targets.push_back({key}); });
}

// Builds a one-layer footprint around the reference cell, optionally reduces it to its border or
// interior, then either adds it to Targets or hands it to ExtrudeFootprint. An extrusion is
// anchored at the start hit, so the footprint does not follow the cursor during the drag.
void ModelGridEditMachine::CollectConnected(bool bExtrude)
{
    const Vector3i reference = bExtrude ? StartHit.Key : CurrentHit.Key;
    const Vector3i normal = WorkPlaneAxisVector;
    const Vector3i* layerOffsets = GetPlaneNeighbourOffsets(WorkPlaneAxis).data();
    const bool bFilledOnly = FillFilledCellsOnly == 1;
    std::vector<ModelGridEditTarget> footprint;

    // Each layer cell whose cell along the normal is free contributes a target.
    const auto collectLayer = [&](const Vector3i& layerStart, bool bTargetAbove) {
        FloodFrom(
            *Grid, layerStart, layerOffsets, 4, [&](const Vector3i& key) { return !Grid->IsCellEmpty(key); },
            [&](const Vector3i& key) {
                // Returning here only withholds the target. The flood has already queued the cell,
                // so it still passes through cells that are not Filled, and likewise through
                // covered ones.
                bool bInside = false;
                if (bFilledOnly && Grid->GetCellType(key, bInside) != EModelGridCellType::Filled)
                    return;
                const Vector3i above = key + normal;
                if (!Grid->IsValidKey(above) || Grid->IsCellEmpty(above))
                {
                    ModelGridEditTarget target{bTargetAbove ? above : key};
                    if (bTargetAbove)
                        target.SourceKey = key;
                    footprint.push_back(target);
                }
            });
    };

    if (!Grid->IsValidKey(reference))
        footprint.push_back({reference});
    else if (Grid->IsCellEmpty(reference))
    {
        const Vector3i below = reference - normal;
        if (Grid->IsCellEmpty(below))
            footprint.push_back({reference});
        else
        {
            // An empty reference sits on top of a surface, so the flood runs through the occupied
            // layer below and targets the cells above it, each remembering its support in
            // SourceKey. The first pair is added by hand because FloodFrom does not report its
            // start.
            ModelGridEditTarget first{reference};
            first.SourceKey = below;
            footprint.push_back(first);
            // The cell below can lie outside the grid, and a flood must not start there.
            if (IsOccupied(*Grid, below))
                collectLayer(below, true);
        }
    }
    else
    {
        footprint.push_back({reference});
        collectLayer(reference, false);
    }

    if (FillMode == ModelGridEditSettings::FillBorder || FillMode == ModelGridEditSettings::FillInterior)
    {
        KeySet keys;
        for (const ModelGridEditTarget& target : footprint)
            keys.insert(target.Key);
        const std::array<Vector3i, 8>& neighbours = GetPlaneNeighbourOffsets(WorkPlaneAxis);
        std::vector<ModelGridEditTarget> kept;
        for (const ModelGridEditTarget& target : footprint)
        {
            // A cell is interior when all 8 plane neighbours belong to the footprint. Of a 3 by 3
            // footprint, the interior is the centre cell and the border the other 8.
            const bool bComplete = std::all_of(neighbours.begin(), neighbours.end(),
                                               [&](const Vector3i& offset) { return keys.count(target.Key + offset) != 0; });
            if (bComplete == (FillMode == ModelGridEditSettings::FillInterior))
                kept.push_back({target.Key});
        }
        footprint = std::move(kept);
    }

    if (!bExtrude)
    {
        Targets.insert(Targets.end(), footprint.begin(), footprint.end());
        return;
    }
    ExtrudeFootprint(footprint, reference);
}

// Repeats the footprint layer by layer along the work-plane axis, from the reference to the
// current hit. Which layers are included depends on the edit type and on whether the drag goes
// along the normal or against it.
void ModelGridEditMachine::ExtrudeFootprint(const std::vector<ModelGridEditTarget>& footprint, const Vector3i& reference)
{
    const int axis = WorkPlaneAxis;
    const int64_t sign = WorkPlaneAxisVector[axis];
    const bool bAdd = EditType != ModelGridEditSettings::EditReplace && EditType != ModelGridEditSettings::EditErase;
    // When adding, counting starts one layer behind the reference. With reference layer 5, sign +1
    // and current layer 7, the origin is 4, `towards` is 3 and layers 5 to 7 are targeted.
    const int64_t origin = int64_t(reference[axis]) - (bAdd ? sign : 0);
    const int64_t current = CurrentHit.Key[axis];
    const int64_t boundsLow = Grid->CellIndexBounds.Min[axis];
    const int64_t boundsHigh = Grid->CellIndexBounds.Max[axis];

    const auto keepFootprint = [&] { Targets.insert(Targets.end(), footprint.begin(), footprint.end()); };
    // Copies into every layer from `from` to `to` (inclusive, walking from `from`), except `origin`
    // when `bSkipOrigin`; layers outside the grid hold no key that could be written.
    const auto copyLayers = [&](int64_t from, int64_t to, bool bSkipOrigin) {
        const int64_t step = to >= from ? 1 : -1;
        // Clipping both ends first means a hit far outside the grid costs no iterations; a span
        // wholly outside runs none.
        const int64_t first = step > 0 ? std::max(from, boundsLow) : std::min(from, boundsHigh);
        const int64_t last = step > 0 ? std::min(to, boundsHigh) : std::max(to, boundsLow);
        for (int64_t layer = first; step > 0 ? layer <= last : layer >= last; layer += step)
        {
            if (bSkipOrigin && layer == origin)
                continue;
            // The loop variable is a copy because its layer is overwritten. Its SourceKey still
            // names the footprint's source cell.
            for (ModelGridEditTarget copy : footprint)
            {
                copy.Key[axis] = int32_t(layer);
                Targets.push_back(copy);
            }
        }
    };

    const int64_t towards = (current - origin) * sign;
    if (EditType == ModelGridEditSettings::EditReplace)
    {
        keepFootprint();
        if (towards != 0)
            copyLayers(origin, current, true);
    }
    else if (towards == 0)
        return;
    else if (bAdd && towards > 0)
    {
        keepFootprint();
        copyLayers(origin, current, true);
    }
    else if (bAdd)
        copyLayers(origin - sign, current, false);
    else if (towards > 0)
        copyLayers(origin + sign, current, false);
    else
    {
        // Erasing against the normal stops one layer short of the hit. From origin 5 with sign +1
        // and current layer 3, layers 5 and 4 are targeted.
        keepFootprint();
        copyLayers(origin, current + sign, true);
    }
}

void ModelGridEditMachine::MirrorTargets()
{
    if (!IsSymmetryEnabled())
        return;
    // The count is fixed before the loop so that the appended copies are not mirrored again.
    const std::size_t count = Targets.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // Taken by value, because push_back can reallocate Targets and would leave a reference
        // dangling.
        const ModelGridEditTarget original = Targets[i];
        ModelGridEditTarget mirrored = original;
        // A mirrored target points back to the cell it was reflected from, replacing any source
        // the collector had set.
        mirrored.SourceKey = original.Key;
        if (SymmetryX.bEnabled)
        {
            ModelGridEditTarget copy = mirrored;
            copy.Key.x = MirrorCoordinate(original.Key.x, SymmetryX);
            copy.bMirroredX = true;
            Targets.push_back(copy);
        }
        if (SymmetryX.bEnabled && SymmetryY.bEnabled)
        {
            ModelGridEditTarget copy = mirrored;
            copy.Key.x = MirrorCoordinate(original.Key.x, SymmetryX);
            copy.Key.y = MirrorCoordinate(original.Key.y, SymmetryY);
            copy.bMirroredX = copy.bMirroredY = true;
            Targets.push_back(copy);
        }
        if (SymmetryY.bEnabled)
        {
            ModelGridEditTarget copy = mirrored;
            copy.Key.y = MirrorCoordinate(original.Key.y, SymmetryY);
            copy.bMirroredY = true;
            Targets.push_back(copy);
        }
    }
    const auto keyOrder = [](const ModelGridEditTarget& a, const ModelGridEditTarget& b) {
        return std::tie(a.Key.x, a.Key.y, a.Key.z) < std::tie(b.Key.x, b.Key.y, b.Key.z);
    };
    // std::unique removes only adjacent duplicates, so equal keys must be sorted together first.
    // The stable sort keeps the earliest one pushed, so a cell that mirrors onto itself keeps its
    // unmirrored target. Afterwards Targets is in x, y, z order, not collection order.
    std::stable_sort(Targets.begin(), Targets.end(), keyOrder);
    const auto last = std::unique(Targets.begin(), Targets.end(),
                                  [](const ModelGridEditTarget& a, const ModelGridEditTarget& b) { return a.Key == b.Key; });
    Targets.erase(last, Targets.end());
}

} // namespace ZV
