#include "ZorvaneGrid/ModelGridMesher.h"

#include "ModelGridBlockRange.h"
#include "ModelGridChunkMeshBatchWriter.h"
#include "ModelGridCountBits.h"
#include "ModelGridFilledNeighbourhood.h"
#include "ModelGridOneColorBoxWriter.h"
#include "ModelGridPreparedShape.h"
#include "ModelGridStreamsCursor.h"
#include "ModelGridThreadScratch.h"
#include "ZorvaneCore/ParallelFor.h"
#include "ZorvaneCore/SRGBColor.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

namespace ZV
{
namespace
{

constexpr int BlockSize = ModelGrid::BlockDimension;

constexpr std::size_t BatchFlushVertices = 4096;
constexpr int RowsPerBlock = BlockSize * BlockSize;
// How many rows with cells ahead of the meshed one the material words are fetched: surface cells
// are sparse, so the hardware's stream prefetch does not see them coming.
constexpr int MaterialPrefetchRows = 2;

// Material word layout (see ModelGrid): the type in bits 0-7, the colour word in bits 8-39.
constexpr uint64_t MaterialTypeMask = 0xFFu;
constexpr uint64_t RGBAColorCode = uint64_t(EModelGridCellMaterialType::RGBAColor);
constexpr uint64_t RGBColorPlusIndexCode = uint64_t(EModelGridCellMaterialType::RGBColorPlusIndex);

Vector3i GetBlockOrigin(const ModelGrid& grid, const Vector3i& blockKey)
{
    return blockKey * BlockSize + grid.MinCoordCorner;
}

// The linear values SRGBToLinear gives each colour byte and each alpha byte, looked up per
// surface cell instead of a call per cell.
struct LinearColorTable
{
    float Channel[256];
    float Alpha[256];

    LinearColorTable()
    {
        for (int v = 0; v < 256; ++v)
        {
            const Vector4f linear = SRGBToLinear(uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v));
            Channel[v] = linear.x;
            Alpha[v] = linear.w;
        }
    }

    Vector4f Color(uint32_t colorWord, uint8_t alpha) const
    {
        return Vector4f(Channel[colorWord & 0xFFu], Channel[(colorWord >> 8) & 0xFFu], Channel[(colorWord >> 16) & 0xFFu], Alpha[alpha]);
    }
};

const LinearColorTable& GetLinearColorTable()
{
    static const LinearColorTable table;
    return table;
}

// The one-colour Filled cells of a block, meshed as plain boxes: a cell's colour and material id
// are read from its material word alone, the same as resolving its cell record gives. Kept in this
// file, with internal linkage, so that the mesher calls it directly rather than through the
// library's symbol table.
class OneColorBoxMesher
{
public:
    OneColorBoxMesher(const ModelGridPreparedShape& box, bool bEmitUVs, const Vector3d& cellDimensions,
                      const IModelGridMaterialMap* materialMap)
        : m_writer(box, bEmitUVs), m_colors(GetLinearColorTable()), m_materialMap(materialMap), m_dimensions(cellDimensions)
    {
    }

