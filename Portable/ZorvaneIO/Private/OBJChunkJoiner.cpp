#include "OBJChunkJoiner.h"

#include "LargeBlockAdvice.h"

#include "ZorvaneCore/ParallelFor.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ZV
{
namespace
{
// Room ahead is at most this many times what a list already needs, and at most this many bytes, so
// that a dense start followed by other text cannot reserve far beyond what the file holds; and a
// growth at least multiplies the room by 1.5, so that files whose density keeps rising still copy
// each list only a few times.
constexpr double kMostAheadTimesNeeded = 4.0;
constexpr double kMostAheadBytes = double(std::uint64_t(1) << 30);
constexpr double kProjectionMargin = 1.25;

template <typename Record>
void ReserveExactly(unsafe_vector<Record>& list, std::size_t capacity)
{
    const std::size_t size = list.size();
    list.reserve(capacity);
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

template <typename Record>
void CopyAt(unsafe_vector<Record>& to, std::size_t at, const unsafe_vector<Record>& from)
{
    if (!from.empty())
        std::memcpy(static_cast<void*>(to.data() + at), from.data(), from.size() * sizeof(Record));
}

// Where one chunk's records go in the container, and the state current when the chunk starts.
struct ChunkPlacement
{
    std::size_t positions = 0, colors = 0, normals = 0, uvs = 0, triangles = 0, quads = 0, polygons = 0, faces = 0;
    std::int32_t group = 0;
    std::int32_t material = -1;
    std::vector<std::int32_t> materials; // chunk material index to container index
};

// Records of a kind beyond the last index a face can name are dropped, with their faces.
std::size_t RecordsToKeep(std::size_t alreadyKept, std::size_t offered)
{
    const std::size_t room = alreadyKept > OBJFace::MaxIndex ? 0 : OBJFace::MaxIndex + 1 - alreadyKept;
    return offered < room ? offered : room;
}
} // namespace

OBJChunkJoiner::OBJChunkJoiner(OBJFormatData& data, std::uint64_t fileBytes)
    : m_data(data), m_fileBytes(fileBytes)
{
}

// Records of one kind in a window's chunks, and the text they were found in: the bytes from the
// first chunk that holds one on. A kind that starts part-way through the window (the faces after
// the vertex lines) is thus projected at the density of its own lines, not diluted by the lines
// before them; an underestimate would grow the list later, copying everything joined so far.
struct OBJChunkJoiner::KindCount
{
    void Add(std::size_t records, std::size_t chunkBytes)
    {
        added += records;
        if (added > 0)
            textBytes += chunkBytes;
    }

    std::size_t added = 0;
    std::size_t textBytes = 0;
};

// One slot more than the records need, as an append into the last free slot would grow the list.
// `windowBytes`: the whole window's text, whose last `count.textBytes` hold the records counted.
template <typename Record>
void OBJChunkJoiner::MakeRoomFor(unsafe_vector<Record>& list, const KindCount& count, std::size_t windowBytes) const
{
    const std::size_t needed = list.size() + count.added + 1;
    if (count.added == 0 || needed <= list.capacity())
        return;
    const std::uint64_t joined = m_bytesJoined + windowBytes;
    const double restBytes = m_fileBytes > joined ? static_cast<double>(m_fileBytes - joined) : 0.0;
    const std::size_t densityBytes = count.textBytes > 0 ? count.textBytes : windowBytes;
    const double perByte = densityBytes > 0 ? static_cast<double>(count.added) / static_cast<double>(densityBytes) : 0.0;
    // The bound on room ahead scales with what a whole window at that density holds, so that a
    // kind that starts late in a window is not held to the few records it had room for there.
    const double wholeWindow = static_cast<double>(list.size()) + perByte * static_cast<double>(windowBytes) + 1.0;
    const double ahead = std::min({perByte * restBytes * kProjectionMargin,
                                   std::max(static_cast<double>(needed), wholeWindow) * kMostAheadTimesNeeded,
                                   kMostAheadBytes / static_cast<double>(sizeof(Record))});
    const double grown = static_cast<double>(list.capacity()) * 1.5;
    const double wanted = std::max(static_cast<double>(needed) + ahead, list.capacity() > 0 ? grown : 0.0);
    ReserveExactly(list, std::max(needed, static_cast<std::size_t>(wanted)));
}

// Sizes the lists for the records of chunks[0 .. count) and, projected, those of the rest of the file.
void OBJChunkJoiner::MakeRoom(const std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count, std::size_t textBytes)
{
    KindCount positions, colors, normals, uvs, triangles, quads, faces;
    for (std::size_t i = 0; i < count; ++i)
    {
        const OBJFormatData& from = chunks[i]->data;
        const std::size_t bytes = chunks[i]->textBytes;
        positions.Add(from.Positions.size(), bytes);
        colors.Add(from.Colors.size(), bytes);
        normals.Add(from.Normals.size(), bytes);
        uvs.Add(from.UVs.size(), bytes);
        triangles.Add(from.Triangles.size(), bytes);
        quads.Add(from.Quads.size(), bytes);
        faces.Add(from.Faces.size(), bytes);
    }
    MakeRoomFor(m_data.Positions, positions, textBytes);
    MakeRoomFor(m_data.Colors, colors, textBytes);
    MakeRoomFor(m_data.Normals, normals, textBytes);
    MakeRoomFor(m_data.UVs, uvs, textBytes);
    MakeRoomFor(m_data.Triangles, triangles, textBytes);
    MakeRoomFor(m_data.Quads, quads, textBytes);
    MakeRoomFor(m_data.Faces, faces, textBytes);
}

void OBJChunkJoiner::Append(OBJChunk& chunk)
{
    OBJFormatData& from = chunk.data;
    AppendHeader(chunk);
    MapMaterials(chunk);
    AppendAll(m_data.Positions, from.Positions, from.Positions.size());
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

bool OBJChunkJoiner::KeepsEveryRecord(const std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count) const
{
    std::size_t triangles = m_data.Triangles.size(), quads = m_data.Quads.size(), polygons = m_data.Polygons.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const OBJFormatData& from = chunks[i]->data;
        if (RecordsToKeep(triangles, from.Triangles.size()) != from.Triangles.size() ||
            RecordsToKeep(quads, from.Quads.size()) != from.Quads.size() ||
            RecordsToKeep(polygons, from.Polygons.size()) != from.Polygons.size())
            return false;
        triangles += from.Triangles.size();
        quads += from.Quads.size();
        polygons += from.Polygons.size();
    }
    return true;
}

// The order-dependent part (headers, materials, groups, list growth, polygons) runs chunk by chunk
// first, exactly as Append does it; then every chunk's records are copied to their places at once.
void OBJChunkJoiner::AppendChunks(std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count, std::size_t textBytes)
{
    MakeRoom(chunks, count, textBytes);
    m_bytesJoined += textBytes;
    // Dropped records make face counts depend on every earlier chunk: those rare windows join in order.
    if (count < 2 || !KeepsEveryRecord(chunks, count))
    {
        for (std::size_t i = 0; i < count; ++i)
            Append(*chunks[i]);
        return;
    }
    std::vector<ChunkPlacement> places(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        OBJChunk& chunk = *chunks[i];
        OBJFormatData& from = chunk.data;
        ChunkPlacement& place = places[i];
        AppendHeader(chunk);
        MapMaterials(chunk);
        place.materials = m_chunkMaterials;
        place.group = m_group;
        place.material = m_material;
        place.positions = m_data.Positions.append_n(from.Positions.size());
        place.colors = m_data.Colors.append_n(from.Colors.size());
        place.normals = m_data.Normals.append_n(from.Normals.size());
        place.uvs = m_data.UVs.append_n(from.UVs.size());
        place.triangles = m_data.Triangles.append_n(from.Triangles.size());
        place.quads = m_data.Quads.append_n(from.Quads.size());
        place.polygons = m_data.Polygons.size();
        for (std::size_t k = 0; k < from.Polygons.size(); ++k)
        {
            const std::size_t index = m_data.Polygons.append_n(1);
            m_data.Polygons[index] = std::move(from.Polygons[k]);
        }
        place.faces = m_data.Faces.append_n(from.Faces.size());
        for (std::string& library : from.MaterialLibraries)
            m_data.MaterialLibraries.push_back(std::move(library));
        m_group = chunk.endsTagged ? chunk.endGroup : WrappingAdd(m_group, chunk.endGroup);
        if (chunk.endMaterial >= 0)
            m_material = m_chunkMaterials[static_cast<std::size_t>(chunk.endMaterial)];
    }
    const auto copyChunk = [&](std::int32_t i) {
        const OBJChunk& chunk = *chunks[static_cast<std::size_t>(i)];
        const OBJFormatData& from = chunk.data;
        const ChunkPlacement& place = places[static_cast<std::size_t>(i)];
        CopyAt(m_data.Positions, place.positions, from.Positions);
        CopyAt(m_data.Colors, place.colors, from.Colors);
        CopyAt(m_data.Normals, place.normals, from.Normals);
        CopyAt(m_data.UVs, place.uvs, from.UVs);
        CopyAt(m_data.Triangles, place.triangles, from.Triangles);
        CopyAt(m_data.Quads, place.quads, from.Quads);
        for (std::size_t k = 0; k < from.Faces.size(); ++k)
        {
            OBJFace face = from.Faces[k];
            const std::size_t base = face.Type == OBJFaceType::Triangle ? place.triangles
                                     : face.Type == OBJFaceType::Quad   ? place.quads
                                                                        : place.polygons;
            face.Index = static_cast<std::uint32_t>(base + face.Index);
            if (k < chunk.firstTaggedFace)
                face.GroupID = WrappingAdd(place.group, face.GroupID);
            face.MaterialID = k < chunk.firstSelectedFace ? place.material
                                                          : place.materials[static_cast<std::size_t>(face.MaterialID)];
            m_data.Faces[place.faces + k] = face;
        }
    };
    if (!ParallelFor(static_cast<std::int32_t>(count), copyChunk))
    {
        for (std::size_t i = 0; i < count; ++i)
            copyChunk(static_cast<std::int32_t>(i));
    }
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
