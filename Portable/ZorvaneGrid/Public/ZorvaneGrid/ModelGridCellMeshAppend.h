#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneGrid/ModelGridCell.h"

#include <cstdint>

namespace ZV
{

class IModelGridChunkMeshBuilder;
class ModelGridCellMeshCache;
class ModelGridCellTransform;

// Per-cell bookkeeping of one meshing thread: builder ids of the current cell's vertices, groups
// and vertex colours, indexed by the shape's own numbers. No shape has more than 128 of either.
struct ModelGridCellMeshScratch
{
    static constexpr int TableSize = 128;
    int32_t VertexIds[TableSize];
    int32_t GroupIds[TableSize];
    int32_t ColorIds[TableSize];
};

// What a cell's triangles are coloured with. For RGBColorPlusIndex the colour word's top byte is
// the material id the triangles get (already mapped by the mesher's material map).
struct ModelGridCellMeshMaterial
{
    EModelGridCellMaterialType MaterialType = EModelGridCellMaterialType::RGBAColor;
    uint32_t ColorWord = 0;
    ModelGridColor FaceColors[ModelGridNumFaceColors] = {};

    static ModelGridCellMeshMaterial FromCell(const ModelGridCell& cell);
};

// Whole-cell appends for showing single cells: every face of the cached shape, through the
// transform, offset by the box's low corner. AppendFilledCell also serves Slab previews.
void AppendFilledCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                      IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);
void AppendRampCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                    IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);
void AppendCornerCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                      IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);
void AppendPyramidCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                       IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);
void AppendPeakCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                    IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);
void AppendCylinderCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                        IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);
void AppendCutCornerCell(const ModelGridCellMeshCache& cache, const AxisBox3d& cellBox, const ModelGridCellMeshMaterial& material,
                         IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);

} // namespace ZV
