#include "ModelGridPreparedShape.h"

#include "ZorvaneCore/SRGBColor.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"
#include "ZorvaneGrid/ModelGridFaceNormal.h"
#include "ZorvaneGrid/ModelGridParametricShape.h"

#include <algorithm>

namespace ZV
{
namespace
{

// The colour inputs of one cell, resolved once per cell.
struct ResolvedMaterial
{
    bool bPerFace = false;
    Vector4f VertexColor;
    int32_t MaterialId = 0;
    const ModelGridColor* FaceColors = nullptr;

    explicit ResolvedMaterial(const ModelGridCellMeshMaterial& material)
    {
        const ModelGridColor color = ModelGridColor::FromWord(material.ColorWord);
        switch (material.MaterialType)
        {
        case EModelGridCellMaterialType::PerFaceColors:
            bPerFace = true;
            FaceColors = material.FaceColors;
            break;
        case EModelGridCellMaterialType::RGBColorPlusIndex:
            VertexColor = SRGBToLinear(color.R, color.G, color.B, 255);
            MaterialId = color.A;
            break;
        default:
            VertexColor = SRGBToLinear(color.R, color.G, color.B, color.A);
            break;
        }
    }

    Vector4f SlotColor(int32_t slot) const
    {
        const ModelGridColor& color = FaceColors[(slot >= 0 && slot < ModelGridNumFaceColors) ? slot : 0];
        return SRGBToLinear(color.R, color.G, color.B, color.A);
    }
};

template <typename ElementT, typename ResultT>
ResultT ReadElement(const PolyMesh::Channels<ElementT>& channels, int32_t local, const ResultT& fallback)
{
    if (channels.ChannelCount == 0 || local < 0 || local >= channels.ElementCount[0])
        return fallback;
    return ResultT(channels.Elements[std::size_t(channels.ElementIndex(0, local))]);
}

// The corners of face `face` with their channel-0 normal and UV elements; false for an unknown kind.
bool ReadFaceCorners(const PolyMesh& mesh, int32_t face, int32_t* vertices, int32_t* normals, int32_t* uvs, int& outCount)
{
    const PolyMesh::FaceID id = mesh.Faces[face];
    const uint32_t index = id.Index;
    const auto copy = [&](const auto& corners, const auto* normalEntry, const auto* uvEntry, int count) {
        outCount = count;
        for (int c = 0; c < count; ++c)
        {
            vertices[c] = corners[c];
            normals[c] = normalEntry ? (*normalEntry)[c] : -1;
            uvs[c] = uvEntry ? (*uvEntry)[c] : -1;
        }
    };
    const std::size_t normalStride = mesh.Normals.ChannelCount;
    const std::size_t uvStride = mesh.UVs.ChannelCount;
    if (id.Kind == PolyMesh::TriangleKind)
        copy(mesh.Triangles[index], normalStride ? &mesh.Normals.TriangleEntries[index * normalStride] : nullptr,
             uvStride ? &mesh.UVs.TriangleEntries[index * uvStride] : nullptr, 3);
    else if (id.Kind == PolyMesh::QuadKind)
        copy(mesh.Quads[index], normalStride ? &mesh.Normals.QuadEntries[index * normalStride] : nullptr,
             uvStride ? &mesh.UVs.QuadEntries[index * uvStride] : nullptr, 4);
    else if (id.Kind == PolyMesh::PolygonKind)
    {
        const PolyMesh::Polygon& polygon = mesh.Polygons[index];
        if (polygon.NumCorners > ModelGridPreparedShape::MaxFaceCorners)
            return false;
        outCount = polygon.NumCorners;
        for (int c = 0; c < outCount; ++c)
        {
            vertices[c] = polygon.Vertices[c];
            normals[c] = polygon.Normals.size() >= std::size_t(outCount) ? polygon.Normals[c] : -1;
            uvs[c] = polygon.UVs.size() >= std::size_t(outCount) ? polygon.UVs[c] : -1;
        }
    }
    else
        return false;
    return true;
}

Vector3f PlaceNormal(const Vector3f& normal, const ModelGridCellTransform* transform)
{
    if (transform == nullptr)
        return normal;
    return ToModelGridFloatNormal(transform->TransformNormal(Vector3d(normal)));
}

// Fan triangles (0, i, i + 1), or (0, i + 1, i) when mirrored, each with its per-corner elements.
void AppendFace(const ModelGridPreparedShape& shape, const ModelGridPreparedShape::Face& face, const ResolvedMaterial& material,
                IModelGridChunkMeshBuilder& builder, const ModelGridCellTransform* transform, bool bUVs,
                const ModelGridCellMeshScratch& scratch)
{
    const int32_t* corners = &shape.CornerVertices[std::size_t(face.FirstCorner)];
    const int n = face.NumCorners;
    int32_t vertexIds[ModelGridPreparedShape::MaxFaceCorners];
    int32_t normalIds[ModelGridPreparedShape::MaxFaceCorners];
    int32_t colorIds[ModelGridPreparedShape::MaxFaceCorners];
    int32_t uvIds[ModelGridPreparedShape::MaxFaceCorners];
    for (int c = 0; c < n; ++c)
    {
        vertexIds[c] = scratch.VertexIds[corners[c]];
        normalIds[c] = builder.AppendNormal(PlaceNormal(shape.CornerNormals[std::size_t(face.FirstCorner + c)], transform));
    }
    if (material.bPerFace)
    {
        const Vector4f color = material.SlotColor(face.Group);
        for (int c = 0; c < n; ++c)
            colorIds[c] = builder.AppendColor(color, true);
    }
    else
        for (int c = 0; c < n; ++c)
            colorIds[c] = scratch.ColorIds[corners[c]];
    if (bUVs)
        for (int c = 0; c < n; ++c)
            uvIds[c] = builder.AppendUV(shape.CornerUVs[std::size_t(face.FirstCorner + c)]);

    const int32_t groupId = scratch.GroupIds[face.Group];
    const bool bMirrored = transform != nullptr && transform->bParity;
    for (int i = 1; i + 1 < n; ++i)
    {
        const int b = bMirrored ? i + 1 : i;
        const int c = bMirrored ? i : i + 1;
        const int32_t triangle = builder.AppendTriangle(Index3i(vertexIds[0], vertexIds[b], vertexIds[c]), groupId);
        if (triangle < 0)
            continue;
        builder.SetTriangleNormals(triangle, Index3i(normalIds[0], normalIds[b], normalIds[c]));
        builder.SetTriangleMaterialID(triangle, material.MaterialId);
        builder.SetTriangleColors(triangle, Index3i(colorIds[0], colorIds[b], colorIds[c]));
        if (bUVs)
            builder.SetTriangleUVs(triangle, Index3i(uvIds[0], uvIds[b], uvIds[c]));
    }
}

// Emits a polygon of a parametric shape as a fan; repeated corners of collapsed cuts are dropped.
int AppendPolygonFan(IModelGridChunkMeshBuilder& builder, int32_t groupId, const int32_t* vertexIds, const int32_t* colorIds,
                     int numCorners, const Vector3f& normal, const Vector4f& color, bool bPerFace, int32_t materialId,
                     bool bMirrored)
{
    int32_t ids[ModelGridParametricShape::MaxCorners];
    int32_t colors[ModelGridParametricShape::MaxCorners];
    int count = 0;
    for (int c = 0; c < numCorners; ++c)
        if (count == 0 || ids[count - 1] != vertexIds[c])
        {
            ids[count] = vertexIds[c];
            colors[count++] = colorIds[c];
        }
    if (count > 1 && ids[count - 1] == ids[0])
        --count;
    if (count < 3)
        return 0;
    int added = 0;
    for (int i = 1; i + 1 < count; ++i)
    {
        const int b = bMirrored ? i + 1 : i;
        const int c = bMirrored ? i : i + 1;
        const int32_t triangle = builder.AppendTriangle(Index3i(ids[0], ids[b], ids[c]), groupId);
        if (triangle < 0)
            continue;
        ++added;
        const int32_t normalId = builder.AppendNormal(normal);
        builder.SetTriangleNormals(triangle, Index3i(normalId, normalId, normalId));
        builder.SetTriangleMaterialID(triangle, materialId);
        if (bPerFace)
        {
            const int32_t colorId = builder.AppendColor(color, true);
            builder.SetTriangleColors(triangle, Index3i(colorId, colorId, colorId));
        }
        else
            builder.SetTriangleColors(triangle, Index3i(colors[0], colors[b], colors[c]));
    }
    return added;
}

} // namespace

void ModelGridPreparedShape::Prepare(const PolyMesh& mesh)
{
    *this = ModelGridPreparedShape();
    const std::size_t numVertices = std::min<std::size_t>(mesh.Vertices.size(), ModelGridCellMeshScratch::TableSize);
    Positions.assign(mesh.Vertices.begin(), mesh.Vertices.begin() + std::ptrdiff_t(numVertices));
    bHasUVs = mesh.UVs.ChannelCount == 1;
    int32_t vertices[MaxFaceCorners], normals[MaxFaceCorners], uvs[MaxFaceCorners];
    for (int32_t f = 0; f < mesh.NumFaces(); ++f)
    {
        int count = 0;
        if (!ReadFaceCorners(mesh, f, vertices, normals, uvs, count))
            continue;
        const int32_t group = mesh.FaceOption > 0 ? mesh.FaceGroups[std::size_t(f) * std::size_t(mesh.FaceOption)] : 0;
        const bool bValid = group >= 0 && group < ModelGridCellMeshScratch::TableSize &&
                            std::all_of(vertices, vertices + count, [&](int32_t v) { return v >= 0 && std::size_t(v) < numVertices; });
        if (!bValid)
            continue;
        Faces.push_back({group, int32_t(CornerVertices.size()), count});
        for (int c = 0; c < count; ++c)
        {
            CornerVertices.push_back(vertices[c]);
            CornerNormals.push_back(ReadElement(mesh.Normals, normals[c], Vector3f()));
            CornerUVs.push_back(ReadElement(mesh.UVs, uvs[c], Vector2f()));
        }
        if (std::find(Groups.begin(), Groups.end(), group) == Groups.end())
            Groups.push_back(group);
    }
}

void ModelGridPreparedShapeSet::Prepare(const ModelGridCellMeshCache& cache)
{
    Box.Prepare(cache.BoxMesh);
    Ramp.Prepare(cache.RampMesh);
    Corner.Prepare(cache.CornerMesh);
    Pyramid.Prepare(cache.PyramidMesh);
    Peak.Prepare(cache.PeakMesh);
    CutCorner.Prepare(cache.CutCornerMesh);
    Cylinder.Prepare(cache.CylinderMesh);
}

const ModelGridPreparedShape* ModelGridPreparedShapeSet::Find(EModelGridCellType cellType) const
{
    switch (cellType)
    {
    case EModelGridCellType::Filled:
    case EModelGridCellType::Slab:
        return &Box;
    case EModelGridCellType::Ramp:
        return &Ramp;
    case EModelGridCellType::Corner:
        return &Corner;
    case EModelGridCellType::Pyramid:
        return &Pyramid;
    case EModelGridCellType::Peak:
        return &Peak;
    case EModelGridCellType::Cylinder:
        return &Cylinder;
    case EModelGridCellType::CutCorner:
        return &CutCorner;
    default:
        return nullptr;
    }
}

void AppendModelGridPreparedShape(const ModelGridPreparedShape& shape, const AxisBox3d& cellBox,
                                  const ModelGridCellMeshMaterial& cellMaterial, IModelGridChunkMeshBuilder& builder,
                                  const ModelGridCellTransform* transform, uint32_t faceMask, bool bEmitUVs,
                                  ModelGridCellMeshScratch& scratch)
{
    const ResolvedMaterial material(cellMaterial);
    for (std::size_t v = 0; v < shape.Positions.size(); ++v)
    {
        const Vector3d local = transform ? transform->TransformPoint(shape.Positions[v]) : shape.Positions[v];
        scratch.VertexIds[v] = builder.AppendVertex(local + cellBox.Min);
        scratch.ColorIds[v] = material.bPerFace ? -1 : builder.AppendColor(material.VertexColor, true);
    }
    for (const int32_t group : shape.Groups)
        scratch.GroupIds[group] = builder.AllocateGroupID();

    const bool bUVs = bEmitUVs && shape.bHasUVs;
    for (std::size_t f = 0; f < shape.Faces.size(); ++f)
        if (f >= 32 || (faceMask & (1u << f)) != 0)
            AppendFace(shape, shape.Faces[f], material, builder, transform, bUVs, scratch);
}

void AppendModelGridParametricCell(EModelGridCellType cellType, uint64_t cellData, const AxisBox3d& cellBox,
                                   const ModelGridCellMeshMaterial& cellMaterial, IModelGridChunkMeshBuilder& builder,
                                   const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch)
{
    using namespace ModelGridCellParams;
    const Vector3d size = cellBox.Max - cellBox.Min;
    ModelGridParametricShape shape;
    if (cellType == EModelGridCellType::ParametricCornerCut)
        shape = ModelGridParametricShape::MakeCornerCut(size, GetCutA(cellData), GetCutB(cellData), GetCutC(cellData));
    else if (cellType == EModelGridCellType::ParametricEdgeChamfer)
        shape = ModelGridParametricShape::MakeEdgeChamfer(size, GetCutA(cellData), GetCutB(cellData));
    else
        return;

    const ResolvedMaterial material(cellMaterial);
    for (int i = 0; i < shape.NumEmitted; ++i)
    {
        const int32_t v = shape.EmitOrder[i];
        scratch.VertexIds[v] = builder.AppendVertex(transform.TransformPoint(shape.Positions[v]) + cellBox.Min);
        scratch.ColorIds[v] = material.bPerFace ? -1 : builder.AppendColor(material.VertexColor, true);
    }
    const int32_t groupId = builder.AllocateGroupID();
    for (int p = 0; p < shape.NumPolygons; ++p)
    {
        const ModelGridParametricShape::Polygon& polygon = shape.Polygons[p];
        const Vector3d corners[3] = {shape.Positions[polygon.Corners[0]], shape.Positions[polygon.Corners[1]],
                                     shape.Positions[polygon.Corners[2]]};
        const Vector3f normal = ToModelGridFloatNormal(transform.TransformNormal(ComputeModelGridFaceNormal(corners, 3)));
        int32_t vertexIds[ModelGridParametricShape::MaxCorners];
        int32_t colorIds[ModelGridParametricShape::MaxCorners];
        for (int c = 0; c < polygon.NumCorners; ++c)
        {
            vertexIds[c] = scratch.VertexIds[polygon.Corners[c]];
            colorIds[c] = scratch.ColorIds[polygon.Corners[c]];
        }
        const Vector4f color = material.bPerFace ? material.SlotColor(polygon.ColorSlot) : material.VertexColor;
        AppendPolygonFan(builder, groupId, vertexIds, colorIds, polygon.NumCorners, normal, color, material.bPerFace,
                         material.MaterialId, transform.bParity);
    }
}

} // namespace ZV
