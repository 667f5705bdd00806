#pragma once

#include "ZorvaneCore/Index3i.h"
#include "ZorvaneCore/SmallVector.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector2.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"

#include <cstdint>

namespace ZV
{

// Mesh of triangles, quads and polygons with optional per-face group ids and up to four channels each
// of normals, UVs and colours. Writers fill it through the operations below; readers walk the public
// arrays directly, relying on these invariants:
// - every vertex index of a face lies in [0, Vertices.size());
// - Faces lists every face once in append order (its position is the face index); Triangles, Quads and
//   Polygons are in append order of their kind, so the k-th triangle has FaceID index k;
// - FaceGroups.size() == FaceOption * Faces.size(), face f's entries at f * FaceOption, the first being
//   its group id and the others 0;
// - channel c of a kind owns Elements[FirstElement[c], FirstElement[c] + ElementCount[c]); per-corner
//   element indices are local to the channel and -1 means "no element";
// - triangle t's entry of channel c is TriangleEntries[t * ChannelCount + c], the same for quads;
// - channels are added only while the mesh has no faces.
class PolyMesh
{
public:
    // Face kinds held in FaceID::Kind.
    static constexpr std::uint32_t TriangleKind = 0;
    static constexpr std::uint32_t QuadKind = 1;
    static constexpr std::uint32_t PolygonKind = 2;

    // Names a face by kind (low four bits of the first byte) and index into that kind's array
    // (low 28 bits of the upper half).
    struct FaceID
    {
        std::uint32_t Kind : 4 = 0;
        std::uint32_t Unused : 28 = 0;
        std::uint32_t Index : 28 = 0;
        std::uint32_t Reserved : 4 = 0;

        static FaceID Make(std::uint32_t kind, std::uint32_t index) { return FaceID{kind & 0xFu, 0u, index & 0x0FFFFFFFu, 0u}; }
    };
    static_assert(sizeof(FaceID) == 8);

    // A kind holds at most this many faces.
    static constexpr std::uint32_t MaxFacesPerKind = 1u << 28;
    static constexpr int MaxChannels = 4;

    // Result of every face append; Position is -1 when the face was refused.
    struct AppendedFace
    {
        FaceID ID;
        std::int32_t Position;
    };

    // One polygon face. Vertices holds NumCorners entries; each element list is empty or holds
    // NumCorners entries per channel of its kind, channel c's corners at c * NumCorners onward.
    struct Polygon
    {
        std::int32_t NumCorners = 0;
        unsafe_vector<std::int32_t> Vertices;
        unsafe_vector<std::int32_t> Normals;
        unsafe_vector<std::int32_t> UVs;
        unsafe_vector<std::int32_t> Colors;

        // Empties the lists, keeping their blocks for the next polygon in this slot.
        void Clear();
    };

    // Per-kind channel data (normals, UVs or colours).
    template <typename ElementT>
    struct Channels
    {
        std::uint8_t ChannelCount = 0;
        std::int32_t ElementCount[MaxChannels] = {};
        std::int32_t FirstElement[MaxChannels] = {};
        unsafe_vector<ElementT> Elements;
        unsafe_vector<Index3i> TriangleEntries;
        unsafe_vector<Index4i> QuadEntries;

        // Array index of element `local` of channel `channel`.
        std::int64_t ElementIndex(int channel, std::int32_t local) const { return std::int64_t(FirstElement[channel]) + local; }
    };

    // Attribute kinds of SetFaceAttributeElements.
    static constexpr int NormalAttribute = 0;
    static constexpr int UVAttribute = 1;
    static constexpr int ColorAttribute = 2;

    PolyMesh() = default;
    PolyMesh(const PolyMesh&) = default;
    PolyMesh& operator=(const PolyMesh&) = default;
    PolyMesh(PolyMesh&&) = default;
    PolyMesh& operator=(PolyMesh&&) = default;

    // Appends a vertex and returns its index.
    std::int64_t AppendVertex(const Vector3d& position);

