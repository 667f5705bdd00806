/*
 * Translates between a flat blob of geometry and FGeometryBuffers, whose pointers refer to arrays
 * held elsewhere. Reading walks an FBlobCursor through the blob in stored order, since earlier
 * counts give the sizes of later arrays, and points the result into the blob instead of copying.
 * Writing takes two passes: one adds up the bytes with overflow checks, the next writes them
 * unchecked. The reader, the size sum and the writer must therefore agree on field order, flags
 * and item sizes, and a change to one needs the same change in the others.
 */
#include "GeometryBuffers.h"

#include "BlobCursor.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the blob is little-endian and copied as it lies in memory");

// Modes outside the three id modes give 0, so the size sum and the writer add no id bytes for
// them. With 4 vertices and 2 triangles the id modes give 4, 2 and 6.
uint64 FGeometryBufferSection::GetIdCount(uint64 NumVertices, uint64 NumTriangles) const
{
    switch (GetIndexMode())
    {
    case EGeometryBufferIndexMode::VertexIds:
        return NumVertices;
    case EGeometryBufferIndexMode::TriangleIds:
        return NumTriangles;
    case EGeometryBufferIndexMode::CornerIds:
        return NumTriangles * 3;  // T fits in 62 bits wherever this is used with a real blob
    default:
        return 0;
    }
}

namespace
{
bool ReadSection(FBlobCursor& Cursor, uint64 NumVertices, uint64 NumTriangles, FGeometryBufferSection& Out)
{
    // The descriptor has to be read first, because the number of floats to step over is worked out
    // from it.
    if (!Cursor.ReadU64(Out.Descriptor) || !Cursor.Take(Out.GetLayoutValueCount(), sizeof(float), Out.Values))
    {
        return false;
    }
    const bool bHasIds = Out.GetIndexMode() == EGeometryBufferIndexMode::VertexIds ||
                         Out.GetIndexMode() == EGeometryBufferIndexMode::TriangleIds ||
                         Out.GetIndexMode() == EGeometryBufferIndexMode::CornerIds;
    // Returning here leaves Ids as it was, where a Take of zero items would still point it at the
    // bytes that follow.
    if (!bHasIds)
    {
        return true;
    }
    // 3T cannot wrap: T items of 12 bytes already had to fit in the blob.
    return Cursor.Take(Out.GetIdCount(NumVertices, NumTriangles), sizeof(int32), Out.Ids);
}

bool ReadSections(FBlobCursor& Cursor, uint64 Limit, uint64 NumVertices, uint64 NumTriangles, uint64& OutCount,
                  FGeometryBufferSection* OutSections)
{
    // The limit is checked before the loop because OutCount comes from the blob and indexes the
    // fixed-size OutSections.
    if (!Cursor.ReadU64(OutCount) || OutCount > Limit)
    {
        return false;
    }
    for (uint64 Index = 0; Index < OutCount; ++Index)
    {
        if (!ReadSection(Cursor, NumVertices, NumTriangles, OutSections[Index]))
        {
            return false;
        }
    }
    return true;
}

bool ReadBuffers(FBlobCursor& Cursor, FGeometryBuffers& Out)
{
    uint64 MaterialFlag = 0, ColorFlag = 0;
    if (!Cursor.ReadU64(Out.Format) || !Cursor.ReadU64(Out.NumVertices) || !Cursor.Take(Out.NumVertices, 3 * sizeof(double), Out.Positions) ||
        !Cursor.ReadU64(Out.NumTriangles) || !Cursor.Take(Out.NumTriangles, 3 * sizeof(int32), Out.Triangles) ||
        !Cursor.ReadU64(Out.NumLayers))
    {
        return false;
    }
    // One item here is a whole layer, so Take's division also guards the product of layers and
    // triangles. The 4T itself cannot wrap, as 12T bytes have already fitted. With no triangles an
    // item is 0 bytes, and any layer count passes without moving the cursor.
    const uint64 LayerBytes = Out.NumTriangles * sizeof(int32);
    if (!Cursor.Take(Out.NumLayers, LayerBytes, Out.Layers) || !Cursor.ReadU64(MaterialFlag))
    {
        return false;
    }
    // Any non-zero flag means the ids are present; otherwise MaterialIDs keeps its default, and
    // the writer tests that pointer to choose the flag.
    if (MaterialFlag != 0 && !Cursor.Take(Out.NumTriangles, sizeof(int32), Out.MaterialIDs))
    {
        return false;
    }
    if (!Cursor.ReadU64(ColorFlag) || (ColorFlag != 0 && !ReadSection(Cursor, Out.NumVertices, Out.NumTriangles, Out.Colors)))
    {
        return false;
    }
    // The && chain fixes the reading order: normals, UVs, then the extra count. Only the number of
    // extra sections is read, not their contents.
    return ReadSections(Cursor, FGeometryBuffers::MaxNormalSections, Out.NumVertices, Out.NumTriangles, Out.NumNormalSections, Out.Normals) &&
           ReadSections(Cursor, FGeometryBuffers::MaxUVSections, Out.NumVertices, Out.NumTriangles, Out.NumUVSections, Out.UVs) &&
           Cursor.ReadU64(Out.NumExtraSections);
}

// Sums byte counts in 64 bits and remembers any overflow past INT64_MAX.
struct FSizeSum
{
    uint64 Total = 0;
    bool bOverflow = false;

