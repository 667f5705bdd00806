#include "ZorvaneGrid/ModelGridMesher.h"

#include "ModelGridBlockRange.h"
#include "ModelGridPreparedShape.h"
#include "ZorvaneCore/ParallelFor.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include <algorithm>
#include <vector>

namespace ZV
{
namespace
{

constexpr int BlockSize = ModelGrid::BlockDimension;

// Neighbour directions in face-mask bit order: +X, -X, +Y, -Y, +Z, -Z.
constexpr int NeighbourAxis[6] = {0, 0, 1, 1, 2, 2};
constexpr int NeighbourStep[6] = {1, -1, 1, -1, 1, -1};
constexpr int CellIndexStride[3] = {1, BlockSize, BlockSize * BlockSize};

Vector3i GetBlockOrigin(const ModelGrid& grid, const Vector3i& blockKey)
{
    return blockKey * BlockSize + grid.MinCoordCorner;
}

bool IsBlockInsideBounds(const ModelGrid& grid, const Vector3i& blockKey)
{
    const Vector3i low = GetBlockOrigin(grid, blockKey);
    const Vector3i high = low + Vector3i(BlockSize - 1, BlockSize - 1, BlockSize - 1);
    return grid.CellIndexBounds.Contains(low) && grid.CellIndexBounds.Contains(high);
}

} // namespace

ModelGridMesher::ModelGridMesher() = default;

ModelGridMesher::~ModelGridMesher() = default;

bool ModelGridMesher::Initialize(const Vector3d& cellDimensions, IModelGridChunkMeshBuilderFactory& factory)
{
    if (m_bInitialized)
        return false;
    m_factory = &factory;
    m_cache.Initialize(cellDimensions);
    m_shapes = std::make_unique<ModelGridPreparedShapeSet>();
    m_shapes->Prepare(m_cache);
    m_bInitialized = true;
    return true;
}

void ModelGridMesher::SetMaterialSet(std::shared_ptr<const IModelGridMaterialMap> materialMap)
{
    m_materialMap = std::move(materialMap);
}

IModelGridChunkMeshBuilder* ModelGridMesher::FindOrCreateBuilder(const Vector3i& blockKey)
{
    if (const auto found = m_chunks.find(blockKey); found != m_chunks.end())
        return found->second.get();
    std::unique_ptr<IModelGridChunkMeshBuilder> created = m_factory->CreateBuilder();
    if (!created)
        return nullptr;
    IModelGridChunkMeshBuilder* builder = created.get();
    m_chunks.emplace(blockKey, std::move(created));

    const std::lock_guard<std::mutex> lock(m_columnMutex);
    const uint64_t columnKey = MakeModelGridColumnKey(blockKey.x, blockKey.y);
    std::unique_ptr<ChunkColumn>& column = m_columns[columnKey];
    if (!column)
    {
        column = std::make_unique<ChunkColumn>();
        column->ColumnKey = columnKey;
    }
    column->BlockKeys.push_back(blockKey);
    column->Builders.push_back(builder);
    return builder;
}

bool ModelGridMesher::AppendMeshForBox(const ModelGrid& grid, const AxisBox3d& worldBox, FunctionRef<void(uint64_t)> onColumn)
{
    if (!m_bInitialized)
        return false;
    Vector3i low;
    Vector3i high;
    if (!ComputeModelGridBlockRange(grid, worldBox, low, high))
        return true;

    struct WorkItem
    {
        Vector3i BlockKey;
        const ModelGridBlock* Block;
        IModelGridChunkMeshBuilder* Builder;
    };
    std::vector<WorkItem> work;
    std::vector<uint64_t> columns;
    for (int32_t z = low.z; z <= high.z; ++z)
        for (int32_t y = low.y; y <= high.y; ++y)
            for (int32_t x = low.x; x <= high.x; ++x)
            {
                const Vector3i blockKey(x, y, z);
                const ModelGridBlock* block = FindAllocatedModelGridBlock(grid, blockKey);
                if (block == nullptr)
                    continue;
                IModelGridChunkMeshBuilder* builder = FindOrCreateBuilder(blockKey);
                if (builder == nullptr)
                    continue;
                work.push_back({blockKey, block, builder});
                const uint64_t columnKey = MakeModelGridColumnKey(x, y);
                if (std::find(columns.begin(), columns.end(), columnKey) == columns.end())
                    columns.push_back(columnKey);
            }

    const bool bRan = ParallelFor(int32_t(work.size()), [&](int32_t i) {
        const WorkItem& item = work[std::size_t(i)];
        item.Builder->Reset();
        MeshBlock(grid, *item.Block, item.BlockKey, *item.Builder);
    });
    if (!bRan && !work.empty())
        return false;
    for (const uint64_t columnKey : columns)
        onColumn(columnKey);
    return true;
}

// The type arrays around a block, so that hidden-face tests are plain array reads. A direction
// whose neighbouring keys cannot all be read that way (a block at the edge of the grid's key
// range) falls back to the grid's own lookup.
struct ModelGridMesher::BlockNeighbourhood
{
    const uint16_t* Types = nullptr;
    bool bInsideBounds = false;
    const uint16_t* NeighbourTypes[6] = {};  // null for an unallocated neighbour block
    bool bNeighbourDirect[6] = {};
};

void ModelGridMesher::MeshBlock(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey,
                                IModelGridChunkMeshBuilder& builder) const
{
    BlockNeighbourhood around;
    around.Types = block.CellType.data();
    around.bInsideBounds = IsBlockInsideBounds(grid, blockKey);
    for (int direction = 0; direction < 6; ++direction)
    {
        Vector3i neighbourKey = blockKey;
        neighbourKey[NeighbourAxis[direction]] += NeighbourStep[direction];
        const bool bInLattice = neighbourKey[NeighbourAxis[direction]] >= 0 &&
                                neighbourKey[NeighbourAxis[direction]] < ModelGrid::BlocksPerAxis;
        around.bNeighbourDirect[direction] = around.bInsideBounds && bInLattice && IsBlockInsideBounds(grid, neighbourKey);
        if (around.bNeighbourDirect[direction])
            if (const ModelGridBlock* neighbour = FindAllocatedModelGridBlock(grid, neighbourKey))
                around.NeighbourTypes[direction] = neighbour->CellType.data();
    }

    ModelGridCellMeshScratch scratch;
    for (int cellIndex = 0; cellIndex < ModelGrid::CellsPerBlock; ++cellIndex)
    {
        const uint16_t type = around.Types[cellIndex];
        if (type == 0)
            continue;
        // Most Filled cells of a solid are hidden: decide that before unpacking the cell.
        uint32_t faceMask = ModelGridAllFacesMask;
        if (type == uint16_t(EModelGridCellType::Filled))
        {
            faceMask = ComputeFilledFaceMask(grid, around, blockKey, cellIndex);
            if (faceMask == 0)
                continue;
        }
        MeshCell(grid, block, blockKey, cellIndex, faceMask, builder, scratch);
    }
}

uint32_t ModelGridMesher::ComputeFilledFaceMask(const ModelGrid& grid, const BlockNeighbourhood& around, const Vector3i& blockKey,
                                                int cellIndex) const
{
    const int local[3] = {cellIndex % BlockSize, (cellIndex / BlockSize) % BlockSize, cellIndex / (BlockSize * BlockSize)};
    const uint16_t filled = uint16_t(EModelGridCellType::Filled);
    const bool bInterior = around.bInsideBounds && local[0] > 0 && local[0] < BlockSize - 1 && local[1] > 0 &&
                           local[1] < BlockSize - 1 && local[2] > 0 && local[2] < BlockSize - 1;
    if (bInterior)
    {
        const uint16_t* types = around.Types + cellIndex;
        return uint32_t(types[1] != filled) | uint32_t(types[-1] != filled) << 1 |
               uint32_t(types[BlockSize] != filled) << 2 | uint32_t(types[-BlockSize] != filled) << 3 |
               uint32_t(types[BlockSize * BlockSize] != filled) << 4 | uint32_t(types[-BlockSize * BlockSize] != filled) << 5;
    }
    uint32_t mask = 0;
    for (int direction = 0; direction < 6; ++direction)
    {
        const int axis = NeighbourAxis[direction];
        const int step = NeighbourStep[direction];
        const int neighbourLocal = local[axis] + step;
        bool bVisible;
        if (neighbourLocal >= 0 && neighbourLocal < BlockSize && around.bInsideBounds)
            bVisible = around.Types[cellIndex + step * CellIndexStride[axis]] != filled;
        else if (neighbourLocal < 0 || neighbourLocal >= BlockSize)
        {
            if (IndependentChunkMeshes)
                bVisible = true;
            else if (around.bNeighbourDirect[direction])
            {
                // The same cell position on the far side of the shared block face.
                const int wrapped = cellIndex + (step > 0 ? -(BlockSize - 1) : (BlockSize - 1)) * CellIndexStride[axis];
                bVisible = around.NeighbourTypes[direction] == nullptr || around.NeighbourTypes[direction][wrapped] != filled;
            }
            else
                bVisible = !IsFilledAt(grid, blockKey, local, axis, step);
        }
        else
            bVisible = !IsFilledAt(grid, blockKey, local, axis, step);
        mask |= uint32_t(bVisible) << direction;
    }
    return mask;
}

bool ModelGridMesher::IsFilledAt(const ModelGrid& grid, const Vector3i& blockKey, const int* local, int axis, int step)
{
    Vector3i neighbour = GetBlockOrigin(grid, blockKey) + Vector3i(local[0], local[1], local[2]);
    neighbour[axis] += step;
    bool bInside = false;
    return grid.GetCellType(neighbour, bInside) == EModelGridCellType::Filled && bInside;
}

void ModelGridMesher::MeshCell(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey, int cellIndex,
                               uint32_t faceMask, IModelGridChunkMeshBuilder& builder, ModelGridCellMeshScratch& scratch) const
{
    const std::size_t index = std::size_t(cellIndex);
    const EModelGridCellType type = EModelGridCellType(block.CellType[index]);
    if (type != EModelGridCellType::Filled && !HasCellShape(type))
        return;
    const Vector3i key = GetBlockOrigin(grid, blockKey) +
                         Vector3i(cellIndex % BlockSize, (cellIndex / BlockSize) % BlockSize, cellIndex / (BlockSize * BlockSize));
    const ModelGridCell cell = ModelGrid::UnpackCell(block.CellType[index], block.CellData[index], block.Material[index],
                                                     block.FaceMaterials, ModelGrid::CurrentFormatVersion);
    ModelGridCellMeshMaterial material = ModelGridCellMeshMaterial::FromCell(cell);
    if (cell.MaterialType == EModelGridCellMaterialType::RGBColorPlusIndex && m_materialMap)
    {
        // Ids above 254 would collide with the "no index" value; keep the map's answer in range.
        const int32_t mapped = std::clamp(m_materialMap->GetMaterialIndex(cell.MaterialType, material.ColorWord), 0, 254);
        material.ColorWord = (material.ColorWord & 0x00FFFFFFu) | (uint32_t(mapped) << 24);
    }

    const Vector3d& dimensions = grid.CellDimensions;
    const Vector3d low(double(key.x) * dimensions.x, double(key.y) * dimensions.y, double(key.z) * dimensions.z);
    const AxisBox3d box(low, low + dimensions);
    const bool bEmitUVs = m_cache.bEmitUVs != 0;
    if (type == EModelGridCellType::Filled)
    {
        AppendModelGridPreparedShape(m_shapes->Box, box, material, builder, nullptr, faceMask, bEmitUVs, scratch);
        return;
    }
    ModelGridCellTransform transform;
    ModelGridCell::GetShapeTransform(cell, dimensions, transform, false);
    if (const ModelGridPreparedShape* shape = m_shapes->Find(type))
        AppendModelGridPreparedShape(*shape, box, material, builder, &transform, ModelGridAllFacesMask, bEmitUVs, scratch);
    else
        AppendModelGridParametricCell(type, cell.CellData, box, material, builder, transform, scratch);
}

void ModelGridMesher::ForEachChunkMesh(IModelGridChunkMeshVisitor& visitor)
{
    for (const auto& [blockKey, builder] : m_chunks)
        visitor.VisitChunkMesh(*builder);
}

void ModelGridMesher::ForEachColumnChunkMesh(uint64_t columnKey, IModelGridChunkMeshVisitor& visitor, bool bRemove)
{
    std::vector<IModelGridChunkMeshBuilder*> builders;
    {
        const std::lock_guard<std::mutex> lock(m_columnMutex);
        const auto found = m_columns.find(columnKey);
        if (found == m_columns.end())
            return;
        builders.assign(found->second->Builders.begin(), found->second->Builders.end());
    }
    for (IModelGridChunkMeshBuilder* builder : builders)
        visitor.VisitChunkMesh(*builder);
    if (!bRemove)
        return;

    const std::lock_guard<std::mutex> chunkLock(m_chunkMutex);
    const std::lock_guard<std::mutex> columnLock(m_columnMutex);
    const auto found = m_columns.find(columnKey);
    if (found == m_columns.end())
        return;
    for (const Vector3i& blockKey : found->second->BlockKeys)
        m_chunks.erase(blockKey);
    m_columns.erase(found);
}

} // namespace ZV