    // Appends a triangle with `groupId` (kept only when FaceOption > 0). For normals and UVs, ChannelCount
    // entries are copied from `normalEntries` / `uvEntries` when given, else set to (-1, -1, -1);
    // colour entries are set to (-1, -1, -1). With `keepUninitialised` the entries not copied are left for
    // the caller to write. Refused (Position -1, nothing changed) once the kind holds MaxFacesPerKind faces.
    AppendedFace AppendTriangle(const Index3i& triangle, std::int32_t groupId, const Index3i* normalEntries = nullptr,
                                const Index3i* uvEntries = nullptr, bool keepUninitialised = false);
    // The same for a quad.
    AppendedFace AppendQuad(const Index4i& quad, std::int32_t groupId, const Index4i* normalEntries = nullptr,
                            const Index4i* uvEntries = nullptr, bool keepUninitialised = false);
    // Takes over the polygon's lists (the source keeps empty lists and its allocators) and appends it.
    // The lists must match NumCorners as described at Polygon; the mesh does not repair them.
    AppendedFace AppendPolygon(Polygon&& polygon, std::int32_t groupId);

    // Add a channel of `elementCount` uninitialised elements and return its index (0 to 3), for the
    // caller to fill at FirstElement + i. Returns -1, changing nothing, once faces exist, when the kind
    // already has four channels, or for a negative count.
    int AddNormalChannel(std::int32_t elementCount);
    int AddUVChannel(std::int32_t elementCount);
    int AddColorChannel(std::int32_t elementCount);

    // Sets the number of per-face integers; returns false, changing nothing, once faces exist or for a
    // negative count.
    bool SetFaceOption(std::int32_t count);

    // Sets the per-corner element indices of face `faceIndex` for one channel, or all channels with -1.
    // `elements` holds 3 (triangle), 4 (quad) or NumCorners (polygon) indices per channel written.
    // Returns false, changing nothing, for a face index outside the face list, a null pointer, an
    // unknown face kind or a channel outside [-1, channel count). An unknown attribute kind changes
    // nothing and returns true.
    bool SetFaceAttributeElements(std::int32_t faceIndex, int attributeKind, const std::int32_t* elements, int channel);

    // Fill the face's vertex indices / corner positions in corner order; false for an unknown kind.
    bool GetFaceVertices(FaceID face, small_vector<std::int32_t>& outVertices) const;
    bool GetFacePositions(FaceID face, small_vector<Vector3d>& outPositions) const;

    void ReserveAdditionalVertices(std::size_t n) { Vertices.reserve_additional(n); }
    void ReserveAdditionalTriangles(std::size_t n) { Triangles.reserve_additional(n); }
    void ReserveAdditionalQuads(std::size_t n) { Quads.reserve_additional(n); }
    void ReserveAdditionalPolygons(std::size_t n) { Polygons.reserve_additional(n); }
    void ReserveAdditionalFaces(std::size_t n) { Faces.reserve_additional(n); }

    // Component-wise scale / translation of every vertex position.
    void ScaleVertices(const Vector3d& scale);
    void TranslateVertices(const Vector3d& translation);

    // Empties every array and polygon list and forgets FaceOption and every channel; blocks are kept.
    void Reset();
    // Empties vertices, faces and channel data but keeps FaceOption and the number of channels of each
    // kind (now with 0 elements each), so the mesh can be filled again with the same layout.
    void Clear();

    std::int32_t NumFaces() const { return static_cast<std::int32_t>(Faces.size()); }

    unsafe_vector<Vector3d> Vertices;
    unsafe_vector<Index3i> Triangles;
    unsafe_vector<Index4i> Quads;
    unsafe_vector<Polygon> Polygons; // slots up to the capacity stay constructed for reuse
    unsafe_vector<FaceID> Faces;
    unsafe_vector<std::int32_t> FaceGroups;
    std::int32_t FaceOption = 0;
    Channels<Vector3f> Normals;
    Channels<Vector2d> UVs;
    Channels<Vector4f> Colors;

private:
    template <typename ElementT>
    int AddChannel(Channels<ElementT>& channels, std::int32_t elementCount);
    AppendedFace AppendFaceRecord(std::uint32_t kind, std::uint32_t index, std::int32_t groupId);
    bool SetPolygonElements(Polygon& polygon, unsafe_vector<std::int32_t>& list, int channelCount,
                            const std::int32_t* elements, int channel);
};

} // namespace ZV
