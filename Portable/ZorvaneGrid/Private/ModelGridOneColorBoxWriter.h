// The writer of the plain boxes of one-colour Filled cells, the bulk of every surface: what
// AppendModelGridPreparedShape adds for such a box without a transform, byte for byte, with every
// constant of the meshing pass (corners, prepared faces, the UV choice) set up once per block and
// the per-cell work inline where the mesher calls it: eight positions and colours, and for each
// face showing its two triangles placed with vector adds, its normals and its UVs. It writes into
// chunk-mesh arrays in the mesher's layout or, through a cursor, into a builder's separate lists.
#pragma once

#include "ModelGridPreparedShape.h"
#include "ModelGridStreamsCursor.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZV
{

class ModelGridOneColorBoxWriter
{
public:
    // `box` must be a plain box (IsPlainBox) and outlive the writer.
    ModelGridOneColorBoxWriter(const ModelGridPreparedShape& box, bool bEmitUVs);

    // Appends the box whose low corner is `low`, with every vertex in `linearColor`, the triangles
    // in `materialId` and the faces of `faceMask` (bits 0-5: +X, -X, +Y, -Y, +Z, -Z).
    // Always inline: a call would go through the library's symbol table.
    [[gnu::always_inline]] void Append(const Vector3d& low, const Vector4f& linearColor, int32_t materialId, uint32_t faceMask,
                                       ModelGridChunkMeshArrays& out) const
    {
        const uint32_t faces = faceMask & 0x3Fu;
        const int32_t numFaces = FaceCounts[faces];
        const CellStart start = AppendElements(low, linearColor, numFaces, out);
        const std::size_t triangle0 = out.Triangles.append_n(std::size_t(2 * numFaces));
        ModelGridChunkTriangle* triangles = out.Triangles.data() + triangle0;
        Vector3f* normals = out.Normals.data() + start.Normal;
        Vector2f* uvs = out.UVs.data() + start.UV;

        PairOffsets offsets(start.Vertex, start.Group, materialId, start.Normal, start.Color, start.UV, m_bUVs);
        if (m_bUVs)
            PlaceFaces<true>(faces, offsets, triangles, normals, uvs);
        else
            PlaceFaces<false>(faces, offsets, triangles, normals, uvs);
    }

    // The same box into separate triangle lists through a cursor with room for it: the same
    // elements in the same order, and per triangle the vertices, group, material id, normals,
    // colours and UVs that the other Append's triangles hold, with (-1, -1, -1) for UVs when the
    // writer sets none.
    [[gnu::always_inline]] void Append(const Vector3d& low, const Vector4f& linearColor, int32_t materialId, uint32_t faceMask,
                                       ModelGridStreamsCursor& to) const
    {
        const uint32_t faces = faceMask & 0x3Fu;
        const int32_t numFaces = FaceCounts[faces];
        const CellStart start{to.NumPositions, to.NumColors, to.NumGroups, to.NumNormals, m_bUVs ? to.NumUVs : 0};
        WriteCorners(low, linearColor, to.Positions + start.Vertex, to.Colors + start.Color);
        const int32_t triangle0 = to.NumTriangles;
        to.NumPositions += 8;
        to.NumColors += 8;
        to.NumGroups += m_groupsPerCell;
        to.NumNormals += 4 * numFaces;
        to.NumUVs += m_bUVs ? 4 * numFaces : 0;
        to.NumTriangles += 2 * numFaces;
        if (m_bUVs)
            PlaceStreamFaces<true>(faces, start, materialId, triangle0, to);
        else
            PlaceStreamFaces<false>(faces, start, materialId, triangle0, to);
    }

private:
    // A face's pair of triangles is 30 of the 32 lanes of its BoxFace, placed four at a time.
    static constexpr int Vectors = ModelGridPreparedShape::BoxFace::Lanes / 4;

    // Shown faces of each 6-bit mask: a table, since without a target flag std::popcount is a call.
    static constexpr int8_t FaceCounts[64] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3,
                                              3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4,
                                              3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6};

    static int CountTrailingZeros(uint32_t bits) { return __builtin_ctz(bits); }

    class PairOffsets;
    // Where a cell's elements start in the output.
    struct CellStart
    {
        int32_t Vertex, Color, Group, Normal, UV;
    };

    // The cell's eight positions and colours and its groups, with room for the normals and UVs of
    // `numFaces` faces.
    [[gnu::always_inline]] CellStart AppendElements(const Vector3d& low, const Vector4f& linearColor, int32_t numFaces,
                                                    ModelGridChunkMeshArrays& out) const
    {
        const int32_t v0 = int32_t(out.Positions.append_n(8));
        const int32_t color0 = int32_t(out.Colors.append_n(8));
        WriteCorners(low, linearColor, out.Positions.data() + v0, out.Colors.data() + color0);
        const int32_t group0 = out.NumGroups;
        out.NumGroups += m_groupsPerCell;
        const int32_t normal0 = int32_t(out.Normals.append_n(std::size_t(4 * numFaces)));
        const int32_t uv0 = m_bUVs ? int32_t(out.UVs.append_n(std::size_t(4 * numFaces))) : 0;
        return {v0, color0, group0, normal0, uv0};
    }

    // The eight corner positions of the box at `low` and their colours.
    [[gnu::always_inline]] void WriteCorners(const Vector3d& low, const Vector4f& linearColor, Vector3d* positions, Vector4f* colors) const
    {
#if defined(__SSE2__)
        // x and y in one vector add, z in a scalar one: the same sums as Vector3d's operator+.
        static_assert(sizeof(Vector3d) == 3 * sizeof(double), "positions are three packed doubles");
        const __m128d lowXY = _mm_loadu_pd(&low.x);
        const __m128d lowZ = _mm_load_sd(&low.z);
        auto* coordinates = reinterpret_cast<double*>(positions);
        #pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
        {
            _mm_storeu_pd(coordinates + 3 * v, _mm_add_pd(_mm_loadu_pd(&m_corners[v].x), lowXY));
            _mm_store_sd(coordinates + 3 * v + 2, _mm_add_sd(_mm_load_sd(&m_corners[v].z), lowZ));
        }
#else
        for (int v = 0; v < 8; ++v)
            positions[v] = m_corners[v] + low;
#endif
        #pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
            std::memcpy(colors + v, &linearColor, sizeof(Vector4f));
    }

    // Each face of `faces` in turn into the separate lists: per triangle pair six vertex and six
    // colour indices (the face's corner vertices), two groups and material ids, and six normal and
    // six UV indices (the fan 0 1 2, 0 2 3 of the face's four corners), with its corner normals and
    // UVs. Every triangle list is indexed alike, so one running index serves them all.
    template <bool bUVs>
    [[gnu::always_inline]] void PlaceStreamFaces(uint32_t faces, const CellStart& start, int32_t materialId, int32_t triangle0,
                                                 const ModelGridStreamsCursor& to) const
    {
        auto* const vertices = reinterpret_cast<int32_t*>(to.TriangleVertices);
        auto* const colors = reinterpret_cast<int32_t*>(to.TriangleColors);
        auto* const normalIds = reinterpret_cast<int32_t*>(to.TriangleNormals);
        auto* const uvIds = reinterpret_cast<int32_t*>(to.TriangleUVs);
        Vector3f* normals = to.Normals + start.Normal;
        Vector2f* uvs = to.UVs + start.UV;
        // Lanes are loaded into values before any store: the stores could alias the tables.
        const SixLanes vertex = SixLanes::Splat(start.Vertex), color = SixLanes::Splat(start.Color);
        const SixLanes step = SixLanes::Splat(4);
        SixLanes fanNormals = SixLanes::Load(FanCorners) + SixLanes::Splat(start.Normal);
        SixLanes fanUVs = bUVs ? SixLanes::Load(FanCorners) + SixLanes::Splat(start.UV) : SixLanes::Load(NoUVs);
        const uint64_t pairMaterials = PairOf(materialId);
        std::size_t triangle = std::size_t(triangle0);
        for (uint32_t remaining = faces; remaining != 0; remaining &= remaining - 1)
        {
            const StreamFace& face = m_streamFaces[CountTrailingZeros(remaining)];
            const SixLanes corners = SixLanes::Load(face.Corners);
            const uint64_t pairGroups = PairOf(start.Group + face.GroupOrdinal);
            const std::size_t lane = 3 * triangle;
            (corners + vertex).Store(vertices + lane);
            (corners + color).Store(colors + lane);
            fanNormals.Store(normalIds + lane);
            fanUVs.Store(uvIds + lane);
            fanNormals = fanNormals + step;
            if constexpr (bUVs)
                fanUVs = fanUVs + step;
            std::memcpy(to.TriangleGroups + triangle, &pairGroups, sizeof(pairGroups));
            std::memcpy(to.TriangleMaterials + triangle, &pairMaterials, sizeof(pairMaterials));
            std::memcpy(normals, face.Normals, sizeof(face.Normals));
            normals += 4;
            if constexpr (bUVs)
            {
                std::memcpy(uvs, face.UVs, sizeof(face.UVs));
                uvs += 4;
            }
            triangle += 2;
        }
    }

    // Two equal 32-bit values as the bytes of one 64-bit store.
    static uint64_t PairOf(int32_t value)
    {
        const int32_t pair[2] = {value, value};
        uint64_t bytes;
        std::memcpy(&bytes, pair, sizeof(bytes));
        return bytes;
    }

    // Six int32 lanes (the indices of a triangle pair), added and stored as one.
    struct SixLanes
    {
#if defined(__SSE2__)
        __m128i Low, High;  // lanes 0-3 and 4-5

        static SixLanes Load(const int32_t* lanes)
        {
            return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes + 4))};
        }
        static SixLanes Splat(int32_t value) { return {_mm_set1_epi32(value), _mm_set1_epi32(value)}; }
        SixLanes operator+(const SixLanes& other) const { return {_mm_add_epi32(Low, other.Low), _mm_add_epi32(High, other.High)}; }
        void Store(int32_t* out) const
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Low);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4), High);
        }
