#include "OBJChunkJoiner.h"

#include "LargeBlockAdvice.h"

#include <cstring>
#include <type_traits>

namespace ZV
{
namespace
{
// One slot more than needed, as an append into the last free slot would grow the list.
template <typename Record>
void Reserve(unsafe_vector<Record>& list, std::uint64_t additional)
{
    const std::size_t size = list.size();
    list.reserve_additional(static_cast<std::size_t>(additional) + 1);
    AdviseLargeBlock(list.data() + size, (list.capacity() - size) * sizeof(Record));
}

template <typename Record>
void AppendAll(unsafe_vector<Record>& to, const unsafe_vector<Record>& from, std::size_t count)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    if (count == 0)
        return;
    const std::size_t first = to.append_n(count);
    std::memcpy(static_cast<void*>(to.data() + first), from.data(), count * sizeof(Record));
}

std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Records of a kind beyond the last index a face can name are dropped, with their faces.
std::size_t RecordsToKeep(std::size_t alreadyKept, std::size_t offered)
{
    const std::size_t room = alreadyKept > OBJFace::MaxIndex ? 0 : OBJFace::MaxIndex + 1 - alreadyKept;
    return offered < room ? offered : room;
}
} // namespace

OBJChunkJoiner::OBJChunkJoiner(OBJFormatData& data, const OBJLineCounts& counts)
    : m_data(data), m_counts(counts)
{
    // Each vertex, normal and texture-coordinate line adds exactly one entry; face lines may make
    // records of any kind, so those lists are sized when a kind first appears.
    Reserve(m_data.Positions, counts.vertices);
    Reserve(m_data.Normals, counts.normals);
    Reserve(m_data.UVs, counts.uvs);
    Reserve(m_data.Faces, counts.FaceRecordBound());
}

template <typename Record>
void OBJChunkJoiner::ReserveOnFirstUse(unsafe_vector<Record>& list, bool& reserved)
{
    if (reserved)
        return;
    Reserve(list, m_counts.FaceRecordBound());
    reserved = true;
}

void OBJChunkJoiner::Append(OBJChunk& chunk)
{
    OBJFormatData& from = chunk.data;
    AppendHeader(chunk);
    MapMaterials(chunk);
    AppendAll(m_data.Positions, from.Positions, from.Positions.size());
    if (!from.Colors.empty() && !m_colorsReserved)
    {
        Reserve(m_data.Colors, m_counts.vertices);
        m_colorsReserved = true;
    }
    AppendAll(m_data.Colors, from.Colors, from.Colors.size());
    AppendAll(m_data.Normals, from.Normals, from.Normals.size());
    AppendAll(m_data.UVs, from.UVs, from.UVs.size());
    AppendFaces(chunk);
    for (std::string& library : from.MaterialLibraries)
        m_data.MaterialLibraries.push_back(std::move(library));

    m_group = chunk.endsTagged ? chunk.endGroup : WrappingAdd(m_group, chunk.endGroup);
    if (chunk.endMaterial >= 0)
        m_material = m_chunkMaterials[static_cast<std::size_t>(chunk.endMaterial)];
}

void OBJChunkJoiner::AppendHeader(OBJChunk& chunk)
{
    if (!m_sawStatement)
    {
        for (std::string& comment : chunk.data.HeaderComments)
            m_data.HeaderComments.push_back(std::move(comment));
    }
    m_sawStatement = m_sawStatement || chunk.sawStatement;
}

// Container material indices follow the order in which names first appear in the file.
void OBJChunkJoiner::MapMaterials(const OBJChunk& chunk)
{
    m_chunkMaterials.clear();
    for (const std::string& name : chunk.data.MaterialNames)
    {
        const auto [it, inserted] = m_materialIndices.try_emplace(name, static_cast<std::int32_t>(m_data.MaterialNames.size()));
        if (inserted)
            m_data.MaterialNames.push_back(name);
        m_chunkMaterials.push_back(it->second);
    }
}

void OBJChunkJoiner::AppendFaces(OBJChunk& chunk)
{
    OBJFormatData& from = chunk.data;
    if (!from.Triangles.empty())
        ReserveOnFirstUse(m_data.Triangles, m_trianglesReserved);
    if (!from.Quads.empty())
        ReserveOnFirstUse(m_data.Quads, m_quadsReserved);

    const std::size_t triangleBase = m_data.Triangles.size();
    const std::size_t quadBase = m_data.Quads.size();
    const std::size_t polygonBase = m_data.Polygons.size();
    const std::size_t keptTriangles = RecordsToKeep(triangleBase, from.Triangles.size());
    const std::size_t keptQuads = RecordsToKeep(quadBase, from.Quads.size());
    const std::size_t keptPolygons = RecordsToKeep(polygonBase, from.Polygons.size());
    AppendAll(m_data.Triangles, from.Triangles, keptTriangles);
    AppendAll(m_data.Quads, from.Quads, keptQuads);
    for (std::size_t i = 0; i < keptPolygons; ++i)
    {
        const std::size_t index = m_data.Polygons.append_n(1);
        m_data.Polygons[index] = std::move(from.Polygons[i]);
    }

    const std::size_t faceCount = from.Faces.size();
    for (std::size_t i = 0; i < faceCount; ++i)
    {
        OBJFace face = from.Faces[i];
        std::size_t base = 0;
        std::size_t kept = 0;
        switch (face.Type)
        {
        case OBJFaceType::Triangle: base = triangleBase; kept = keptTriangles; break;
        case OBJFaceType::Quad: base = quadBase; kept = keptQuads; break;
        default: base = polygonBase; kept = keptPolygons; break;
        }
        if (face.Index >= kept)
            continue;
        face.Index = static_cast<std::uint32_t>(base + face.Index);
        if (i < chunk.firstTaggedFace)
            face.GroupID = WrappingAdd(m_group, face.GroupID);
        face.MaterialID = i < chunk.firstSelectedFace ? m_material
                                                      : m_chunkMaterials[static_cast<std::size_t>(face.MaterialID)];
        m_data.Faces.push_back(face);
    }
}

} // namespace ZV
