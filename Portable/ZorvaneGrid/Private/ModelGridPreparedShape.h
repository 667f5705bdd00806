#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"
#include "ZorvaneGrid/ModelGridCell.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace ZV
{

class IModelGridChunkMeshBuilder;
class ModelGridCellMeshCache;
class ModelGridCellTransform;
struct ModelGridCellMeshMaterial;
struct ModelGridCellMeshScratch;
struct ModelGridChunkMeshArrays;

// A cached shape mesh laid out flat for the per-cell appends, so that meshing a cell only walks
// arrays: faces with their colour group, corner vertices, corner normals and corner UVs.
struct ModelGridPreparedShape
{
    struct Face
    {
        int32_t Group = 0;
        int32_t GroupOrdinal = 0;  // position of Group in Groups
        int32_t FirstCorner = 0;
        int32_t NumCorners = 0;
    };

    static constexpr int MaxFaceCorners = 16;

    // A face of a plain box laid out to be placed whole: its two triangles as 30 int32 lanes (two
    // ModelGridChunkTriangle) with every index relative to the cell's first vertex, first vertex
    // colour, the face's first normal and UV and the cell's first group, and its corner normals
    // and UVs in corner order.
    struct BoxFace
    {
        // A triangle is 15 int32 lanes: vertices, group, material id, normals, colours, UVs, and
        // the lane that holds the UV flag. Placing a face is then adding one offset per lane.
        static constexpr int LanesPerTriangle = 15;
        static constexpr int Lanes = 32;  // 30 used; the rest pads the pair to whole vectors
        int32_t TriangleLanes[Lanes] = {};
        Vector3f Normals[4];
        Vector2f UVs[4];
    };

    std::vector<Vector3d> Positions;
    std::vector<Face> Faces;
    std::vector<int32_t> CornerVertices;
    std::vector<Vector3f> CornerNormals;
    std::vector<Vector2f> CornerUVs;  // (0, 0) for corners without a UV
    std::vector<int32_t> Groups;      // distinct face groups in the order faces meet them
    bool bHasUVs = false;             // the mesh has exactly one UV channel
    bool bAllQuads = true;            // every face has four corners
    BoxFace BoxFaces[6];              // filled when IsPlainBox

    // Reads a cached mesh; faces that name missing vertices or groups outside the scratch tables
    // are left out.
    void Prepare(const PolyMesh& mesh);
    // Eight vertices and six quads: the shape ModelGridOneColorBoxWriter takes.
    bool IsPlainBox() const;

private:
    void PrepareBoxFaces();
};

static_assert(sizeof(ModelGridChunkTriangle) == ModelGridPreparedShape::BoxFace::LanesPerTriangle * sizeof(int32_t),
              "a triangle is 15 lanes");
static_assert(offsetof(ModelGridChunkTriangle, Group) == 3 * sizeof(int32_t) &&
                  offsetof(ModelGridChunkTriangle, MaterialId) == 4 * sizeof(int32_t) &&
                  offsetof(ModelGridChunkTriangle, Normals) == 5 * sizeof(int32_t) &&
                  offsetof(ModelGridChunkTriangle, Colors) == 8 * sizeof(int32_t) &&
                  offsetof(ModelGridChunkTriangle, UVs) == 11 * sizeof(int32_t) &&
                  offsetof(ModelGridChunkTriangle, bHasUVs) == 14 * sizeof(int32_t),
              "triangle lanes follow the field order");
static_assert(std::is_trivially_copyable_v<ModelGridChunkTriangle> && std::is_trivially_copyable_v<Vector3f> &&
                  std::is_trivially_copyable_v<Vector2f> && std::is_trivially_copyable_v<Vector4f>,
              "box faces are copied as bytes");

// The prepared shapes of a cell mesh cache, one per cached mesh.
struct ModelGridPreparedShapeSet
{
    ModelGridPreparedShape Box, Ramp, Corner, Pyramid, Peak, CutCorner, Cylinder;

    void Prepare(const ModelGridCellMeshCache& cache);
    // The shape of a cell type: the box for Filled and Slab, null for types without a cached mesh.
    const ModelGridPreparedShape* Find(EModelGridCellType cellType) const;
};

// Face masks select faces by their index (bit f for face f); for the box these are +X, -X, +Y,
// -Y, +Z, -Z. Faces from index 32 on are always emitted.
inline constexpr uint32_t ModelGridAllFacesMask = 0xFFFFFFFFu;

// Adds a prepared shape placed in the cell whose box is `cellBox` to chunk-mesh arrays (a batch or a
// builder's own): every vertex (through
// `transform` when given, then offset by the box's low corner), one group per distinct face group,
// and the faces selected by `faceMask` with normals, material ids, colours and, with `bEmitUVs`,
// UVs. A mirroring transform reverses the winding.
void AppendModelGridPreparedShape(const ModelGridPreparedShape& shape, const AxisBox3d& cellBox,
                                  const ModelGridCellMeshMaterial& material, ModelGridChunkMeshArrays& out,
                                  const ModelGridCellTransform* transform, uint32_t faceMask, bool bEmitUVs);

// Appends a parametric cell (type 11 corner cut or 12 edge chamfer) from the cut depths of its
// shape word, in one group, without UVs; collapsed polygons add nothing. Other types add nothing.
void AppendModelGridParametricCell(EModelGridCellType cellType, uint64_t cellData, const AxisBox3d& cellBox,
                                   const ModelGridCellMeshMaterial& material, IModelGridChunkMeshBuilder& builder,
                                   const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch);

} // namespace ZV
