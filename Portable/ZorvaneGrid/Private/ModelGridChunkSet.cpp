/*
 * Keeps a chunk for each allocated grid block that an update has touched, holding boxes for the
 * filled cells with at least one empty neighbour, and casts rays against those boxes. An update
 * creates missing chunks on the calling thread first, then rebuilds their box lists in parallel,
 * with each task writing to its own chunk. Ray queries read the same lists without a lock, so they
 * must not overlap an update. SetGridInfo belongs before the first update, because the boxes are
 * built with the stored cell size.
 */
#include "ZorvaneGrid/ModelGridChunkSet.h"

#include "ModelGridBlockRange.h"
#include "ZorvaneCore/MathConstants.h"
#include "ZorvaneCore/ParallelFor.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <cmath>
#include <vector>

namespace ZV
{
namespace
{

constexpr int BlockSize = ModelGrid::BlockDimension;
// Read together with NeighbourStep: the six directions run +x, -x, +y, -y, +z, -z.
constexpr int NeighbourAxis[6] = {0, 0, 1, 1, 2, 2};
constexpr int NeighbourStep[6] = {1, -1, 1, -1, 1, -1};
// How far apart neighbours along x, y and z lie in a block's cell array, where x varies fastest.
constexpr int CellIndexStride[3] = {1, BlockSize, BlockSize * BlockSize};

AxisBox3d ScaledBox(const Vector3i& low, const Vector3i& high, const Vector3d& dimensions)
{
    const auto scale = [&](const Vector3i& k) {
        return Vector3d(double(k.x) * dimensions.x, double(k.y) * dimensions.y, double(k.z) * dimensions.z);
    };
    return AxisBox3d(scale(low), scale(high));
}

} // namespace

ModelGridChunkSet::ModelGridChunkSet() = default;

ModelGridChunkSet::~ModelGridChunkSet() = default;

bool ModelGridChunkSet::SetGridInfo(const ModelGrid& grid)
{
    // Existing chunks hold boxes made with the current cell size, so the layout is fixed as soon
    // as one exists.
    if (!m_chunks.empty())
        return false;
    CellDimensions = grid.CellDimensions;
    CellIndexBounds = grid.CellIndexBounds;
    MinCoordCorner = grid.MinCoordCorner;
    return true;
}

bool ModelGridChunkSet::UpdateChunksInBox(const ModelGrid& grid, const AxisBox3d& worldBox)
{
    Vector3i low;
    Vector3i high;
    if (!ComputeModelGridBlockRange(grid, worldBox, low, high))
        return true;
    std::vector<Chunk*> work;
    for (int32_t z = low.z; z <= high.z; ++z)
        for (int32_t y = low.y; y <= high.y; ++y)
            for (int32_t x = low.x; x <= high.x; ++x)
            {
                const Vector3i blockKey(x, y, z);
                if (FindAllocatedModelGridBlock(grid, blockKey) == nullptr)
                    continue;
                // The map changes only in this loop, before the parallel part. Chunks live on the
                // heap, so the pointers in the work list survive a rehash or rebalancing of the
                // map.
                std::unique_ptr<Chunk>& chunk = m_chunks[blockKey];
                if (!chunk)
                {
                    chunk = std::make_unique<Chunk>();
                    chunk->BlockKey = blockKey;
                    const Vector3i origin = blockKey * BlockSize + MinCoordCorner;
                    chunk->BlockBox = ScaledBox(origin, origin + Vector3i(BlockSize, BlockSize, BlockSize), CellDimensions);
                }
                work.push_back(chunk.get());
            }
    const bool bRan = ParallelFor(int32_t(work.size()), [&](int32_t i) { ComputeSurfaceBoxes(grid, *work[std::size_t(i)]); });
    // Having no block to rebuild counts as success, whatever ParallelFor reports for zero items.
    return bRan || work.empty();
}

void ModelGridChunkSet::ComputeSurfaceBoxes(const ModelGrid& grid, Chunk& chunk) const
{
    // Cleared before the lookup, so a block that is not allocated ends up with no boxes.
    chunk.SurfaceBoxes.clear();
    const ModelGridBlock* block = FindAllocatedModelGridBlock(grid, chunk.BlockKey);
    if (block == nullptr)
        return;
    const Vector3i origin = chunk.BlockKey * BlockSize + grid.MinCoordCorner;
    // Checking the two extreme corners is enough to know that the whole block lies in bounds. Only
    // then may neighbours be read straight from the type array; otherwise each one goes through
    // IsCellEmpty, which works on grid keys.
    const bool bInsideBounds = grid.CellIndexBounds.Contains(origin) &&
                               grid.CellIndexBounds.Contains(origin + Vector3i(BlockSize - 1, BlockSize - 1, BlockSize - 1));
    const uint16_t* types = block->CellType.data();
    for (int cellIndex = 0; cellIndex < ModelGrid::CellsPerBlock; ++cellIndex)
    {
        if (types[cellIndex] == 0)
            continue;
        // If BlockSize were 16, index 291 = 3 + 2 * 16 + 1 * 256 would unpack to (3, 2, 1).
        const int local[3] = {cellIndex % BlockSize, (cellIndex / BlockSize) % BlockSize, cellIndex / (BlockSize * BlockSize)};
        const Vector3i key = origin + Vector3i(local[0], local[1], local[2]);
        bool bSurface = false;
        for (int direction = 0; direction < 6 && !bSurface; ++direction)
        {
            const int axis = NeighbourAxis[direction];
            const int neighbourLocal = local[axis] + NeighbourStep[direction];
            if (bInsideBounds && neighbourLocal >= 0 && neighbourLocal < BlockSize)
                bSurface = types[cellIndex + NeighbourStep[direction] * CellIndexStride[axis]] == 0;
            else
            {
                Vector3i neighbour = key;
                neighbour[axis] += NeighbourStep[direction];
                bSurface = grid.IsCellEmpty(neighbour);
            }
        }
        if (bSurface)
            chunk.SurfaceBoxes.push_back(ScaledBox(key, key + Vector3i(1, 1, 1), CellDimensions));
    }
}

bool ModelGridChunkSet::FindNearestRayHit(const Ray3d& ray, double& outDistance, Vector3d& outNormal, Vector3i& outKey) const
{
    double best = InfiniteDistanceSquared;
    const AxisBox3d* bestBox = nullptr;
    for (const auto& [blockKey, chunk] : m_chunks)
    {
        // The block box encloses all its cells, so a chunk whose box is no nearer than the best
        // hit cannot improve on it.
        if (!(RayBoxIntersection(ray, chunk->BlockBox) < best))
            continue;
        for (const AxisBox3d& box : chunk->SurfaceBoxes)
        {
            const double hit = RayBoxIntersection(ray, box);
            if (hit < best)
            {
                best = hit;
                bestBox = &box;
            }
        }
    }
    if (bestBox == nullptr)
        return false;

    double t = 0.0;
    Vector3d point;
    Vector3d normal;
    RayBoxIntersectionWithNormal(ray, *bestBox, t, point, normal);
    outDistance = best;
    outNormal = normal;
    // The key is recovered from the centre because corners lie on cell borders, where rounding
    // could pick the neighbour. With a cell size of 50, the box from -50 to 0 has centre -25, and
    // floor(-0.5) gives key -1.
    const Vector3d centre = (bestBox->Min + bestBox->Max) * 0.5;
    for (int axis = 0; axis < 3; ++axis)
        outKey[axis] = int32_t(std::floor(centre[axis] / CellDimensions[axis]));
    return true;
}

const ModelGridChunkSet::Chunk* ModelGridChunkSet::FindChunk(const Vector3i& blockKey) const
{
    const auto found = m_chunks.find(blockKey);
    return found == m_chunks.end() ? nullptr : found->second.get();
}

bool IntersectRayWithCellBox(const ModelGrid& grid, const Ray3d& ray, const Vector3i& key, double& outDistance,
                             Vector3d& outPoint, Vector3d& outNormal)
{
    return RayBoxIntersectionWithNormal(ray, grid.GetCellBox(key), outDistance, outPoint, outNormal);
}

} // namespace ZV
