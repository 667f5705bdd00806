/*
 * Emits a single cell's shape to a mesh builder. Each append function picks one cached mesh and
 * passes it to AppendWholeCell, which prepares the shape, appends it to a local batch under the
 * caller's transform and flushes that batch to the builder. FromCell gathers the material and
 * colours such a call takes.
 */
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"

#include "ModelGridChunkMeshBatchWriter.h"
#include "ModelGridPreparedShape.h"
#include "ZorvaneGrid/ModelGridCellMeshCache.h"

#include <algorithm>

namespace ZV
{
namespace
{

// Single-cell previews are rare, so the shape is laid out afresh for each one. The batch's ids
// stand in for the scratch tables.
void AppendWholeCell(const PolyMesh& mesh, const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox,
                     const ModelGridCellMeshMaterial& material, IModelGridChunkMeshBuilder& builder,
                     const ModelGridCellTransform& transform, ModelGridCellMeshScratch&)
{
    ModelGridPreparedShape shape;
    // The shape has to be prepared from the mesh before it is appended below.
    shape.Prepare(mesh);
    ModelGridChunkMeshBatchWriter batch;
    AppendModelGridPreparedShape(shape, cellBox, material, batch, &transform, ModelGridAllFacesMask, cache.bEmitUVs != 0);
    // The builder receives nothing before this flush; the batch is local, so without it the cell's
    // geometry would be lost.
    batch.Flush(builder);
}

} // namespace

ModelGridCellMeshMaterial ModelGridCellMeshMaterial::FromCell(const ModelGridCell& cell)
{
    ModelGridCellMeshMaterial material;
    material.MaterialType = cell.MaterialType;
    material.ColorWord = cell.Color.ToWord();
    // Copies as many colours as the cell's array holds, so the material's array must be at least
    // that long.
    std::copy(std::begin(cell.FaceColors), std::end(cell.FaceColors), material.FaceColors);
    return material;
}

// Defines an append function for one cached mesh, so that all share a signature. Mesh is pasted in
// as a member name after cache, so it has to match a member of ModelGridCellMeshCache.
#define ZV_DEFINE_WHOLE_CELL_APPEND(Function, Mesh)                                                                         \
    void Function(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material, \
                  IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform,                             \
                  ModelGridCellMeshScratch& scratch)                                                                        \
    {                                                                                                                       \
        AppendWholeCell(cache.Mesh, cache, cellBox, material, builder, transform, scratch);                                 \
    }

ZV_DEFINE_WHOLE_CELL_APPEND(AppendFilledCell, BoxMesh)
ZV_DEFINE_WHOLE_CELL_APPEND(AppendRampCell, RampMesh)
ZV_DEFINE_WHOLE_CELL_APPEND(AppendCornerCell, CornerMesh)
ZV_DEFINE_WHOLE_CELL_APPEND(AppendPyramidCell, PyramidMesh)
ZV_DEFINE_WHOLE_CELL_APPEND(AppendPeakCell, PeakMesh)
ZV_DEFINE_WHOLE_CELL_APPEND(AppendCylinderCell, CylinderMesh)
ZV_DEFINE_WHOLE_CELL_APPEND(AppendCutCornerCell, CutCornerMesh)

#undef ZV_DEFINE_WHOLE_CELL_APPEND

} // namespace ZV