#else
        int32_t Lane[6];

        static SixLanes Load(const int32_t* lanes)
        {
            SixLanes loaded;
            std::memcpy(loaded.Lane, lanes, sizeof(loaded.Lane));
            return loaded;
        }
        static SixLanes Splat(int32_t value) { return {{value, value, value, value, value, value}}; }
        SixLanes operator+(const SixLanes& other) const
        {
            SixLanes sum;
            for (int i = 0; i < 6; ++i)
                sum.Lane[i] = Lane[i] + other.Lane[i];
            return sum;
        }
        void Store(int32_t* out) const { std::memcpy(out, Lane, sizeof(Lane)); }
#endif
    };

    // A box face's pair of triangles as the streams output takes it: the corner vertices of its fan
    // relative to the cell's first vertex, padded to eight lanes, the ordinal of its group, and its
    // corner normals and UVs; 128 bytes, so that a face is found with a shift.
    struct alignas(16) StreamFace
    {
        int32_t Corners[8] = {};
        Vector3f Normals[4];
        Vector2f UVs[4];
        int32_t GroupOrdinal = 0;
        int32_t Padding[3] = {};
    };
    static_assert(sizeof(StreamFace) == 128, "a stream face is found with a shift");
    alignas(16) static constexpr int32_t FanCorners[8] = {0, 1, 2, 0, 2, 3, 0, 0};
    alignas(16) static constexpr int32_t NoUVs[8] = {-1, -1, -1, -1, -1, -1, 0, 0};

    // Each face of `faces` in turn: its pair of triangles, its corner normals and, with UVs, its UVs.
    template <bool bUVs>
    [[gnu::always_inline]] void PlaceFaces(uint32_t faces, PairOffsets& offsets, ModelGridChunkTriangle* triangles, Vector3f* normals,
                                           Vector2f* uvs) const
    {
        for (uint32_t remaining = faces; remaining != 0; remaining &= remaining - 1)
        {
            const ModelGridPreparedShape::BoxFace& face = m_faces[CountTrailingZeros(remaining)];
            offsets.template Place<bUVs>(face.TriangleLanes, triangles);
            triangles += 2;
            std::memcpy(normals, face.Normals, sizeof(face.Normals));
            normals += 4;
            if constexpr (bUVs)
            {
                std::memcpy(uvs, face.UVs, sizeof(face.UVs));
                uvs += 4;
            }
        }
    }