    // Meshes the Filled cell at `key` when its material has one colour; false, adding nothing, for the others.
    // Out of line, so that the box's registers are its own rather than spilled around the block loop.
    template <typename Out>
    [[gnu::noinline]] bool Append(uint64_t materialWord, const Vector3i& key, uint32_t faceMask, Out& out) const
    {
        const uint64_t code = materialWord & MaterialTypeMask;
        uint32_t colorWord = uint32_t(materialWord >> 8);
        uint8_t alpha = uint8_t(colorWord >> 24);
        int32_t materialId = 0;
        if (code == RGBColorPlusIndexCode)
        {
            if (m_materialMap)
            {
                // Ids above 254 would collide with the "no index" value; keep the map's answer in range.
                const int32_t mapped =
                    std::clamp(m_materialMap->GetMaterialIndex(EModelGridCellMaterialType::RGBColorPlusIndex, colorWord), 0, 254);
                colorWord = (colorWord & 0x00FFFFFFu) | (uint32_t(mapped) << 24);
            }
            materialId = int32_t(colorWord >> 24);
            alpha = 255;
        }
        else if (code != RGBAColorCode)
            return false;
        const Vector3d low(double(key.x) * m_dimensions.x, double(key.y) * m_dimensions.y, double(key.z) * m_dimensions.z);
        m_writer.Append(low, m_colors.Color(colorWord, alpha), materialId, faceMask, out);
        return true;
    }

private:
    ModelGridOneColorBoxWriter m_writer;
    const LinearColorTable& m_colors;
    const IModelGridMaterialMap* m_materialMap;
    Vector3d m_dimensions;
};

void PrefetchMaterialRow(const ModelGridBlock& block, int row)
{
    const uint64_t* words = block.Material.data() + std::size_t(row) * BlockSize;
    __builtin_prefetch(words);
    __builtin_prefetch(words + 8);
}

// Meshes every cell of the block that adds geometry, in index order: one-colour Filled cells go to
// `boxes` into `sink.Boxes()` when there is a box writer, every other cell to `sink.Other` (local
// position, cell index, face mask). The sink hears first how many cells there are (`Begin`), and
// `BeforeCell` before each.
template <typename Sink>
void MeshBlockCells(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey,
                    const ModelGridFilledNeighbourhood& around, const OneColorBoxMesher* boxes, Sink& sink)
{
    // Rows of a solid's inside and of empty space have no cell to mesh: only the rows with cells are
    // listed, in index order, and go cell by cell.
    uint32_t rowCells[RowsPerBlock];
    uint8_t rowsToMesh[RowsPerBlock];
    int numRowsToMesh = 0;
    int numCells = 0;
    for (int z = 0; z < BlockSize; ++z)
        for (int y = 0; y < BlockSize; ++y)
            rowCells[y + BlockSize * z] = around.CellsToMesh(y, z);
    for (int row = 0; row < RowsPerBlock; ++row)
    {
        rowsToMesh[numRowsToMesh] = uint8_t(row);
        numRowsToMesh += rowCells[row] != 0 ? 1 : 0;
    }
    for (int i = 0; i < numRowsToMesh; ++i)
        numCells += int(CountModelGridBits(rowCells[rowsToMesh[i]]));
    sink.Begin(numCells);

    const Vector3i origin = GetBlockOrigin(grid, blockKey);
    for (int i = 0; i < numRowsToMesh; ++i)
    {
        if (i + MaterialPrefetchRows < numRowsToMesh)
            PrefetchMaterialRow(block, rowsToMesh[i + MaterialPrefetchRows]);
        const int row = rowsToMesh[i];
        const int y = row % BlockSize, z = row / BlockSize;
        const ModelGridFilledNeighbourhood::Row words = around.GetRow(y, z);
        for (uint32_t cells = rowCells[row]; cells != 0; cells &= cells - 1)
        {
            const int x = std::countr_zero(cells);
            const int cellIndex = x + BlockSize * row;
            sink.BeforeCell();
            if (!words.IsFilled(x))
            {
                sink.Other(Vector3i(x, y, z), cellIndex, ModelGridAllFacesMask);
                continue;
            }
            const uint32_t faceMask = words.FaceMask(x);
            if (!boxes || !boxes->Append(block.Material[std::size_t(cellIndex)], origin + Vector3i(x, y, z), faceMask, sink.Boxes()))
                sink.Other(Vector3i(x, y, z), cellIndex, faceMask);
        }
    }
}

// Where MeshBlockCells sends a block's cells: its plain boxes to Boxes(), the others to
// `MeshOther` (local position, cell index, face mask).
//
// A builder's own arrays take every cell.
template <typename MeshOther>
struct ArraysSink
{
    ModelGridChunkMeshArrays& Arrays;
    MeshOther& Other;
    void Begin(int) {}
    void BeforeCell() {}
    ModelGridChunkMeshArrays& Boxes() { return Arrays; }
};

// A builder's own separate lists take the plain boxes through a cursor with room for the block's
// cells; every other cell goes over as a batch of its own (`Other` meshes and hands it over), with
// the cursor closed meanwhile, so that the lists stay in cell order.
template <typename MeshOther>
struct StreamsSink
{
    ModelGridChunkMeshStreams& Streams;
    MeshOther& MeshAsBatch;
    ModelGridStreamsCursor Cursor = {};
    std::size_t NumCells = 0;
    void Begin(int numCells)
    {
        NumCells = std::size_t(numCells);
        Cursor.Open(Streams, NumCells);
    }
    void BeforeCell() {}
    ModelGridStreamsCursor& Boxes() { return Cursor; }
    void Other(const Vector3i& local, int cellIndex, uint32_t mask)
    {
        Cursor.Close();
        MeshAsBatch(local, cellIndex, mask);
        Cursor.Open(Streams, NumCells);
    }
};

// Other builders take bounded batches, which stay in cache while the builder copies them.
template <typename MeshOther>
struct BatchSink
{
    ModelGridChunkMeshBatchWriter& Batch;
    IModelGridChunkMeshBuilder& Builder;
    MeshOther& Other;
    void Begin(int) {}
    void BeforeCell()
    {
        if (Batch.Positions.size() >= BatchFlushVertices)
            Batch.Flush(Builder);
    }
    ModelGridChunkMeshArrays& Boxes() { return Batch; }
};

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

