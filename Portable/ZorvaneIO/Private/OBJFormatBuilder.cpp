/*
 * Converts a polygon mesh into the flat lists of an OBJ document: positions, per-vertex colours,
 * normals, UVs, and face records that point into triangle, quad and polygon lists. Vertex data is
 * copied first, then the faces are ordered by group and written one by one, each shape record
 * before the face record that holds its index. Attributes come from channel 0 alone, and a face
 * entry counts from that channel's first element. Colours belong to face corners in the mesh, so
 * they are averaged down to one per vertex.
 */
#include "ZorvaneIO/OBJWriter.h"

#include <algorithm>
#include <vector>

namespace ZV
{
namespace
{
// The channel count is tested first because `ElementCount[0]` is read only when a channel 0
// exists. UsableElementCount and ColorAverager rely on this check having passed.
template <typename ElementT>
bool IsAvailable(const PolyMesh::Channels<ElementT>& channels)
{
    return channels.ChannelCount >= 1 && channels.ElementCount[0] >= 1;
}

// The elements of channel 0 that lie inside the element array.
template <typename ElementT>
std::int64_t UsableElementCount(const PolyMesh::Channels<ElementT>& channels)
{
    const std::int64_t first = channels.FirstElement[0];
    const std::int64_t count = channels.ElementCount[0];
    const std::int64_t size = static_cast<std::int64_t>(channels.Elements.size());
    // A start outside the array would make `size - first` meaningless, so such a channel counts as
    // empty.
    if (first < 0 || first >= size)
        return 0;
    // With first 10, count 8 and 15 elements in the array, only 5 are usable.
    return std::min(count, size - first);
}

// Channel-0 element indices of face record `index`, or all -1 when the record has no entry.
template <typename IndexT, typename ElementT>
IndexT ChannelZeroEntry(const PolyMesh::Channels<ElementT>& channels, const unsafe_vector<IndexT>& entries,
                        std::size_t index)
{
    // Entries of one record lie side by side, one per channel, so with 2 channels record 3 has its
    // channel 0 entry at position 6.
    const std::size_t position = index * channels.ChannelCount;
    return position < entries.size() ? entries[position] : IndexT::Invalid();
}

// Turns corner colours into vertex colours: AddFaces sums them per vertex, then AppendAverages
// divides by the corner count. It keeps a reference to the mesh, which must outlive it.
class ColorAverager
{
public:
    explicit ColorAverager(const PolyMesh& mesh)
        : m_mesh(mesh), m_usable(UsableElementCount(mesh.Colors)), m_sums(mesh.Vertices.size()),
          m_counts(mesh.Vertices.size(), 0)
    {
    }

    void AddCorner(std::int32_t vertex, std::int32_t element)
    {
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= m_sums.size())
            return;
        // An index of -1, as a missing entry gives, fails this test along with those past the
        // usable range.
        if (element >= 0 && element < m_usable)
        {
            const Vector4f& color = m_mesh.Colors.Elements[static_cast<std::size_t>(m_mesh.Colors.FirstElement[0] + element)];
            m_sums[static_cast<std::size_t>(vertex)] += Vector3f(color.x, color.y, color.z);
        }
        // Counted even when the corner had no usable colour: two coloured corners and one without
        // give a sum divided by 3.
        ++m_counts[static_cast<std::size_t>(vertex)];
    }

