#pragma once

#include "ZorvaneGrid/ModelGridOrientation.h"

#include <cstdint>

namespace ZV
{

// How the size and offset indices of a shape parameter word map to fractions of the cell.
enum class ModelGridDimensionType : uint8_t
{
    Quarters = 0,
    Thirds = 1
};

// Layout of the 64-bit shape parameter word of a shaped cell (byte k is bits 8k..8k+7):
//   byte 0: bits 0-2 kept unchanged, bits 3-5 direction, bits 6-7 rotation
//   byte 1: bits 0-1 dimension mode (1 Thirds, else Quarters), bits 4-7 Z size index
//   byte 2: bits 0-3 X size index, bits 4-7 Y size index
//   bytes 3, 4, 5: bits 0-4 X, Y, Z offset index, bit 5 X, Y, Z mirror flag
//   byte 6: bits 0-3 cut parameter a, bits 4-7 cut parameter b
//   byte 7: bits 0-3 cut parameter c
namespace ModelGridCellParams
{
inline constexpr uint64_t OrientationMask = 0xF8;
inline constexpr int MirrorBitX = 29;
inline constexpr int MirrorBitY = 37;
inline constexpr int MirrorBitZ = 45;

constexpr uint8_t GetByte(uint64_t word, int index) { return static_cast<uint8_t>(word >> (8 * index)); }

// The packed orientation byte (direction in bits 0-2, rotation in bits 3-4).
constexpr uint8_t GetPackedOrientation(uint64_t word) { return static_cast<uint8_t>(GetByte(word, 0) >> 3); }
constexpr ModelGridAxisDirection GetDirection(uint64_t word) { return GetPackedCellDirection(GetPackedOrientation(word)); }
constexpr ModelGridAxisRotation GetRotation(uint64_t word) { return GetPackedCellRotation(GetPackedOrientation(word)); }

// The word with its orientation bits (3-7) replaced; every other bit is kept.
constexpr uint64_t WithOrientation(uint64_t word, ModelGridAxisDirection direction, ModelGridAxisRotation rotation)
{
    const uint64_t orientation = (uint64_t(direction) & 0x7) << 3 | (uint64_t(rotation) & 0x3) << 6;
    return (word & ~OrientationMask) | orientation;
}

constexpr ModelGridDimensionType GetDimensionType(uint64_t word)
{
    return (GetByte(word, 1) & 0x3) == 1 ? ModelGridDimensionType::Thirds : ModelGridDimensionType::Quarters;
}

// Size index 0..15 along axis 0 (X), 1 (Y) or 2 (Z).
constexpr int GetSizeIndex(uint64_t word, int axis)
{
    return axis == 0 ? (GetByte(word, 2) & 0xF) : axis == 1 ? (GetByte(word, 2) >> 4) : (GetByte(word, 1) >> 4);
}
// Offset index 0..31 along an axis.
constexpr int GetOffsetIndex(uint64_t word, int axis) { return GetByte(word, 3 + axis) & 0x1F; }
constexpr bool GetMirrorFlag(uint64_t word, int axis) { return (GetByte(word, 3 + axis) & 0x20) != 0; }

// Cut parameters of the parametric shapes, 0..15 each.
constexpr int GetCutA(uint64_t word) { return GetByte(word, 6) & 0xF; }
constexpr int GetCutB(uint64_t word) { return GetByte(word, 6) >> 4; }
constexpr int GetCutC(uint64_t word) { return GetByte(word, 7) & 0xF; }

// Fraction of the cell covered by a size index: (n + 1) / 16 in Quarters mode, a fixed table in Thirds.
double GetSizeFraction(int sizeIndex, ModelGridDimensionType type);
// Fraction of the cell an offset index moves the shape: v / 32 in Quarters, v / 24 in Thirds, within [0, 1].
double GetOffsetFraction(int offsetIndex, ModelGridDimensionType type);
// Fraction of an edge removed by a cut parameter: (p + 1) / 16.
constexpr double GetCutFraction(int cutParameter) { return double((cutParameter & 0xF) + 1) / 16.0; }
} // namespace ModelGridCellParams

// Full size, no offset, orientation 0.
constexpr uint64_t MakeDefaultShapedCellParams() { return 0xFFF000; }
// Full X and Y, half Z, resting on the cell floor.
constexpr uint64_t MakeDefaultSlabCellParams() { return 0xFF7000; }

} // namespace ZV
