/*
 * Turns cached cell meshes into flat per-corner arrays and stamps them, cell by cell, into
 * chunk-mesh arrays. Prepare reads a mesh once and drops the faces it cannot use.
 * AppendModelGridPreparedShape then counts the selected faces, grows the output arrays to match,
 * and writes vertices, colours and one triangle fan per face. An untransformed shape of eight
 * vertices and six quads takes an unrolled path with the same element layout. Corner-cut and
 * edge-chamfer cells get their geometry computed per cell and go through the builder interface
 * instead. A shape must be prepared before it is appended; appending only reads it.
 */
#include "ModelGridPreparedShape.h"

#include "ModelGridChunkMeshBatchWriter.h"
#include "ModelGridCountBits.h"

#include "ZorvaneCore/SRGBColor.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"
#include "ZorvaneGrid/ModelGridFaceNormal.h"
#include "ZorvaneGrid/ModelGridParametricShape.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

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
    // Not owned: the colours handed in through the material must stay alive while SlotColor is in
    // use. Null unless bPerFace is set.
    const ModelGridColor* FaceColors = nullptr;

    // Takes a colour that is already linear. bPerFace stays false, so SlotColor must not be called
    // on the result.
    ResolvedMaterial(const Vector4f& linearColor, int32_t materialId) : VertexColor(linearColor), MaterialId(materialId) {}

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
            // The fourth byte of the word is the material index here, so alpha is fixed at 255. A
            // word with A = 7 gives material 7 and an opaque colour, not a nearly transparent one.
            VertexColor = SRGBToLinear(color.R, color.G, color.B, 255);
            MaterialId = color.A;
            break;
        default:
            // The other types use the whole word as RGBA and keep material id 0.
            VertexColor = SRGBToLinear(color.R, color.G, color.B, color.A);
            break;
        }
    }

    Vector4f SlotColor(int32_t slot) const
    {
        // A face group can lie outside the colour table, so such slots read entry 0 instead of
        // running past the end.
        const ModelGridColor& color = FaceColors[(slot >= 0 && slot < ModelGridNumFaceColors) ? slot : 0];
        return SRGBToLinear(color.R, color.G, color.B, color.A);
    }
};

template <typename ElementT, typename ResultT>
ResultT ReadElement(const PolyMesh::Channels<ElementT>& channels, int32_t local, const ResultT& fallback)
{
    // The channel test comes first because the later ones look at channel 0. A local index of -1,
    // which ReadFaceCorners gives for a missing element, ends in the fallback too.
    if (channels.ChannelCount == 0 || local < 0 || local >= channels.ElementCount[0])
        return fallback;
    return ResultT(channels.Elements[std::size_t(channels.ElementIndex(0, local))]);
}

// The corners of face `face` with their channel-0 normal and UV elements; false for an unknown kind.
bool ReadFaceCorners(const PolyMesh& mesh, int32_t face, int32_t* vertices, int32_t* normals, int32_t* uvs, int& outCount)
{
    const PolyMesh::FaceID id = mesh.Faces[face];
    const uint32_t index = id.Index;
    // Generic so that triangles and quads share it. A null entry pointer marks a channel that does
    // not exist, and its corners get -1.
    const auto copy = [&](const auto& corners, const auto* normalEntry, const auto* uvEntry, int count) {
        outCount = count;
        for (int c = 0; c < count; ++c)
        {
            vertices[c] = corners[c];
            normals[c] = normalEntry ? (*normalEntry)[c] : -1;
            uvs[c] = uvEntry ? (*uvEntry)[c] : -1;
        }
    };
    // Entries of several channels lie side by side per face, so index times stride is the entry of
    // channel 0. With two UV channels, triangle 5 reads entry 10. A stride of 0 must not be used
    // for indexing, hence the null pointers below.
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
        // The caller's corner arrays hold MaxFaceCorners entries, so a larger polygon is refused
        // before anything is written to them.
        if (polygon.NumCorners > ModelGridPreparedShape::MaxFaceCorners)
            return false;
        outCount = polygon.NumCorners;
        for (int c = 0; c < outCount; ++c)
        {
            vertices[c] = polygon.Vertices[c];
            // The list is used only when it covers each corner; its first outCount entries are
            // taken. A shorter or empty list gives -1 for the whole face.
            normals[c] = polygon.Normals.size() >= std::size_t(outCount) ? polygon.Normals[c] : -1;
            uvs[c] = polygon.UVs.size() >= std::size_t(outCount) ? polygon.UVs[c] : -1;
        }
    }
    else
        return false;
    return true;
}