    void AddFaces()
    {
        const PolyMesh::Channels<Vector4f>& colors = m_mesh.Colors;
        for (const PolyMesh::FaceID& face : m_mesh.Faces)
        {
            const std::size_t index = face.Index;
            if (face.Kind == PolyMesh::TriangleKind && index < m_mesh.Triangles.size())
            {
                const Index3i elements = ChannelZeroEntry(colors, colors.TriangleEntries, index);
                for (int k = 0; k < 3; ++k)
                    AddCorner(m_mesh.Triangles[index][k], elements[k]);
            }
            else if (face.Kind == PolyMesh::QuadKind && index < m_mesh.Quads.size())
            {
                const Index4i elements = ChannelZeroEntry(colors, colors.QuadEntries, index);
                for (int k = 0; k < 4; ++k)
                    AddCorner(m_mesh.Quads[index][k], elements[k]);
            }
            else if (face.Kind == PolyMesh::PolygonKind && index < m_mesh.Polygons.size())
            {
                // Polygons carry their own colour list instead of using the shared entry arrays;
                // corners past its end pass -1.
                const PolyMesh::Polygon& polygon = m_mesh.Polygons[index];
                for (std::size_t j = 0; j < polygon.Vertices.size(); ++j)
                    AddCorner(polygon.Vertices[j], j < polygon.Colors.size() ? polygon.Colors[j] : -1);
            }
        }
    }

    void AppendAverages(unsafe_vector<Vector3f>& out) const
    {
        out.reserve_additional(m_sums.size());
        // Each vertex gets an entry, even one no face touches, so colours stay parallel to the
        // positions. The zero test avoids a division by zero.
        for (std::size_t v = 0; v < m_sums.size(); ++v)
            out.push_back(m_counts[v] == 0 ? Vector3f() : m_sums[v] * (1.0f / static_cast<float>(m_counts[v])));
    }

private:
    const PolyMesh& m_mesh;
    std::int64_t m_usable;
    std::vector<Vector3f> m_sums;
    std::vector<std::int32_t> m_counts;
};

void AppendPolygonRecord(const PolyMesh::Polygon& polygon, bool normals, bool uvs, OBJFormatData& data)
{
    const std::size_t index = data.Polygons.append_n(1);
    OBJPolygon& record = data.Polygons[index];
    const std::size_t corners = polygon.Vertices.size();
    record.PositionIndices.assign(polygon.Vertices.begin(), polygon.Vertices.end());
    // A slot from append_n may still hold the lists of an earlier use. They must be emptied here,
    // since the resize below fills only new places with -1.
    record.NormalIndices.clear();
    record.UVIndices.clear();
    // Channel 0's corner j sits at position j; a polygon without elements of a kind has none.
    auto channelZero = [corners](const unsafe_vector<std::int32_t>& list, std::vector<std::int32_t>& out) {
        // Five corners with a list of three entries a, b, c give a, b, c, -1, -1.
        out.resize(corners, -1);
        for (std::size_t j = 0; j < corners && j < list.size(); ++j)
            out[j] = list[j];
    };
    if (normals)
        channelZero(polygon.Normals, record.NormalIndices);
    if (uvs)
        channelZero(polygon.UVs, record.UVIndices);
}

void AppendFaceRecord(OBJFaceType type, std::size_t index, std::int32_t group, OBJFormatData& data)
{
    OBJFace face;
    face.Type = type;
    face.Index = static_cast<std::uint32_t>(index);
    face.GroupID = group;
    // Negative means no material, the same value the line parser starts from.
    face.MaterialID = -1;
    data.Faces.push_back(face);
}
} // namespace

