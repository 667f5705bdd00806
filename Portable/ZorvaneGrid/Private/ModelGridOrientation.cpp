/*
 * Turns a packed cell orientation into a quaternion through a table filled on first use. An entry
 * joins a tip, which takes +Z to the direction's axis, with a twist in quarter turns about that
 * axis. The vector and sign lookups supply the axis and twist sense while the table is built.
 */
#include "ZorvaneGrid/ModelGridOrientation.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ZV
{

namespace
{
// Indexed by the direction's integer value, so the order here must follow ModelGridAxisDirection.
constexpr Vector3d DirectionVectors[ModelGridNumDirections] = {
    {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
constexpr double TwistSigns[ModelGridNumDirections] = {1, -1, -1, -1, -1, 1};

Quaterniond ComputeOrientationQuaternion(ModelGridAxisDirection direction, ModelGridAxisRotation rotation)
{
    const Vector3d axis = GetCellDirectionVector(direction);
    // Quaternions take half the angle: rotation 1 with sign -1 turns by -90 degrees, so this is
    // -pi/4. Rotation 0 leaves the tip alone.
    const double halfAngle = 0.5 * double(static_cast<int>(rotation)) * GetCellDirectionTwistSign(direction) * (std::numbers::pi / 2.0);
    const double s = std::sin(halfAngle);
    const Quaterniond twist(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
    Quaterniond tip;
    tip.SetFromTo(Vector3d(0, 0, 1), axis);
    return tip * twist;
}

// Built once: the mesher asks for an orientation per shaped cell.
const std::array<Quaterniond, ModelGridNumOrientations>& OrientationTable()
{
    static const std::array<Quaterniond, ModelGridNumOrientations> table = [] {
        std::array<Quaterniond, ModelGridNumOrientations> result;
        // This layout must agree with GetCellOrientationIndex, which picks the entry on lookup.
        for (int d = 0; d < ModelGridNumDirections; ++d)
            for (int r = 0; r < ModelGridNumRotations; ++r)
                result[d * ModelGridNumRotations + r] =
                    ComputeOrientationQuaternion(static_cast<ModelGridAxisDirection>(d), static_cast<ModelGridAxisRotation>(r));
        return result;
    }();
    return table;
}
} // namespace

Vector3d GetCellDirectionVector(ModelGridAxisDirection direction)
{
    // An index past the last direction falls back to entry 0, +Z.
    const int index = static_cast<int>(direction);
    return index < ModelGridNumDirections ? DirectionVectors[index] : DirectionVectors[0];
}

double GetCellDirectionTwistSign(ModelGridAxisDirection direction)
{
    const int index = static_cast<int>(direction);
    return index < ModelGridNumDirections ? TwistSigns[index] : TwistSigns[0];
}

Quaterniond GetCellOrientationQuaternion(uint8_t packedOrientation)
{
    return OrientationTable()[GetCellOrientationIndex(GetPackedCellDirection(packedOrientation), GetPackedCellRotation(packedOrientation))];
}

} // namespace ZV