// Without a transform the stored float normal goes out unchanged; otherwise it is widened to
// double, transformed and narrowed again.
Vector3f PlaceNormal(const Vector3f& normal, const ModelGridCellTransform* transform)
{
    if (transform == nullptr)
        return normal;
    return ToModelGridFloatNormal(transform->TransformNormal(Vector3d(normal)));
}


constexpr int TriangleLanes = ModelGridPreparedShape::BoxFace::LanesPerTriangle;

// Fills the lanes of one relative triangle (corners a, b, c of the face) of a box face.
void SetRelativeTriangle(int32_t* lanes, const int32_t* corners, int a, int b, int c, int32_t groupOrdinal)
{
    // The order is that of the fields of ModelGridChunkTriangle. Vertex and colour lanes both take
    // the corner's vertex, since there is one colour per vertex, while normal and UV lanes take
    // the corner's place in the face. For corners {4, 5, 6, 7} and the fan 0, 2, 3 that is 4, 6, 7
    // against 0, 2, 3. Material id and UV flag stay 0.
    const int32_t values[TriangleLanes] = {corners[a], corners[b], corners[c], groupOrdinal, 0, a, b, c,
                                           corners[a], corners[b], corners[c], a, b, c, 0};
    std::copy(values, values + TriangleLanes, lanes);
}

// Where the current face's elements go in the batch; each array was grown once for the cell.
struct CellOutput
{
    int32_t FirstVertex = 0;
    int32_t FirstVertexColor = -1;  // -1 with per-face colours
    int32_t FirstGroup = 0;
    int32_t NextCorner = 0;         // batch index of the face's first normal
    int32_t FirstFaceColor = 0;     // with per-face colours: batch index of the face's first colour
    int32_t FirstUV = 0;            // with UVs: batch index of the face's first UV
    // Points into the batch's triangle array, so that array must not grow while faces are being
    // written.
    ModelGridChunkTriangle* NextTriangle = nullptr;
};