    void Add(uint64 Count, uint64 ItemBytes = 1)
    {
        uint64 Bytes = 0;
        // The flag is sticky: once it is set, the short circuit skips further sums, so Total means
        // something only while bOverflow is false.
        bOverflow = bOverflow || __builtin_mul_overflow(Count, ItemBytes, &Bytes) || __builtin_add_overflow(Total, Bytes, &Total) ||
                    Total > uint64(INT64_MAX);
    }
    void AddSection(const FGeometryBufferSection& Section, uint64 NumVertices, uint64 NumTriangles)
    {
        Add(sizeof(uint64));
        Add(Section.GetLayoutValueCount(), sizeof(float));
        // Corner ids are counted as T items of 12 bytes, not 3T items of 4, so that the
        // multiplication by 3 happens inside Add's overflow check and not unchecked in GetIdCount.
        const uint64 Ids = Section.GetIndexMode() == EGeometryBufferIndexMode::CornerIds ? NumTriangles : Section.GetIdCount(NumVertices, NumTriangles);
        Add(Ids, Section.GetIndexMode() == EGeometryBufferIndexMode::CornerIds ? 3 * sizeof(int32) : sizeof(int32));
    }
};

// Copies bytewise because Dest need not be 8-byte aligned: with 3 vertices and 1 triangle, the
// layer count lands at offset 108.
uint8* WriteU64(uint8* Dest, uint64 Value)
{
    std::memcpy(Dest, &Value, sizeof(Value));
    return Dest + sizeof(Value);
}

uint8* WriteBytes(uint8* Dest, const void* Source, uint64 Bytes)
{
    // An absent array may have a null Source, which memcpy does not allow even for zero bytes.
    if (Bytes != 0)
    {
        std::memcpy(Dest, Source, Bytes);
    }
    return Dest + Bytes;
}
}

// On success Out points into Data, so the blob must outlive it and stay unchanged. On failure Out
// is reset, so no half-read counts or pointers remain.
bool UnpackGeometryBuffers(const uint8* Data, int64 Size, FGeometryBuffers& Out)
{
    Out = FGeometryBuffers();
    FBlobCursor Cursor(Data, Size);
    if (!ReadBuffers(Cursor, Out))
    {
        Out = FGeometryBuffers();
        return false;
    }
    return true;
}

// Returns the exact number of bytes PackGeometryBuffers writes, or -1 when there are too many
// sections or the sum passes INT64_MAX. For 3 vertices, 1 triangle and nothing optional: 24 + 72 +
// 12 + 8 + 8 + 8 + 24 = 156.
int64 ComputePackedGeometrySize(const FGeometryBuffers& Buffers)
{
    // Normals and UVs are fixed-size arrays, so their counts must be in range before the loops
    // below index them.
    if (Buffers.NumNormalSections > uint64(FGeometryBuffers::MaxNormalSections) || Buffers.NumUVSections > uint64(FGeometryBuffers::MaxUVSections))
    {
        return -1;
    }
    const uint64 V = Buffers.NumVertices, T = Buffers.NumTriangles;
    FSizeSum Sum;
    Sum.Add(3, sizeof(uint64));  // format, V, T
    Sum.Add(V, 3 * sizeof(double));
    Sum.Add(T, 3 * sizeof(int32));
    Sum.Add(sizeof(uint64));  // L
    uint64 LayerValues = 0;
    // Add checks only one multiplication, and layers times triangles times 4 needs two, so the
    // first is checked here.
    Sum.bOverflow = Sum.bOverflow || __builtin_mul_overflow(Buffers.NumLayers, T, &LayerValues);
    Sum.Add(LayerValues, sizeof(int32));
    Sum.Add(sizeof(uint64));  // material flag
    if (Buffers.MaterialIDs)
    {
        Sum.Add(T, sizeof(int32));
    }
    Sum.Add(sizeof(uint64));  // colour flag
    if (Buffers.Colors.GetElementCount() != 0)
    {
        Sum.AddSection(Buffers.Colors, V, T);
    }
    Sum.Add(3, sizeof(uint64));  // N, U, X
    for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
    {
        Sum.AddSection(Buffers.Normals[Index], V, T);
    }
    for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
    {
        Sum.AddSection(Buffers.UVs[Index], V, T);
    }
    // A null ExtraSections counts as no extras whatever NumExtraSections says, matching the zero
    // the writer stores. Stopping on overflow avoids walking the rest of a long list.
    for (uint64 Index = 0; Buffers.ExtraSections && Index < Buffers.NumExtraSections && !Sum.bOverflow; ++Index)
    {
        Sum.AddSection(Buffers.ExtraSections[Index], V, T);
    }
    return Sum.bOverflow ? -1 : int64(Sum.Total);
}