#if defined(__SSE2__)
    using Lanes = __m128i;
#else
    struct Lanes
    {
        int32_t Lane[4];
    };
#endif

    // The cell's offsets of the 32 lanes of a pair: its first vertex, group, material id, normal,
    // colour and UV where each lane refers to one, and the UV flag in the flag lanes, so that a
    // pair is its face's relative lanes plus these; each face placed moves the normals and UVs on.
    class PairOffsets
    {
    public:
        PairOffsets(int32_t v0, int32_t group0, int32_t materialId, int32_t normal0, int32_t color0, int32_t uv0, bool bUVs)
        {
            const int32_t flag = bUVs ? 1 : 0;
#if defined(__SSE2__)
            // Two seeds hold the six values and the flag; each vector of the pair is a shuffle of them.
            const __m128i a = _mm_setr_epi32(v0, group0, materialId, normal0);
            const __m128i b = _mm_setr_epi32(color0, uv0, flag, v0);
            m_lanes[0] = _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 0, 0));  // V V V G
            m_lanes[1] = _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 3, 2));  // M N N N
            m_lanes[2] = _mm_shuffle_epi32(b, _MM_SHUFFLE(1, 0, 0, 0));  // C C C U
            m_lanes[3] = _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 2, 1, 1));  // U U F V
            m_lanes[4] = _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 1, 0, 0));  // V V G M
            const __m128i nc = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(0, 0, 3, 3)));  // N N C C
            m_lanes[5] = _mm_shuffle_epi32(nc, _MM_SHUFFLE(2, 1, 1, 0));  // N N N C
            m_lanes[6] = _mm_shuffle_epi32(b, _MM_SHUFFLE(1, 1, 0, 0));   // C C U U
            m_lanes[7] = _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 2, 2, 1));   // U F (the rest is not stored)