// The face's corner normals, colours and UVs, then its fan triangles (0, i, i + 1), or
// (0, i + 1, i) when mirrored, each with its per-corner elements. `FixedCorners` above 0 is the
// face's known corner count, so that quad faces compile to straight-line code.
template <int FixedCorners>
void AppendFace(const ModelGridPreparedShape& shape, const ModelGridPreparedShape::Face& face, const ResolvedMaterial& material,
                ModelGridChunkMeshArrays& out, const ModelGridCellTransform* transform, bool bUVs, CellOutput& at)
{
    // The same offset serves CornerVertices, CornerNormals and CornerUVs, which Prepare fills in
    // step.
    const std::size_t first = std::size_t(face.FirstCorner);
    const int32_t* corners = &shape.CornerVertices[first];
    const int n = FixedCorners > 0 ? FixedCorners : face.NumCorners;
    const int32_t normal0 = at.NextCorner;

    Vector3f* normals = out.Normals.data() + normal0;
    if (transform == nullptr)
        for (int c = 0; c < n; ++c)
            normals[c] = shape.CornerNormals[first + std::size_t(c)];
    else
        for (int c = 0; c < n; ++c)
            normals[c] = PlaceNormal(shape.CornerNormals[first + std::size_t(c)], transform);

    // Large enough for any prepared face, because ReadFaceCorners refuses polygons with more
    // corners.
    int32_t colorIds[ModelGridPreparedShape::MaxFaceCorners];
    if (material.bPerFace)
    {
        const int32_t color0 = at.FirstFaceColor;
        const Vector4f color = material.SlotColor(face.Group);
        Vector4f* colors = out.Colors.data() + color0;
        for (int c = 0; c < n; ++c)
        {
            // Each corner gets its own copy of the face colour, so colours run parallel to normals
            // in this mode and neighbouring faces share none.
            colors[c] = color;
            colorIds[c] = color0 + c;
        }
    }
    else
        for (int c = 0; c < n; ++c)
            colorIds[c] = at.FirstVertexColor + corners[c];
    if (bUVs)
    {
        Vector2f* uvs = out.UVs.data() + at.FirstUV;
        for (int c = 0; c < n; ++c)
            uvs[c] = shape.CornerUVs[first + std::size_t(c)];
    }

    // A mirroring transform turns the winding round, so the last two corners of each triangle are
    // swapped to keep it facing outward.
    const bool bMirrored = transform != nullptr && transform->bParity;
    const int32_t groupId = at.FirstGroup + face.GroupOrdinal;
    // A face of n corners gives n - 2 triangles, the number the caller made room for. A quad gives
    // (0, 1, 2) and (0, 2, 3), or mirrored (0, 2, 1) and (0, 3, 2). Fewer than three corners give
    // none.
    for (int i = 1; i + 1 < n; ++i)
    {
        const int b = bMirrored ? i + 1 : i;
        const int c = bMirrored ? i : i + 1;
        ModelGridChunkTriangle& t = *at.NextTriangle++;
        t.Vertices = Index3i(at.FirstVertex + corners[0], at.FirstVertex + corners[b], at.FirstVertex + corners[c]);
        t.Group = groupId;
        t.MaterialId = material.MaterialId;
        // Normals, colours and UVs use the same b and c as the vertices, so a swapped corner keeps
        // its own elements.
        t.Normals = Index3i(normal0, normal0 + b, normal0 + c);
        t.Colors = Index3i(colorIds[0], colorIds[b], colorIds[c]);
        t.UVs = Index3i(at.FirstUV, at.FirstUV + b, at.FirstUV + c);
        // Without UVs the indices above count from 0 and refer to nothing written here; this flag
        // is what tells a reader so.
        t.bHasUVs = bUVs;
    }
    // Only the arrays that were written move on, which leaves each index at the next face's first
    // element.
    at.NextCorner += n;
    if (material.bPerFace)
        at.FirstFaceColor += n;
    if (bUVs)
        at.FirstUV += n;
}