// Returns the address just past the section, where the next write continues. Nothing is checked,
// so Dest needs room for the descriptor, values and ids.
uint8* PackGeometryBufferSection(const FGeometryBufferSection& Section, uint64 NumVertices, uint64 NumTriangles, uint8* Dest)
{
    Dest = WriteU64(Dest, Section.Descriptor);
    Dest = WriteBytes(Dest, Section.Values, Section.GetLayoutValueCount() * sizeof(float));
    return WriteBytes(Dest, Section.Ids, Section.GetIdCount(NumVertices, NumTriangles) * sizeof(int32));
}

// Dest must hold at least the bytes given by ComputePackedGeometrySize, and that result must not
// be -1: the products here are unchecked and rely on it.
void PackGeometryBuffers(const FGeometryBuffers& Buffers, uint8* Dest)
{
    const uint64 V = Buffers.NumVertices, T = Buffers.NumTriangles;
    Dest = WriteU64(Dest, Buffers.Format);
    Dest = WriteU64(Dest, V);
    Dest = WriteBytes(Dest, Buffers.Positions, V * 3 * sizeof(double));
    Dest = WriteU64(Dest, T);
    Dest = WriteBytes(Dest, Buffers.Triangles, T * 3 * sizeof(int32));
    Dest = WriteU64(Dest, Buffers.NumLayers);
    Dest = WriteBytes(Dest, Buffers.Layers, Buffers.NumLayers * T * sizeof(int32));
    Dest = WriteU64(Dest, Buffers.MaterialIDs ? 1 : 0);
    if (Buffers.MaterialIDs)
    {
        Dest = WriteBytes(Dest, Buffers.MaterialIDs, T * sizeof(int32));
    }
    const bool bHasColors = Buffers.Colors.GetElementCount() != 0;
    Dest = WriteU64(Dest, bHasColors ? 1 : 0);
    if (bHasColors)
    {
        Dest = PackGeometryBufferSection(Buffers.Colors, V, T, Dest);
    }
    Dest = WriteU64(Dest, Buffers.NumNormalSections);
    for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
    {
        Dest = PackGeometryBufferSection(Buffers.Normals[Index], V, T, Dest);
    }
    Dest = WriteU64(Dest, Buffers.NumUVSections);
    for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
    {
        Dest = PackGeometryBufferSection(Buffers.UVs[Index], V, T, Dest);
    }
    const uint64 Extras = Buffers.ExtraSections ? Buffers.NumExtraSections : 0;
    Dest = WriteU64(Dest, Extras);
    for (uint64 Index = 0; Index < Extras; ++Index)
    {
        Dest = PackGeometryBufferSection(Buffers.ExtraSections[Index], V, T, Dest);
    }
}

bool PackGeometryBuffersToArray(const FGeometryBuffers& Buffers, std::vector<uint8>& Out)
{
    const int64 Size = ComputePackedGeometrySize(Buffers);
    // A negative size is the refusal from the size pass; testing it first also keeps it from
    // becoming a huge size_t in resize.
    if (Size < 0 || Size > MaxGeometryBlobSize)
    {
        Out.clear();
        return false;
    }
    Out.resize(size_t(Size));
    PackGeometryBuffers(Buffers, Out.data());
    return true;
}
