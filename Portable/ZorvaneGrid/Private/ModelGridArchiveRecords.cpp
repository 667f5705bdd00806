/*
 * Turns the header and block key records into named byte runs of fixed size on an ISerializer, and
 * back. Vectors and boxes are first flattened into small arrays, so their stored form follows the
 * component order used here and not the memory layout of the types. Each record's write and read
 * functions must agree on names, sizes and order. A record that fails ends the chain and gives
 * false. Two box helpers support the range checks made on a header after it is read.
 */
#include "ModelGridArchiveRecords.h"

#include "ZorvaneCore/Serializer.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace ZV::ModelGridArchiveRecords
{

// Values go out as raw memory with no byte swapping, so a big-endian build would store the same
// numbers in a different form.
static_assert(std::endian::native == std::endian::little, "records hold little-endian integers and floats");

namespace
{
bool WriteInts(ISerializer& archive, const char* key, const int32_t* values, int count)
{
    // count is widened before the multiplication, so the byte size is computed in 64 bits: 6
    // values give 24 bytes.
    return archive.WriteBytes(key, values, uint64_t(count) * sizeof(int32_t));
}

bool WriteVector(ISerializer& archive, const char* key, const Vector3i& v)
{
    const int32_t values[3] = {v.x, v.y, v.z};
    return WriteInts(archive, key, values, 3);
}

bool WriteBox(ISerializer& archive, const char* key, const AxisBox3i& box)
{
    // Min comes before Max, and ReadBox relies on this order.
    const int32_t values[6] = {box.Min.x, box.Min.y, box.Min.z, box.Max.x, box.Max.y, box.Max.z};
    return WriteInts(archive, key, values, 6);
}

bool ReadVector(ISerializer& archive, const char* key, Vector3i& v)
{
    // Reading into a local array leaves v unchanged when the record cannot be read.
    int32_t values[3];
    if (!archive.ReadBytes(key, sizeof(values), values))
        return false;
    v = {values[0], values[1], values[2]};
    return true;
}

bool ReadBox(ISerializer& archive, const char* key, AxisBox3i& box)
{
    int32_t values[6];
    if (!archive.ReadBytes(key, sizeof(values), values))
        return false;
    box = AxisBox3i({values[0], values[1], values[2]}, {values[3], values[4], values[5]});
    return true;
}

void FormatBlockKey(char (&text)[32], uint64_t slot)
{
    // In the longest case, 5 letters, 20 digits for the largest 64-bit slot and the terminator
    // make 26 characters, so 32 does not cut a key short.
    std::snprintf(text, sizeof(text), "Block%llu", static_cast<unsigned long long>(slot));
}
} // namespace

bool WriteHeader(ISerializer& archive, const ModelGridArchiveHeader& header)
{
    const double dimensions[3] = {header.CellDimensions.x, header.CellDimensions.y, header.CellDimensions.z};
    return archive.WriteBytes("CellDimensions", dimensions, sizeof(dimensions)) && WriteVector(archive, "MinCoordCorner", header.MinCoordCorner) &&
           WriteBox(archive, "CellIndexBounds", header.CellIndexBounds) && WriteBox(archive, "AllocatedChunkBounds", header.AllocatedChunkBounds) &&
           WriteBox(archive, "ModifiedKeyBounds", header.ModifiedKeyBounds) && WriteVector(archive, "BlockDimensions", header.BlockDimensions) &&
           WriteVector(archive, "IndexDimensions", header.IndexDimensions) &&
           archive.WriteBytes("NumAllocatedBlocks", &header.NumAllocatedBlocks, sizeof(header.NumAllocatedBlocks));
}

// Fields are filled as they are read, so after false the header may mix stored and initial values
// and must not be used.
bool ReadHeader(ISerializer& archive, ModelGridArchiveHeader& header)
{
    double dimensions[3];
    if (!archive.ReadBytes("CellDimensions", sizeof(dimensions), dimensions))
        return false;
    header.CellDimensions = {dimensions[0], dimensions[1], dimensions[2]};
    return ReadVector(archive, "MinCoordCorner", header.MinCoordCorner) && ReadBox(archive, "CellIndexBounds", header.CellIndexBounds) &&
           ReadBox(archive, "AllocatedChunkBounds", header.AllocatedChunkBounds) && ReadBox(archive, "ModifiedKeyBounds", header.ModifiedKeyBounds) &&
           ReadVector(archive, "BlockDimensions", header.BlockDimensions) && ReadVector(archive, "IndexDimensions", header.IndexDimensions) &&
           archive.ReadBytes("NumAllocatedBlocks", sizeof(header.NumAllocatedBlocks), &header.NumAllocatedBlocks);
}

bool WriteBlockKey(ISerializer& archive, uint64_t slot, const Vector3i& blockKey)
{
    char key[32];
    FormatBlockKey(key, slot);
    // The fourth value brings the record to 16 bytes, the size ReadBlockKey asks for.
    const int32_t values[4] = {blockKey.x, blockKey.y, blockKey.z, 0};
    return WriteInts(archive, key, values, 4);
}

bool ReadBlockKey(ISerializer& archive, uint64_t slot, Vector3i& blockKey)
{
    char key[32];
    FormatBlockKey(key, slot);
    int32_t values[4];
    if (!archive.ReadBytes(key, sizeof(values), values))
        return false;
    blockKey = {values[0], values[1], values[2]};
    return true;
}

AxisBox3i NormalizeEmpty(const AxisBox3i& box)
{
    return box.IsEmpty() ? AxisBox3i::Empty() : box;
}

bool BoxWithin(const AxisBox3i& box, int64_t lowX, int64_t lowY, int64_t lowZ, int64_t highX, int64_t highY, int64_t highZ)
{
    // Both ends are inclusive: within 0 to 15, a Max.x of 15 passes and 16 fails.
    return box.Min.x >= lowX && box.Min.y >= lowY && box.Min.z >= lowZ && box.Max.x <= highX && box.Max.y <= highY && box.Max.z <= highZ;
}

} // namespace ZV::ModelGridArchiveRecords