// The box of a Filled cell (eight vertices, six quads, no transform): what the general path
// below gives, in straight-line code (the loops are unrolled), since most of a grid's surface is
// boxes.
void AppendPlainBox(const ModelGridPreparedShape& box, const Vector3d& low, const ResolvedMaterial& material,
                    ModelGridChunkMeshArrays& out, uint32_t faceMask, bool bUVs)
{
    // Bits above the six faces are cleared because each set bit later indexes Faces. The all-faces
    // mask becomes 0x3F, that is 24 corners and 12 triangles.
    const uint32_t faces = faceMask & 0x3Fu;
    const std::size_t numCorners = 4 * CountModelGridBits(faces);
    // All eight vertices are added whatever the mask, even for an empty one, so the stored corner
    // indices need no remapping. The data pointer is fetched after growing, since growth can move
    // the block.
    const int32_t v0 = int32_t(out.Positions.append_n(8));
    Vector3d* positions = out.Positions.data() + v0;
    #pragma GCC unroll 8
    for (int v = 0; v < 8; ++v)
        positions[v] = box.Positions[std::size_t(v)] + low;
    // Stays -1 with per-face colours, where the colour ids come from faceColor instead.
    int32_t vertexColor0 = -1;
    if (!material.bPerFace)
    {
        vertexColor0 = int32_t(out.Colors.append_n(8));
        Vector4f* colors = out.Colors.data() + vertexColor0;
        #pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
            colors[v] = material.VertexColor;
    }
    const int32_t group0 = out.NumGroups;
    // Ids are reserved for each group of the shape, including groups whose faces are masked out,
    // so that group0 plus the ordinal holds for any mask.
    out.NumGroups += int32_t(box.Groups.size());

    int32_t normal = int32_t(out.Normals.append_n(numCorners));
    int32_t faceColor = material.bPerFace ? int32_t(out.Colors.append_n(numCorners)) : 0;
    int32_t uv = bUVs ? int32_t(out.UVs.append_n(numCorners)) : 0;
    // Two triangles per four corners, hence half the corner count: two selected faces give 8
    // corners and 4 triangles.
    const std::size_t triangle0 = out.Triangles.append_n(numCorners / 2);
    ModelGridChunkTriangle* triangle = out.Triangles.data() + triangle0;
    // Clearing the lowest set bit each round visits the faces in rising order; 0b101000 gives face
    // 3, then face 5.
    for (uint32_t remaining = faces; remaining != 0; remaining &= remaining - 1)
    {
        const ModelGridPreparedShape::Face& face = box.Faces[std::size_t(std::countr_zero(remaining))];
        const std::size_t first = std::size_t(face.FirstCorner);
        const int32_t* k = &box.CornerVertices[first];
        Vector3f* normals = out.Normals.data() + normal;
        #pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
            normals[c] = box.CornerNormals[first + std::size_t(c)];
        int32_t colorIds[4];
        if (material.bPerFace)
        {
            const Vector4f color = material.SlotColor(face.Group);
            Vector4f* colors = out.Colors.data() + faceColor;
            #pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
            {
                colors[c] = color;
                colorIds[c] = faceColor + c;
            }
            faceColor += 4;
        }
        else
            #pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                colorIds[c] = vertexColor0 + k[c];
        if (bUVs)
        {
            Vector2f* uvs = out.UVs.data() + uv;
            #pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                uvs[c] = box.CornerUVs[first + std::size_t(c)];
        }
        const int32_t group = group0 + face.GroupOrdinal;
        // The braces fill the fields in declaration order, so reordering ModelGridChunkTriangle
        // would break both initialisers.
        triangle[0] = {Index3i(v0 + k[0], v0 + k[1], v0 + k[2]), group, material.MaterialId, Index3i(normal, normal + 1, normal + 2),
                       Index3i(colorIds[0], colorIds[1], colorIds[2]), Index3i(uv, uv + 1, uv + 2), bUVs};
        triangle[1] = {Index3i(v0 + k[0], v0 + k[2], v0 + k[3]), group, material.MaterialId, Index3i(normal, normal + 2, normal + 3),
                       Index3i(colorIds[0], colorIds[2], colorIds[3]), Index3i(uv, uv + 2, uv + 3), bUVs};
        triangle += 2;
        // Normals advance for each face, but uv stays 0 when no UVs were reserved.
        normal += 4;
        if (bUVs)
            uv += 4;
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
    // Builder ids are compared, not positions, and only with the last one kept: 5, 5, 8, 9 becomes
    // 5, 8, 9.
    for (int c = 0; c < numCorners; ++c)
        if (count == 0 || ids[count - 1] != vertexIds[c])
        {
            ids[count] = vertexIds[c];
            colors[count++] = colorIds[c];
        }
    // The outline is closed, so a last corner equal to the first is a repeat as well: 5, 8, 9, 5
    // becomes 5, 8, 9.
    if (count > 1 && ids[count - 1] == ids[0])
        --count;
    // What is left is an edge or a point and has no area.
    if (count < 3)
        return 0;
    int added = 0;
    for (int i = 1; i + 1 < count; ++i)
    {
        const int b = bMirrored ? i + 1 : i;
        const int c = bMirrored ? i : i + 1;
        const int32_t triangle = builder.AppendTriangle(Index3i(ids[0], ids[b], ids[c]), groupId);
        // A negative id means there is no triangle to attach elements to; the rest of the fan
        // still goes on.
        if (triangle < 0)
            continue;
        ++added;
        const int32_t normalId = builder.AppendNormal(normal);
        builder.SetTriangleNormals(triangle, Index3i(normalId, normalId, normalId));
        builder.SetTriangleMaterialID(triangle, materialId);
        if (bPerFace)
        {
            // The ids in colorIds are placeholders in this mode, so the triangle gets a colour of
            // its own, shared by its three corners.
            const int32_t colorId = builder.AppendColor(color, true);
            builder.SetTriangleColors(triangle, Index3i(colorId, colorId, colorId));
        }
        else
            builder.SetTriangleColors(triangle, Index3i(colors[0], colors[b], colors[c]));
    }
    return added;
}

} // namespace

