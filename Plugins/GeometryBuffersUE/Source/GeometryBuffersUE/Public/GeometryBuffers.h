#pragma once

// The geometry-buffer blob: one mesh in one block of little-endian bytes without padding. In order:
//   u64 format (1); u64 V, V x 3 f64 positions; u64 T, T x 3 i32 triangle vertices;
//   u64 L, L x T i32 per-triangle layers (layer 0: group ids); u64 material flag, T x i32 material ids
//   when the flag is non-zero; u64 colour flag, one section when non-zero; u64 N, N normal sections;
//   u64 U, U UV sections; u64 X, X extra sections (never written, skipped when read).
// A section is a u64 descriptor (bits 0-31 element count C, 32-39 components K, 40-47 index mode M,
// 56-63 kind), then (C x K mod 2^32) f32 values, then i32 ids: V of them for mode 3, T for mode 4,
// 3T (per triangle corner) for mode 5, none otherwise (mode 0: element i belongs to vertex i).
//
// FGeometryBuffers describes a blob in memory: counts and pointers in blob order. Unpacking points
// into the blob itself (no copies), so the structure is valid only while the blob's bytes live. The
// pointers are not aligned: read through them with memcpy.

#include "CoreTypes.h"

#include <vector>

namespace EGeometryBufferSectionKind
{
enum Type : uint8
{
    Color = 1,  // 4 components: red, green, blue, alpha
    Normal = 2, // 3 components
    UV = 3,     // 2 components
};
}

namespace EGeometryBufferIndexMode
{
enum Type : uint8
{
    PerVertex = 0,       // no ids: element i belongs to vertex i
    VertexIds = 3,       // one element id per vertex
    TriangleIds = 4,     // one element id per triangle
    CornerIds = 5,       // one element id per triangle corner
};
}

struct FGeometryBufferSection
{
    uint64 Descriptor = 0;
    const void* Values = nullptr;
    const void* Ids = nullptr;

    static uint64 MakeDescriptor(uint8 Kind, uint8 Components, uint8 IndexMode, uint32 ElementCount)
    {
        return (uint64(Kind) << 56) | (uint64(IndexMode) << 40) | (uint64(Components) << 32) | ElementCount;
    }
    uint32 GetElementCount() const { return uint32(Descriptor); }
    uint32 GetComponentCount() const { return uint32(Descriptor >> 32) & 0xFFu; }
    uint32 GetIndexMode() const { return uint32(Descriptor >> 40) & 0xFFu; }
    uint32 GetKind() const { return uint32(Descriptor >> 56); }
    /** The number of f32 values the layout holds: C x K, wrapped to 32 bits as the format counts it. */
    uint64 GetLayoutValueCount() const { return uint32(uint64(GetElementCount()) * GetComponentCount()); }
    /** The number of ids the index mode stores for a mesh of V vertices and T triangles. */
    uint64 GetIdCount(uint64 NumVertices, uint64 NumTriangles) const;
};

struct FGeometryBuffers
{
    static constexpr uint64 FormatVersion = 1;
    static constexpr int32 MaxNormalSections = 3;
    static constexpr int32 MaxUVSections = 4;

    uint64 Format = FormatVersion;
    uint64 NumVertices = 0;
    const void* Positions = nullptr;  // 3 f64 per vertex
    uint64 NumTriangles = 0;
    const void* Triangles = nullptr;  // 3 i32 per triangle
    uint64 NumLayers = 0;
    const void* Layers = nullptr;     // NumLayers x NumTriangles i32, layer after layer
    const void* MaterialIDs = nullptr;  // NumTriangles i32; null when absent
    /** Written when its element count is non-zero. */
    FGeometryBufferSection Colors;
    uint64 NumNormalSections = 0;
    FGeometryBufferSection Normals[MaxNormalSections];
    uint64 NumUVSections = 0;
    FGeometryBufferSection UVs[MaxUVSections];
    uint64 NumExtraSections = 0;
    const FGeometryBufferSection* ExtraSections = nullptr;  // unpacking leaves it null
};

/** Resets Out, then reads the counts of the Size bytes at Data and points Out's fields into them.
    Every count is checked against the bytes that remain (64-bit arithmetic). Returns false, with Out
    reset, for a blob shorter than its counts require or announcing more than 3 normal or 4 UV
    sections. Extra sections are counted, not read. Bytes after the last field are ignored. */
bool UnpackGeometryBuffers(const uint8* Data, int64 Size, FGeometryBuffers& Out);

/** The byte size of the blob Buffers describes, or -1 when it announces more sections than the format
    holds or its size does not fit in 63 bits. */
int64 ComputePackedGeometrySize(const FGeometryBuffers& Buffers);

/** Writes the blob into Dest, which holds ComputePackedGeometrySize(Buffers) bytes; every pointer of
    Buffers behind a non-zero count must be valid. */
void PackGeometryBuffers(const FGeometryBuffers& Buffers, uint8* Dest);

/** Writes one section for a mesh of V vertices and T triangles; returns the byte after it. */
uint8* PackGeometryBufferSection(const FGeometryBufferSection& Section, uint64 NumVertices, uint64 NumTriangles, uint8* Dest);

/** The largest blob size, held in a byte array with a signed 32-bit count. */
inline constexpr int64 MaxGeometryBlobSize = 0x7FFFFFFF;

/** Replaces Out by the blob of Buffers and returns true; returns false with Out empty when the blob is
    invalid or would exceed MaxGeometryBlobSize (nothing is read from Buffers' arrays then). */
bool PackGeometryBuffersToArray(const FGeometryBuffers& Buffers, std::vector<uint8>& Out);
