#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>

namespace ZV
{

class ISerializer;

// The header records every grid archive version shares, in stored order after the version record.
struct ModelGridArchiveHeader
{
    Vector3d CellDimensions;
    Vector3i MinCoordCorner;
    AxisBox3i CellIndexBounds;
    AxisBox3i AllocatedChunkBounds;
    AxisBox3i ModifiedKeyBounds;
    Vector3i BlockDimensions;
    Vector3i IndexDimensions;
    uint64_t NumAllocatedBlocks = 0;
};

namespace ModelGridArchiveRecords
{
inline constexpr const char* VersionKey = "ModelGrid_Version";
inline constexpr const char* CompressionKey = "BlockCompressionType";
inline constexpr int32_t RunLengthCompression = 1;

bool WriteHeader(ISerializer& archive, const ModelGridArchiveHeader& header);
bool ReadHeader(ISerializer& archive, ModelGridArchiveHeader& header);

// "Block%d" with the slot number: the block key and a fourth value (0 when written, ignored when read).
bool WriteBlockKey(ISerializer& archive, uint64_t slot, const Vector3i& blockKey);
bool ReadBlockKey(ISerializer& archive, uint64_t slot, Vector3i& blockKey);

// A box with any empty axis as the canonical empty box, so no loop over it can run away.
AxisBox3i NormalizeEmpty(const AxisBox3i& box);
// Whether a non-empty box lies inside [low, high] on every axis (64-bit arithmetic).
bool BoxWithin(const AxisBox3i& box, int64_t lowX, int64_t lowY, int64_t lowZ, int64_t highX, int64_t highY, int64_t highZ);
} // namespace ModelGridArchiveRecords

} // namespace ZV