// Looks at counts only, not coordinates. The face count matters on its own, because bAllQuads is
// also true for a shape without faces.
bool ModelGridPreparedShape::IsPlainBox() const
{
    return Positions.size() == 8 && Faces.size() == 6 && bAllQuads;
}

// Requires IsPlainBox: it reads six faces of four corners each without checking.
void ModelGridPreparedShape::PrepareBoxFaces()
{
    for (std::size_t f = 0; f < 6; ++f)
    {
        const Face& face = Faces[f];
        const std::size_t first = std::size_t(face.FirstCorner);
        BoxFace& out = BoxFaces[f];
        // The fan (0, 1, 2), (0, 2, 3) that AppendFace gives an unmirrored quad.
        SetRelativeTriangle(out.TriangleLanes, &CornerVertices[first], 0, 1, 2, face.GroupOrdinal);
        // The unqualified TriangleLanes is the constant 15 of this source, not the array of that
        // name in BoxFace. The second triangle thus fills lanes 15 to 29, and lanes 30 and 31 stay
        // zero.
        SetRelativeTriangle(out.TriangleLanes + TriangleLanes, &CornerVertices[first], 0, 2, 3, face.GroupOrdinal);
        for (std::size_t c = 0; c < 4; ++c)
        {
            out.Normals[c] = CornerNormals[first + c];
            out.UVs[c] = CornerUVs[first + c];
        }
    }
}

// Starts from an empty shape, so it can be called again. A dropped face moves the later ones down
// by one, and face masks count the faces that were kept.
void ModelGridPreparedShape::Prepare(const PolyMesh& mesh)
{
    *this = ModelGridPreparedShape();
    // Vertices beyond the scratch tables are cut off here; faces that name them fail the check
    // below.
    const std::size_t numVertices = std::min<std::size_t>(mesh.Vertices.size(), ModelGridCellMeshScratch::TableSize);
    Positions.assign(mesh.Vertices.begin(), mesh.Vertices.begin() + std::ptrdiff_t(numVertices));
    bHasUVs = mesh.UVs.ChannelCount == 1;
    int32_t vertices[MaxFaceCorners], normals[MaxFaceCorners], uvs[MaxFaceCorners];
    for (int32_t f = 0; f < mesh.NumFaces(); ++f)
    {
        int count = 0;
        if (!ReadFaceCorners(mesh, f, vertices, normals, uvs, count))
            continue;
        // FaceOption is the number of group entries per face, and the first is used: with 2 per
        // face, face 3 reads entry 6. Without groups each face belongs to group 0.
        const int32_t group = mesh.FaceOption > 0 ? mesh.FaceGroups[std::size_t(f) * std::size_t(mesh.FaceOption)] : 0;
        // Checked before anything is stored, so a rejected face leaves no group and no corners
        // behind.
        const bool bValid = group >= 0 && group < ModelGridCellMeshScratch::TableSize &&
                            std::all_of(vertices, vertices + count, [&](int32_t v) { return v >= 0 && std::size_t(v) < numVertices; });
        if (!bValid)
            continue;
        // The position in Groups becomes the ordinal: face groups 4, 4, 9, 4 give Groups {4, 9}
        // and ordinals 0, 0, 1, 0. The iterator is taken anew from insert, since growing the
        // vector invalidates the old one.
        auto known = std::find(Groups.begin(), Groups.end(), group);
        if (known == Groups.end())
            known = Groups.insert(Groups.end(), group);
        // Must come before the corners are pushed, because the present size of CornerVertices is
        // this face's first corner.
        Faces.push_back({group, int32_t(known - Groups.begin()), int32_t(CornerVertices.size()), count});
        bAllQuads = bAllQuads && count == 4;
        for (int c = 0; c < count; ++c)
        {
            CornerVertices.push_back(vertices[c]);
            // Missing elements are stored as defaults, not skipped, which keeps the three corner
            // arrays equally long.
            CornerNormals.push_back(ReadElement(mesh.Normals, normals[c], Vector3f()));
            CornerUVs.push_back(ReadElement(mesh.UVs, uvs[c], Vector2f()));
        }
    }
    if (IsPlainBox())
        PrepareBoxFaces();
}