// Appends to `data` without clearing it. Corner indices are copied from the mesh without an
// offset, so they match the appended positions only if the lists were empty on entry.
void BuildOBJFormatData(const PolyMesh& mesh, OBJFormatData& data)
{
    const bool hasNormals = IsAvailable(mesh.Normals);
    const bool hasUVs = IsAvailable(mesh.UVs);
    const bool hasColors = IsAvailable(mesh.Colors);

    data.Positions.reserve_additional(mesh.Vertices.size());
    for (const Vector3d& position : mesh.Vertices)
        data.Positions.push_back(position);

    if (hasColors)
    {
        ColorAverager averager(mesh);
        averager.AddFaces();
        averager.AppendAverages(data.Colors);
    }
    if (hasNormals)
    {
        const std::int64_t count = UsableElementCount(mesh.Normals);
        data.Normals.reserve_additional(static_cast<std::size_t>(count));
        // Copying starts at the channel's first element, so element 2 of a channel starting at 10
        // is read from 12 and lands at 2, where the face entries expect it.
        for (std::int64_t i = 0; i < count; ++i)
            data.Normals.push_back(Vector3d(mesh.Normals.Elements[static_cast<std::size_t>(mesh.Normals.FirstElement[0] + i)]));
    }
    if (hasUVs)
    {
        const std::int64_t count = UsableElementCount(mesh.UVs);
        data.UVs.reserve_additional(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i)
            data.UVs.push_back(mesh.UVs.Elements[static_cast<std::size_t>(mesh.UVs.FirstElement[0] + i)]);
    }

    // Faces go out grouped: a stable sort by group keeps the face-list order within a group.
    struct FaceGroup
    {
        std::size_t face;
        std::int32_t group;
    };
    std::vector<FaceGroup> order(mesh.Faces.size());
    const bool hasGroups = mesh.FaceOption >= 1;
    for (std::size_t f = 0; f < order.size(); ++f)
    {
        // The first of a face's `FaceOption` values is its group: with 2 values per face, face 3
        // reads entry 6. A missing entry gives group 0.
        const std::size_t groupEntry = f * static_cast<std::size_t>(hasGroups ? mesh.FaceOption : 0);
        order[f] = {f, hasGroups && groupEntry < mesh.FaceGroups.size() ? mesh.FaceGroups[groupEntry] : 0};
    }
    // Groups 2, 1, 2, 1 put the faces in the order 1, 3, 0, 2.
    std::stable_sort(order.begin(), order.end(), [](const FaceGroup& a, const FaceGroup& b) { return a.group < b.group; });

    data.Triangles.reserve_additional(mesh.Triangles.size());
    data.Quads.reserve_additional(mesh.Quads.size());
    data.Polygons.reserve_additional(mesh.Polygons.size());
    data.Faces.reserve_additional(mesh.Faces.size());
    for (const FaceGroup& entry : order)
    {
        const PolyMesh::FaceID face = mesh.Faces[entry.face];
        const std::size_t index = face.Index;
        // A face whose index lies outside the list of its kind is dropped.
        if (face.Kind == PolyMesh::TriangleKind && index < mesh.Triangles.size())
        {
            OBJTriangle triangle;
            triangle.PositionIndices = mesh.Triangles[index];
            triangle.NormalIndices = hasNormals ? ChannelZeroEntry(mesh.Normals, mesh.Normals.TriangleEntries, index) : Index3i::Invalid();
            triangle.UVIndices = hasUVs ? ChannelZeroEntry(mesh.UVs, mesh.UVs.TriangleEntries, index) : Index3i::Invalid();
            // push_back returns the new record's place, which follows the sorted order and so can
            // differ from the mesh's own triangle index.
            AppendFaceRecord(OBJFaceType::Triangle, data.Triangles.push_back(triangle), entry.group, data);
        }
        else if (face.Kind == PolyMesh::QuadKind && index < mesh.Quads.size())
        {
            OBJQuad quad;
            quad.PositionIndices = mesh.Quads[index];
            quad.NormalIndices = hasNormals ? ChannelZeroEntry(mesh.Normals, mesh.Normals.QuadEntries, index) : Index4i::Invalid();
            quad.UVIndices = hasUVs ? ChannelZeroEntry(mesh.UVs, mesh.UVs.QuadEntries, index) : Index4i::Invalid();
            AppendFaceRecord(OBJFaceType::Quad, data.Quads.push_back(quad), entry.group, data);
        }
        else if (face.Kind == PolyMesh::PolygonKind && index < mesh.Polygons.size())
        {
            AppendPolygonRecord(mesh.Polygons[index], hasNormals, hasUVs, data);
            // The polygon just appended is the last one, so this call must directly follow
            // AppendPolygonRecord.
            AppendFaceRecord(OBJFaceType::Polygon, data.Polygons.size() - 1, entry.group, data);
        }
    }
}

} // namespace ZV