    // Each block's cell types are read once, here, for the block and for its neighbours' borders.
    ModelGridBlockBitsTable bits;
    bits.Reset(work.size());
    for (std::size_t i = 0; i < work.size(); ++i)
        bits.Assign(ModelGrid::GetBlockTableIndex(work[i].BlockKey), i);
    const bool bRead = ParallelFor(int32_t(work.size()), [&](int32_t i) { bits.At(std::size_t(i)).Read(*work[std::size_t(i)].Block); });
    const bool bRan = bRead && ParallelFor(int32_t(work.size()), [&](int32_t i) {
        const WorkItem& item = work[std::size_t(i)];
        item.Builder->Reset();
        MeshBlock(grid, *item.Block, item.BlockKey, bits, *item.Builder);
    });
    if (!bRan && !work.empty())
        return false;
    for (const uint64_t columnKey : columns)
        onColumn(columnKey);
    return true;
}

void ModelGridMesher::MeshBlock(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey,
                                const ModelGridBlockBitsTable& bits, IModelGridChunkMeshBuilder& builder) const
{
    const ModelGridThreadScratch<ModelGridFilledNeighbourhood> around;
    around->Gather(grid, block, blockKey, IndependentChunkMeshes, bits);
    std::optional<OneColorBoxMesher> boxes;
    if (m_shapes->Box.IsPlainBox())
        boxes.emplace(m_shapes->Box, m_cache.bEmitUVs != 0, grid.CellDimensions, m_materialMap.get());
    const OneColorBoxMesher* const plainBoxes = boxes ? &*boxes : nullptr;
    ModelGridCellMeshScratch scratch;

    if (ModelGridChunkMeshArrays* const arrays = builder.GetMeshArrays())
    {
        auto meshOther = [&](const Vector3i& local, int cellIndex, uint32_t mask) {
            MeshCell(grid, block, blockKey, local, cellIndex, mask, builder, *arrays, nullptr, scratch);
        };
        ArraysSink<decltype(meshOther)> sink{*arrays, meshOther};
        MeshBlockCells(grid, block, blockKey, *around, plainBoxes, sink);
        return;
    }
    const ModelGridThreadScratch<ModelGridChunkMeshBatchWriter> batchScratch;
    ModelGridChunkMeshBatchWriter& batch = *batchScratch;
    batch.Clear();
    auto meshOther = [&](const Vector3i& local, int cellIndex, uint32_t mask) {
        MeshCell(grid, block, blockKey, local, cellIndex, mask, builder, batch, &batch, scratch);
    };
    if (ModelGridChunkMeshStreams* const streams = builder.GetMeshStreams())
    {
        auto meshAsBatch = [&](const Vector3i& local, int cellIndex, uint32_t mask) {
            meshOther(local, cellIndex, mask);
            batch.Flush(builder);
        };
        StreamsSink<decltype(meshAsBatch)> sink{*streams, meshAsBatch};
        MeshBlockCells(grid, block, blockKey, *around, plainBoxes, sink);
        sink.Cursor.Close();
        return;
    }
    BatchSink<decltype(meshOther)> sink{batch, builder, meshOther};
    MeshBlockCells(grid, block, blockKey, *around, plainBoxes, sink);
    batch.Flush(builder);
}

void ModelGridMesher::MeshCell(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey,
                               const Vector3i& local, int cellIndex, uint32_t faceMask, IModelGridChunkMeshBuilder& builder,
                               ModelGridChunkMeshArrays& out, ModelGridChunkMeshBatchWriter* batch,
                               ModelGridCellMeshScratch& scratch) const
{
    const std::size_t index = std::size_t(cellIndex);
    const EModelGridCellType type = EModelGridCellType(block.CellType[index]);
    const Vector3i key = GetBlockOrigin(grid, blockKey) + local;
    // A Filled cell has no shape word to read; skipping it spares a cache miss per surface cell.
    const uint64_t shapeWord = type == EModelGridCellType::Filled ? 0 : block.CellData[index];
    const ModelGridCell cell = ModelGrid::UnpackCell(block.CellType[index], shapeWord, block.Material[index], block.FaceMaterials,
                                                     ModelGrid::CurrentFormatVersion);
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
        AppendModelGridPreparedShape(m_shapes->Box, box, material, out, nullptr, faceMask, bEmitUVs);
        return;
    }
    ModelGridCellTransform transform;
    ModelGridCell::GetShapeTransform(cell, dimensions, transform, false);
    if (const ModelGridPreparedShape* shape = m_shapes->Find(type))
        AppendModelGridPreparedShape(*shape, box, material, out, &transform, ModelGridAllFacesMask, bEmitUVs);
    else
    {
        // Parametric polygons take their normals only once the builder accepts a triangle, so
        // they go to the builder directly, after what the batch holds.
        if (batch)
            batch->Flush(builder);
        AppendModelGridParametricCell(type, cell.CellData, box, material, builder, transform, scratch);
    }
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