// The shapes hold their own copies of the mesh data, so a changed cache shows only after another
// call.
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

// The pointer leads into this set and is valid as long as the set is. Callers must handle null.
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
                                  const ModelGridCellMeshMaterial& cellMaterial, ModelGridChunkMeshArrays& out,
                                  const ModelGridCellTransform* transform, uint32_t faceMask, bool bEmitUVs)
{
    const ResolvedMaterial material(cellMaterial);
    if (transform == nullptr && shape.IsPlainBox())
    {
        AppendPlainBox(shape, cellBox.Min, material, out, faceMask, bEmitUVs && shape.bHasUVs);
        return;
    }
    // Shifting a 32-bit value by 32 or more is undefined, so the index is tested first; faces from
    // 32 on count as selected.
    const auto isSelected = [faceMask](std::size_t f) { return f >= 32 || (faceMask & (1u << f)) != 0; };
    // Shapes of at most 32 quads (the box of every Filled cell) go by the set bits of the mask.
    const bool bQuads = shape.bAllQuads && shape.Faces.size() <= 32;
    // Bits without a face are removed, as each set bit will index Faces: six faces keep the low
    // bits 0x3F. Exactly 32 faces use the mask as it is, because 1u << 32 is undefined.
    const uint32_t quadFaces = !bQuads ? 0u : shape.Faces.size() == 32 ? faceMask : faceMask & ((1u << shape.Faces.size()) - 1u);
    // These totals must match what AppendFace writes, since it stores through plain pointers
    // without checking for room.
    std::size_t numCorners = 0;
    std::size_t numTriangles = 0;
    if (bQuads)
    {
        const std::size_t numFaces = CountModelGridBits(quadFaces);
        numCorners = 4 * numFaces;
        numTriangles = 2 * numFaces;
    }
    else
        for (std::size_t f = 0; f < shape.Faces.size(); ++f)
            if (isSelected(f))
            {
                numCorners += std::size_t(shape.Faces[f].NumCorners);
                numTriangles += std::size_t(std::max(shape.Faces[f].NumCorners - 2, 0));
            }

    CellOutput at;
    const std::size_t numVertices = shape.Positions.size();
    at.FirstVertex = int32_t(out.Positions.append_n(numVertices));
    Vector3d* positions = out.Positions.data() + at.FirstVertex;
    // The transform works in cell-local coordinates, so the cell's low corner is added after it.
    if (transform)
        for (std::size_t v = 0; v < numVertices; ++v)
            positions[v] = transform->TransformPoint(shape.Positions[v]) + cellBox.Min;
    else if (numVertices == 8)  // the box of a Filled cell, unrolled
        for (std::size_t v = 0; v < 8; ++v)
            positions[v] = shape.Positions[v] + cellBox.Min;
    else
        for (std::size_t v = 0; v < numVertices; ++v)
            positions[v] = shape.Positions[v] + cellBox.Min;
    if (!material.bPerFace)
    {
        at.FirstVertexColor = int32_t(out.Colors.append_n(numVertices));
        Vector4f* colors = out.Colors.data() + at.FirstVertexColor;
        for (std::size_t v = 0; v < numVertices; ++v)
            colors[v] = material.VertexColor;
    }
    at.FirstGroup = out.NumGroups;
    out.NumGroups += int32_t(shape.Groups.size());

    // Element order per kind stays face by face, as appending face after face would give.
    const bool bUVs = bEmitUVs && shape.bHasUVs;
    at.NextCorner = int32_t(out.Normals.append_n(numCorners));
    if (material.bPerFace)
        at.FirstFaceColor = int32_t(out.Colors.append_n(numCorners));
    if (bUVs)
        at.FirstUV = int32_t(out.UVs.append_n(numCorners));
    const std::size_t firstTriangle = out.Triangles.append_n(numTriangles);
    // Fetched only after the triangle array has its final size for this cell.
    at.NextTriangle = out.Triangles.data() + firstTriangle;
    if (bQuads)
    {
        for (uint32_t faces = quadFaces; faces != 0; faces &= faces - 1)
            AppendFace<4>(shape, shape.Faces[std::size_t(std::countr_zero(faces))], material, out, transform, bUVs, at);
        return;
    }
    // Mixed corner counts or more than 32 faces: each face brings its own corner count.
    for (std::size_t f = 0; f < shape.Faces.size(); ++f)
        if (isSelected(f))
            AppendFace<0>(shape, shape.Faces[f], material, out, transform, bUVs, at);
}

