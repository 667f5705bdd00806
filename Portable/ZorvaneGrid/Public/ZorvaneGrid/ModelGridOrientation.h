#pragma once

#include "ZorvaneCore/Quaterniond.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>

namespace ZV
{

// The axis a shaped cell's local +Z points along when its rotation is Zero.
enum class ModelGridAxisDirection : uint8_t
{
    PlusZ = 0,
    PlusY = 1,
    PlusX = 2,
    MinusX = 3,
    MinusY = 4,
    MinusZ = 5
};

// Quarter turns about the direction axis, applied before the shape is tipped onto its direction.
enum class ModelGridAxisRotation : uint8_t
{
    Zero = 0,
    Ninety = 1,
    OneEighty = 2,
    TwoSeventy = 3
};

inline constexpr int ModelGridNumDirections = 6;
inline constexpr int ModelGridNumRotations = 4;
inline constexpr int ModelGridNumOrientations = ModelGridNumDirections * ModelGridNumRotations;

// A packed orientation byte holds the direction in bits 0-2 and the rotation in bits 3-4; bits 5-7
// are ignored. It equals byte 0 of a shape parameter word shifted right by 3.
constexpr uint8_t PackCellOrientation(ModelGridAxisDirection direction, ModelGridAxisRotation rotation)
{
    return static_cast<uint8_t>((static_cast<uint8_t>(direction) & 0x7) | ((static_cast<uint8_t>(rotation) & 0x3) << 3));
}

// Direction of a packed orientation. The values 6 and 7 name no direction; they read as PlusZ so
// that a word written elsewhere can never select a rotation outside the 24.
constexpr ModelGridAxisDirection GetPackedCellDirection(uint8_t packedOrientation)
{
    const uint8_t direction = packedOrientation & 0x7;
    return direction < ModelGridNumDirections ? static_cast<ModelGridAxisDirection>(direction) : ModelGridAxisDirection::PlusZ;
}

constexpr ModelGridAxisRotation GetPackedCellRotation(uint8_t packedOrientation)
{
    return static_cast<ModelGridAxisRotation>((packedOrientation >> 3) & 0x3);
}

// Index 0..23 of an orientation: direction * 4 + rotation.
constexpr int GetCellOrientationIndex(ModelGridAxisDirection direction, ModelGridAxisRotation rotation)
{
    return static_cast<int>(direction) * ModelGridNumRotations + static_cast<int>(rotation);
}

// Unit vector of a direction: (0,0,1), (0,1,0), (1,0,0), (-1,0,0), (0,-1,0), (0,0,-1).
Vector3d GetCellDirectionVector(ModelGridAxisDirection direction);
// Sign of the quarter turns about a direction: +1 for PlusZ and MinusZ, -1 for the others.
double GetCellDirectionTwistSign(ModelGridAxisDirection direction);

// Rotation of a packed orientation: F * T, where T turns rotation * twist sign * 90 degrees about
// the direction vector and F = SetFromTo(+Z, direction vector); T acts first. The 24 results are
// distinct signed permutations; stored grids rely on them, so they never change.
Quaterniond GetCellOrientationQuaternion(uint8_t packedOrientation);

} // namespace ZV
