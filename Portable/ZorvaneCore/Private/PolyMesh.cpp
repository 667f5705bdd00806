/*
 * Stores a mesh of triangles, quads and polygons, each kind in its own array, while Faces lists
 * them in append order as a kind plus an index into that array. Triangles and quads keep their
 * normal, UV and colour element indices in arrays that grow in step with the faces; a polygon
 * carries its own lists. Channels and the group count must be set before the first face, because
 * they fix the stride of those arrays. Clear empties the mesh but keeps this layout, and Reset
 * drops it too.
 */
#include "ZorvaneCore/PolyMesh.h"

#include <climits>
#include <cstring>

namespace ZV
{
namespace
{
// Appends `count` per-face entries: copied from `source` when given, else -1 unless left for the caller.
template <typename IndexT>
void AppendFaceEntries(unsafe_vector<IndexT>& entries, int count, const IndexT* source, bool keepUninitialised)
{
    // Without channels there is nothing to append, and the stride of the entry array is 0.
    if (count == 0)
        return;
    const std::size_t first = entries.append_n(static_cast<std::size_t>(count));
    if (source != nullptr)
        std::memcpy(static_cast<void*>(entries.data() + first), source, sizeof(IndexT) * count);
    else if (!keepUninitialised)
    {
        // -1 marks a corner that has no element yet; a caller that asks for uninitialised entries
        // must fill them before they are read.
        for (int c = 0; c < count; ++c)
            entries[first + c] = IndexT::Invalid();
    }
}

// Empties a kind's arrays and gives each of its channels 0 elements; the channel count stays.
template <typename ElementT>
void EmptyChannels(PolyMesh::Channels<ElementT>& channels)
{
    for (int c = 0; c < PolyMesh::MaxChannels; ++c)
    {
        channels.ElementCount[c] = 0;
        channels.FirstElement[c] = 0;
    }
    channels.Elements.clear();
    channels.TriangleEntries.clear();
    channels.QuadEntries.clear();
}

// Writes the entries of one channel (or all with -1) of a triangle or quad from a flat index list.
template <typename IndexT, int Corners>
void WriteFaceEntries(unsafe_vector<IndexT>& entries, std::size_t face, int channelCount, const std::int32_t* elements, int channel)
{
    // Entries are grouped by face, then channel: with 2 channels, face 3 owns entries 6 and 7.
    const std::size_t base = face * static_cast<std::size_t>(channelCount);
    // A negative channel selects all channels, and `elements` must then hold Corners indices for
    // each in turn; otherwise it holds just one set.
    const int firstChannel = channel < 0 ? 0 : channel;
    const int endChannel = channel < 0 ? channelCount : channel + 1;
    for (int c = firstChannel; c < endChannel; ++c)
    {
        IndexT& entry = entries[base + c];
        for (int k = 0; k < Corners; ++k)
            entry[k] = *elements++;
    }
}
} // namespace

void PolyMesh::Polygon::Clear()
{
    NumCorners = 0;
    Vertices.clear();
    Normals.clear();
    UVs.clear();
    Colors.clear();
}

std::int64_t PolyMesh::AppendVertex(const Vector3d& position)
{
    return static_cast<std::int64_t>(Vertices.push_back(position));
}

PolyMesh::AppendedFace PolyMesh::AppendFaceRecord(std::uint32_t kind, std::uint32_t index, std::int32_t groupId)
{
    // The ID packs the kind with the position in that kind's array, whereas the returned position
    // is the index in Faces, which SetFaceAttributeElements expects.
    const FaceID id = FaceID::Make(kind, index);
    const std::size_t position = Faces.push_back(id);
    if (FaceOption > 0)
    {
        // Each face owns FaceOption consecutive group values: with FaceOption 3 and group 7 it
        // appends 7, 0, 0. With FaceOption 0 the group is dropped.
        const std::size_t first = FaceGroups.append_n(static_cast<std::size_t>(FaceOption));
        FaceGroups[first] = groupId;
        for (std::int32_t k = 1; k < FaceOption; ++k)
            FaceGroups[first + k] = 0;
    }
    return AppendedFace{id, static_cast<std::int32_t>(position)};
}

PolyMesh::AppendedFace PolyMesh::AppendTriangle(const Index3i& triangle, std::int32_t groupId, const Index3i* normalEntries,
                                                const Index3i* uvEntries, bool keepUninitialised)
{
    // Refused before anything is appended, so the triangle, entry and face arrays stay in step;
    // the caller sees position -1.
    if (Triangles.size() >= MaxFacesPerKind)
        return AppendedFace{FaceID{}, -1};
    const std::size_t index = Triangles.push_back(triangle);
    // `normalEntries` and `uvEntries`, when given, must hold one Index3i per channel of their
    // kind.
    AppendFaceEntries(Normals.TriangleEntries, Normals.ChannelCount, normalEntries, keepUninitialised);
    AppendFaceEntries(UVs.TriangleEntries, UVs.ChannelCount, uvEntries, keepUninitialised);
    // Colours have no source argument; they start at -1, or uninitialised on request, and are set
    // later through SetFaceAttributeElements.
    AppendFaceEntries<Index3i>(Colors.TriangleEntries, Colors.ChannelCount, nullptr, keepUninitialised);
    return AppendFaceRecord(TriangleKind, static_cast<std::uint32_t>(index), groupId);
}

PolyMesh::AppendedFace PolyMesh::AppendQuad(const Index4i& quad, std::int32_t groupId, const Index4i* normalEntries,
                                            const Index4i* uvEntries, bool keepUninitialised)
{
    if (Quads.size() >= MaxFacesPerKind)
        return AppendedFace{FaceID{}, -1};
    // The index of the new quad is also the index of its entry group, so every quad must append
    // its entries for all three attributes.
    const std::size_t index = Quads.push_back(quad);
    AppendFaceEntries(Normals.QuadEntries, Normals.ChannelCount, normalEntries, keepUninitialised);
    AppendFaceEntries(UVs.QuadEntries, UVs.ChannelCount, uvEntries, keepUninitialised);
    AppendFaceEntries<Index4i>(Colors.QuadEntries, Colors.ChannelCount, nullptr, keepUninitialised);
    return AppendFaceRecord(QuadKind, static_cast<std::uint32_t>(index), groupId);
}

PolyMesh::AppendedFace PolyMesh::AppendPolygon(Polygon&& polygon, std::int32_t groupId)
{
    if (Polygons.size() >= MaxFacesPerKind)
        return AppendedFace{FaceID{}, -1};
    // The slot may hold an earlier polygon's contents, so every member is overwritten below.
    const std::size_t index = Polygons.append_n(1);
    Polygon& slot = Polygons[index];
    // Moving hands over the blocks together with the allocator that made them; the source keeps its
    // allocator pointers and is left with empty lists.
    slot.NumCorners = polygon.NumCorners;
    slot.Vertices = std::move(polygon.Vertices);
    slot.Normals = std::move(polygon.Normals);
    slot.UVs = std::move(polygon.UVs);
    slot.Colors = std::move(polygon.Colors);
    // Keeps the count in agreement with the emptied lists, so the caller's polygon can be filled
    // again.
    polygon.NumCorners = 0;
    return AppendFaceRecord(PolygonKind, static_cast<std::uint32_t>(index), groupId);
}

template <typename ElementT>
int PolyMesh::AddChannel(Channels<ElementT>& channels, std::int32_t elementCount)
{
    // A new channel would change the stride of entries already written for existing faces, so
    // channels are accepted only while the mesh has none.
    if (!Faces.empty() || channels.ChannelCount >= MaxChannels || elementCount < 0)
        return -1;
    // Channel starts are 32-bit, so the element array must stay addressable by them.
    if (channels.Elements.size() + static_cast<std::size_t>(elementCount) > static_cast<std::size_t>(INT32_MAX))
        return -1;
    const int channel = channels.ChannelCount;
    channels.ElementCount[channel] = elementCount;
    // Channels lie one after another in Elements: channels of 100 and 50 elements start at 0 and
    // 100.
    channels.FirstElement[channel] = static_cast<std::int32_t>(channels.Elements.size());
    // The count is raised only after the space exists; the new elements still need to be written
    // by the caller.
    channels.Elements.append_n(static_cast<std::size_t>(elementCount));
    channels.ChannelCount = static_cast<std::uint8_t>(channel + 1);
    return channel;
}

int PolyMesh::AddNormalChannel(std::int32_t elementCount)
{
    return AddChannel(Normals, elementCount);
}

int PolyMesh::AddUVChannel(std::int32_t elementCount)
{
    return AddChannel(UVs, elementCount);
}

int PolyMesh::AddColorChannel(std::int32_t elementCount)
{
    return AddChannel(Colors, elementCount);
}

bool PolyMesh::SetFaceOption(std::int32_t count)
{
    // FaceGroups is strided by this count, so it cannot change once a face has been added.
    if (!Faces.empty() || count < 0)
        return false;
    FaceOption = count;
    return true;
}

bool PolyMesh::SetPolygonElements(Polygon& polygon, unsafe_vector<std::int32_t>& list, int channelCount,
                                  const std::int32_t* elements, int channel)
{
    // A negative corner count is treated as an empty polygon.
    const std::size_t corners = static_cast<std::size_t>(polygon.NumCorners < 0 ? 0 : polygon.NumCorners);
    // Polygon lists are grouped by channel, then corner: with 5 corners and 2 channels, channel 1
    // fills entries 5 to 9.
    const std::size_t total = corners * static_cast<std::size_t>(channelCount);
    if (channel < 0)
    {
        // All channels are replaced at once, so `elements` must hold corners * channelCount
        // indices.
        list.resize(total);
        if (total != 0)
            std::memcpy(list.data(), elements, total * sizeof(std::int32_t));
        return true;
    }
    // A list of the wrong size has no usable layout; it is rebuilt with -1 so that the channels
    // not written here read as having no elements. A list of the right size keeps its other
    // channels.
    if (list.size() != total)
        list.assign(total, -1);
    if (corners != 0)
        std::memcpy(list.data() + static_cast<std::size_t>(channel) * corners, elements, corners * sizeof(std::int32_t));
    return true;
}

bool PolyMesh::SetFaceAttributeElements(std::int32_t faceIndex, int attributeKind, const std::int32_t* elements, int channel)
{
    if (faceIndex < 0 || static_cast<std::size_t>(faceIndex) >= Faces.size() || elements == nullptr)
        return false;
    // `faceIndex` counts faces in append order; the stored ID leads to the array of that face's
    // kind.
    const FaceID face = Faces[static_cast<std::size_t>(faceIndex)];
    if (face.Kind > PolygonKind)
        return false;
    // Any other attribute kind is accepted with nothing written.
    if (attributeKind < NormalAttribute || attributeKind > ColorAttribute)
        return true;

    // One body serves the three attributes: `channels` supplies the triangle and quad entries, and
    // the member pointer picks the matching list of a polygon.
    auto write = [&](auto& channels, unsafe_vector<std::int32_t> Polygon::*polygonList) {
        const int channelCount = channels.ChannelCount;
        // Entries outside the channel range would land in another face's (or no face's) slots.
        if (channel < -1 || channel >= channelCount)
            return false;
        switch (face.Kind)
        {
        case TriangleKind:
            WriteFaceEntries<Index3i, 3>(channels.TriangleEntries, face.Index, channelCount, elements, channel);
            return true;
        case QuadKind:
            WriteFaceEntries<Index4i, 4>(channels.QuadEntries, face.Index, channelCount, elements, channel);
            return true;
        default:
        {
            Polygon& polygon = Polygons[face.Index];
            return SetPolygonElements(polygon, polygon.*polygonList, channelCount, elements, channel);
        }
        }
    };
    switch (attributeKind)
    {
    case NormalAttribute:
        return write(Normals, &Polygon::Normals);
    case UVAttribute:
        return write(UVs, &Polygon::UVs);
    default:
        return write(Colors, &Polygon::Colors);
    }
}

// Copies the corner indices in stored order and replaces whatever the output held. Only the kind
// is tested here, so the index in `face` must belong to this mesh.
bool PolyMesh::GetFaceVertices(FaceID face, small_vector<std::int32_t>& outVertices) const
{
    switch (face.Kind)
    {
    case TriangleKind:
    {
        const Index3i& t = Triangles[face.Index];
        outVertices.resize(3);
        for (int k = 0; k < 3; ++k)
            outVertices[k] = t[k];
        return true;
    }
    case QuadKind:
    {
        const Index4i& q = Quads[face.Index];
        outVertices.resize(4);
        for (int k = 0; k < 4; ++k)
            outVertices[k] = q[k];
        return true;
    }
    case PolygonKind:
    {
        const Polygon& polygon = Polygons[face.Index];
        const std::uint32_t corners = static_cast<std::uint32_t>(polygon.NumCorners < 0 ? 0 : polygon.NumCorners);
        outVertices.resize(corners);
        for (std::uint32_t k = 0; k < corners; ++k)
            outVertices[k] = polygon.Vertices[k];
        return true;
    }
    default:
        return false;
    }
}

bool PolyMesh::GetFacePositions(FaceID face, small_vector<Vector3d>& outPositions) const
{
    // Going through the corner indices lets all three kinds share one path, and positions come out
    // in the same order as GetFaceVertices gives.
    small_vector<std::int32_t> corners;
    if (!GetFaceVertices(face, corners))
        return false;
    outPositions.resize(corners.size());
    for (std::uint32_t k = 0; k < corners.size(); ++k)
        outPositions[k] = Vertices[static_cast<std::size_t>(corners[k])];
    return true;
}

// Only positions change; stored normal elements are left as they are.
void PolyMesh::ScaleVertices(const Vector3d& scale)
{
    for (Vector3d& position : Vertices)
        position = position * scale;
}

void PolyMesh::TranslateVertices(const Vector3d& translation)
{
    for (Vector3d& position : Vertices)
        position += translation;
}

// Channel counts and FaceOption survive, so the mesh can be refilled with the same layout, but
// every channel is left with 0 elements.
void PolyMesh::Clear()
{
    Vertices.clear();
    Triangles.clear();
    Quads.clear();
    // Every constructed slot, not only the live ones, so no stale corner lists survive for reuse.
    for (std::size_t i = 0; i < Polygons.capacity(); ++i)
        Polygons.data()[i].Clear();
    Polygons.clear();
    Faces.clear();
    FaceGroups.clear();
    EmptyChannels(Normals);
    EmptyChannels(UVs);
    EmptyChannels(Colors);
}

void PolyMesh::Reset()
{
    // Must leave Faces empty, since only then may channels and the group count be set up anew.
    Clear();
    FaceOption = 0;
    Normals.ChannelCount = 0;
    UVs.ChannelCount = 0;
    Colors.ChannelCount = 0;
}

} // namespace ZV