#else
            const int32_t lanes[4 * Vectors] = {v0, v0, v0, group0, materialId, normal0, normal0, normal0, color0, color0, color0,
                                                uv0, uv0, uv0, flag, v0, v0, v0, group0, materialId, normal0, normal0, normal0,
                                                color0, color0, color0, uv0, uv0, uv0, flag, 0, 0};
            for (int v = 0; v < Vectors; ++v)
                std::memcpy(m_lanes[v].Lane, lanes + 4 * v, sizeof(m_lanes[v].Lane));
#endif
        }

        // Writes the next pair (two triangles) from the face's relative lanes to `out`, then moves the
        // normal lanes, and with UVs the UV lanes, on by the face's four corners.
        template <bool bUVs>
        [[gnu::always_inline]] void Place(const int32_t* relative, ModelGridChunkTriangle* out)
        {
            constexpr std::size_t PairBytes = 2 * sizeof(ModelGridChunkTriangle);
            constexpr int32_t s = bUVs ? 4 : 0;
            constexpr int32_t Steps[4 * Vectors] = {0, 0, 0, 0, 0, 4, 4, 4, 0, 0, 0, s, s, s, 0, 0,
                                                    0, 0, 0, 0, 4, 4, 4, 0, 0, 0, s, s, s, 0, 0, 0};
            auto* bytes = reinterpret_cast<char*>(out);
#if defined(__SSE2__)
            // Seven whole vectors, then the last two lanes with one 8-byte store.
            #pragma GCC unroll 8
            for (int v = 0; v < Vectors; ++v)
            {
                const __m128i placed = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(relative + 4 * v)), m_lanes[v]);
                if (Steps[4 * v] | Steps[4 * v + 1] | Steps[4 * v + 2] | Steps[4 * v + 3])
                    m_lanes[v] = _mm_add_epi32(m_lanes[v], _mm_setr_epi32(Steps[4 * v], Steps[4 * v + 1], Steps[4 * v + 2], Steps[4 * v + 3]));
                if (std::size_t(16 * v + 16) <= PairBytes)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * v), placed);
                else
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + 16 * v), placed);
            }
#else
            int32_t lanes[4 * Vectors];
            for (int v = 0; v < Vectors; ++v)
                for (int i = 0; i < 4; ++i)
                {
                    lanes[4 * v + i] = relative[4 * v + i] + m_lanes[v].Lane[i];
                    m_lanes[v].Lane[i] += Steps[4 * v + i];
                }
            std::memcpy(bytes, lanes, PairBytes);
#endif
        }

    private:
        Lanes m_lanes[Vectors];
    };

    Vector3d m_corners[8];
    const ModelGridPreparedShape::BoxFace* m_faces = nullptr;
    StreamFace m_streamFaces[6];
    int32_t m_groupsPerCell = 0;
    bool m_bUVs = false;
};

} // namespace ZV