void AppendModelGridParametricCell(EModelGridCellType cellType, uint64_t cellData, const AxisBox3d& cellBox,
                                   const ModelGridCellMeshMaterial& cellMaterial, IModelGridChunkMeshBuilder& builder,
                                   const ModelGridCellTransform& transform, ModelGridCellMeshScratch& scratch)
{
    using namespace ModelGridCellParams;
    // The shape is built in local coordinates from the cell's extent alone; its place in the grid
    // is added with each vertex.
    const Vector3d size = cellBox.Max - cellBox.Min;
    ModelGridParametricShape shape;
    if (cellType == EModelGridCellType::ParametricCornerCut)
        shape = ModelGridParametricShape::MakeCornerCut(size, GetCutA(cellData), GetCutB(cellData), GetCutC(cellData));
    else if (cellType == EModelGridCellType::ParametricEdgeChamfer)
        shape = ModelGridParametricShape::MakeEdgeChamfer(size, GetCutA(cellData), GetCutB(cellData));
    else
        return;

    const ResolvedMaterial material(cellMaterial);
    // EmitOrder sets the order of the builder's vertices, while the scratch tables are indexed by
    // shape vertex, which is how polygons name their corners. The tables are not cleared here, so
    // polygons may name only vertices that EmitOrder covers.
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
        // The normal is taken from the first three corners before placement and then transformed,
        // so the mirrored winding does not enter into it.
        const Vector3f normal = ToModelGridFloatNormal(transform.TransformNormal(ComputeModelGridFaceNormal(corners, 3)));
        int32_t vertexIds[ModelGridParametricShape::MaxCorners];
        int32_t colorIds[ModelGridParametricShape::MaxCorners];
        for (int c = 0; c < polygon.NumCorners; ++c)
        {
            // Corners that name the same shape vertex get the same builder id, which is what lets
            // AppendPolygonFan find repeats.
            vertexIds[c] = scratch.VertexIds[polygon.Corners[c]];
            colorIds[c] = scratch.ColorIds[polygon.Corners[c]];
        }
        const Vector4f color = material.bPerFace ? material.SlotColor(polygon.ColorSlot) : material.VertexColor;
        AppendPolygonFan(builder, groupId, vertexIds, colorIds, polygon.NumCorners, normal, color, material.bPerFace,
                         material.MaterialId, transform.bParity);
    }
}

} // namespace ZV
