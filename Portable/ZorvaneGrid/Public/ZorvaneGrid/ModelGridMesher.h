#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"
#include "ZorvaneGrid/ModelGridKeyHash.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace ZV
{

class ModelGrid;
struct ModelGridBlock;
class ModelGridBlockBitsTable;
struct ModelGridCellMeshScratch;
struct ModelGridChunkMeshArrays;
struct ModelGridChunkMeshBatchWriter;
struct ModelGridPreparedShapeSet;

// Column key of a block column: block x in the low 32 bits, block y in the high 32 bits.
constexpr uint64_t MakeModelGridColumnKey(int32_t blockX, int32_t blockY)
{
    return uint64_t(uint32_t(blockX)) | (uint64_t(uint32_t(blockY)) << 32);
}

// Turns a grid into one chunk mesh per allocated 16 x 16 x 16 block, written into builders made by
// the host's factory, mostly as batches (IModelGridChunkMeshBuilder::AppendBatch), or straight into
// the builder's own arrays when it offers them (GetMeshArrays). Filled cells
// become boxes without the faces toward Filled neighbours; shaped cells become their shapes.
// Blocks are rebuilt in parallel (ParallelFor) and kept per block column, so an edit rebuilds only
// the blocks its box touches.
class ModelGridMesher
{
public:
    struct ChunkColumn
    {
        uint64_t ColumnKey = 0;
        unsafe_vector<Vector3i> BlockKeys;  // in registration order
        unsafe_vector<IModelGridChunkMeshBuilder*> Builders;  // same order, owned by the chunk table
    };

    // When set, a Filled cell's face toward a neighbour in another block is always emitted, so that
    // every chunk mesh is closed by itself. Set it after Initialize, before meshing.
    bool IndependentChunkMeshes = false;

    ModelGridMesher();
    ~ModelGridMesher();
    ModelGridMesher(const ModelGridMesher&) = delete;
    ModelGridMesher& operator=(const ModelGridMesher&) = delete;

    // Stores the factory (not owned; it must outlive the mesher) and builds the cell shapes for the
    // grid's cell size. Only the first call does anything; later calls return false.
    bool Initialize(const Vector3d& cellDimensions, IModelGridChunkMeshBuilderFactory& factory);
    bool IsInitialized() const { return m_bInitialized; }

    // Replaces the material map; an empty pointer removes it. Not while meshing runs.
    void SetMaterialSet(std::shared_ptr<const IModelGridMaterialMap> materialMap);

    // Rebuilds the chunk mesh of every allocated block that the world box reaches (limited to the
    // grid's modified keys) in parallel, then calls `onColumn` once per touched block column, in
    // the order the columns were first met. The grid must not change meanwhile. Returns false,
    // rebuilding nothing, when the mesher is not initialised or no parallel backend is registered.
    bool AppendMeshForBox(const ModelGrid& grid, const AxisBox3d& worldBox, FunctionRef<void(uint64_t)> onColumn);

    // Visits every chunk mesh.
    void ForEachChunkMesh(IModelGridChunkMeshVisitor& visitor);
    // Visits the chunk meshes of one column in registration order, with no lock held; with
    // `bRemove` the column's builders are then destroyed and the column dropped. An unknown
    // column does nothing.
    void ForEachColumnChunkMesh(uint64_t columnKey, IModelGridChunkMeshVisitor& visitor, bool bRemove);

    const ModelGridCellMeshCache& GetCellMeshCache() const { return m_cache; }

private:
    struct ColumnKeyHash
    {
        std::size_t operator()(uint64_t key) const noexcept
        {
            return CombineModelGridHash(uint32_t(key), uint32_t(key >> 32));
        }
    };

    // The block's builder, created and registered in its column on first use; null when the factory fails.
    IModelGridChunkMeshBuilder* FindOrCreateBuilder(const Vector3i& blockKey);

    // Meshes every cell of the block that adds geometry into the builder: into its own arrays or,
    // for the plain boxes, its own lists when it offers them, else mostly through batches
    // collected in this thread's scratch. `bits` holds
    // the Filled cells of the blocks of this pass.
    void MeshBlock(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey,
                   const ModelGridBlockBitsTable& bits, IModelGridChunkMeshBuilder& builder) const;
    // Meshes the non-empty cell at `local` (0..15 per axis) of the block into `out` (the batch, or
    // the builder's own arrays when `batch` is null), or, for the parametric types, flushes the
    // batch and appends to the builder directly.
    void MeshCell(const ModelGrid& grid, const ModelGridBlock& block, const Vector3i& blockKey, const Vector3i& local,
                  int cellIndex, uint32_t faceMask, IModelGridChunkMeshBuilder& builder, ModelGridChunkMeshArrays& out,
                  ModelGridChunkMeshBatchWriter* batch, ModelGridCellMeshScratch& scratch) const;

    IModelGridChunkMeshBuilderFactory* m_factory = nullptr;
    ModelGridCellMeshCache m_cache;
    std::unique_ptr<ModelGridPreparedShapeSet> m_shapes;  // the cache laid out for the per-cell appends
    bool m_bInitialized = false;
    std::shared_ptr<const IModelGridMaterialMap> m_materialMap;
    std::unordered_map<Vector3i, std::unique_ptr<IModelGridChunkMeshBuilder>, ModelGridKeyHash> m_chunks;
    std::mutex m_chunkMutex;
    std::unordered_map<uint64_t, std::unique_ptr<ChunkColumn>, ColumnKeyHash> m_columns;
    std::mutex m_columnMutex;
};

} // namespace ZV
