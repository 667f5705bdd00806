/*
 * Finds the cell orientation that fits given axes, a diagonal or a view by trying the candidates
 * in turn and testing where each takes a reference vector. The three exact searches stop at the
 * first match and fall back to PlusZ, with rotation Zero where they return one. The view search
 * instead scores the candidates that keep the cell upright and takes the best. Direction and
 * rotation order therefore decides between equal fits.
 */
#include "ZorvaneGrid/ModelGridOrientationSearch.h"

#include <cmath>

namespace ZV
{
namespace
{

Quaterniond OrientationRotation(int direction, int rotation)
{
    // Packing first means the search tests the same quaternion that a stored cell with this
    // orientation decodes to.
    return GetCellOrientationQuaternion(
        PackCellOrientation(ModelGridAxisDirection(direction), ModelGridAxisRotation(rotation)));
}

// The unrotated, unit-length normal of the sloping face. For the default, the rotated normal is
// the same vector the up test checks, so it adds nothing to tell candidates apart.
Vector3d SlopeNormal(EModelGridCellType cellType)
{
    switch (cellType)
    {
    case EModelGridCellType::Ramp:
    case EModelGridCellType::Peak:
        return Vector3d(0.0, 1.0, 1.0) / std::sqrt(2.0);
    case EModelGridCellType::Corner:
    case EModelGridCellType::CutCorner:
        return Vector3d(1.0, 1.0, 1.0) / std::sqrt(3.0);
    default:
        return Vector3d::UnitZ();
    }
}

} // namespace

void FindCellOrientationForAxes(const Vector3d& up, const Vector3d& second, ModelGridAxisDirection& outDirection,
                                ModelGridAxisRotation& outRotation)
{
    for (int direction = 0; direction < ModelGridNumDirections; ++direction)
        for (int rotation = 0; rotation < ModelGridNumRotations; ++rotation)
        {
            const Quaterniond r = OrientationRotation(direction, rotation);
            // Expects unit vectors at right angles to each other. The margin below 1 only absorbs
            // rounding, and a pair that no orientation meets ends in the fallback, which callers
            // cannot tell from a real PlusZ match.
            if (Dot(r.Rotate(Vector3d::UnitZ()), up) > 0.99 && Dot(r.Rotate(Vector3d::UnitY()), second) > 0.99)
            {
                outDirection = ModelGridAxisDirection(direction);
                outRotation = ModelGridAxisRotation(rotation);
                return;
            }
        }
    outDirection = ModelGridAxisDirection::PlusZ;
    outRotation = ModelGridAxisRotation::Zero;
}

void FindCellDirectionForAxis(const Vector3d& axis, ModelGridAxisDirection& outDirection)
{
    // Rotation 0 has no twist, so +Z lands on the direction's own axis.
    for (int direction = 0; direction < ModelGridNumDirections; ++direction)
        if (Dot(OrientationRotation(direction, 0).Rotate(Vector3d::UnitZ()), axis) > 0.99)
        {
            outDirection = ModelGridAxisDirection(direction);
            return;
        }
    outDirection = ModelGridAxisDirection::PlusZ;
}

void FindCellOrientationForDiagonal(const Vector3d& diagonal, ModelGridAxisDirection& outDirection,
                                    ModelGridAxisRotation& outRotation)
{
    for (int direction = 0; direction < ModelGridNumDirections; ++direction)
        for (int rotation = 0; rotation < ModelGridNumRotations; ++rotation)
        {
            const Vector3d rotated = OrientationRotation(direction, rotation).Rotate(Vector3d::One());
            // The factor is 1/sqrt(3), the inverse length of (1, 1, 1). A unit diagonal scores 1
            // when aligned and 1/3 when one sign differs; with components of 1 and -1 the scores
            // are about 1.73 and 0.58, so 0.9 separates both forms.
            if (Dot(rotated, diagonal) * 0.5773502691896258 > 0.9)
            {
                outDirection = ModelGridAxisDirection(direction);
                outRotation = ModelGridAxisRotation(rotation);
                return;
            }
        }
    outDirection = ModelGridAxisDirection::PlusZ;
    outRotation = ModelGridAxisRotation::Zero;
}

void FindCellOrientationFacingView(EModelGridCellType cellType, const Vector3d& up, const Vector3d& view,
                                   uint8_t& inOutPackedOrientation)
{
    if (!IsShapedCellType(cellType))
        return;
    const Vector3d slope = SlopeNormal(cellType);
    double bestScore = -1.0;
    int bestDirection = 0;
    int bestRotation = 0;
    for (int direction = 0; direction < ModelGridNumDirections; ++direction)
        for (int rotation = 0; rotation < ModelGridNumRotations; ++rotation)
        {
            const Quaterniond r = OrientationRotation(direction, rotation);
            if (Dot(r.Rotate(Vector3d::UnitZ()), up) < 0.9)
                continue;
            // Highest when the slope faces against the view: an unturned ramp seen along (0, -1,
            // 0) scores about 0.71. The strict comparison keeps the earlier candidate on a tie.
            const double score = -Dot(r.Rotate(slope), view);
            if (score > bestScore)
            {
                bestScore = score;
                bestDirection = direction;
                bestRotation = rotation;
            }
        }
    const uint8_t packed = PackCellOrientation(ModelGridAxisDirection(bestDirection), ModelGridAxisRotation(bestRotation));
    // Replaces the orientation and keeps the top three bits. If no candidate passed the up test,
    // direction 0 and rotation 0 are written.
    inOutPackedOrientation = uint8_t((inOutPackedOrientation & 0xE0) | packed);
}

} // namespace ZV
