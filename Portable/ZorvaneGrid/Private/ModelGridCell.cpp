/*
 * Builds default cells, places a cell's shape inside its box and turns cells by quarter turns. The
 * packed CellData word links these tasks: the ModelGridCellParams helpers read size, offset,
 * mirror flags and orientation from it. GetShapeTransform appends its steps to the caller's
 * transform in a fixed order: scale, shift, then rotation and mirroring about the centre.
 * RotateOrientation works the other way, searching for the packed orientation that matches a
 * computed rotation.
 */
#include "ZorvaneGrid/ModelGridCell.h"

#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

#include <cmath>
#include <numbers>

namespace ZV
{

namespace
{
constexpr uint64_t DefaultCornerCutParams = 0x777000000FFF000ull;
constexpr uint64_t DefaultEdgeChamferParams = 0x77000000FFF000ull;
constexpr uint64_t DefaultFilledParams = 0xFFFFFFFFull;
// Orientations are signed permutations, so a true match has |dot| = 1 up to rounding.
constexpr double OrientationMatchDot = 0.99999999;

Vector3d Abs(const Vector3d& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// This tests a numeric range, so the order of the enum values matters: a type placed between Slab
// and Cylinder becomes rotatable.
bool CanRotate(EModelGridCellType type)
{
    return uint32_t(type) >= uint32_t(EModelGridCellType::Slab) && uint32_t(type) <= uint32_t(EModelGridCellType::Cylinder);
}
} // namespace

ModelGridCell ModelGridCell::MakeDefault(EModelGridCellType type)
{
    ModelGridCell cell;
    cell.CellType = type;
    cell.Color = {255, 255, 255, 255};
    switch (type)
    {
    case EModelGridCellType::Slab:
        cell.CellData = MakeDefaultSlabCellParams();
        break;
    case EModelGridCellType::Ramp:
    case EModelGridCellType::Corner:
    case EModelGridCellType::Pyramid:
    case EModelGridCellType::Peak:
    case EModelGridCellType::Cylinder:
    case EModelGridCellType::CutCorner:
        cell.CellData = MakeDefaultShapedCellParams();
        break;
    case EModelGridCellType::ParametricCornerCut:
        cell.CellData = DefaultCornerCutParams;
        break;
    case EModelGridCellType::ParametricEdgeChamfer:
        cell.CellData = DefaultEdgeChamferParams;
        break;
    default:
        // A type without a case above comes back as Filled, so the result's type can differ from
        // the one asked for.
        cell.CellType = EModelGridCellType::Filled;
        cell.CellData = DefaultFilledParams;
        break;
    }
    return cell;
}

Vector3d ModelGridCell::GetLocalExtents(const Vector3d& v, ModelGridAxisDirection direction, ModelGridAxisRotation rotation)
{
    // Orientations only swap and flip axes, so the absolute value is v with its components
    // reordered: (1, 2, 3) under a quarter turn about X gives (1, 3, 2).
    return Abs(GetCellOrientationQuaternion(PackCellOrientation(direction, rotation)).InverseRotate(v));
}

void ModelGridCell::GetShapeTransform(const ModelGridCell& cell, const Vector3d& d, ModelGridCellTransform& transform, bool bFullSize)
{
    // Types without a shape leave the caller's transform untouched.
    if (!HasCellShape(cell.CellType))
        return;
    namespace P = ModelGridCellParams;
    const uint64_t word = cell.CellData;
    const ModelGridDimensionType mode = P::GetDimensionType(word);

    Vector3d size(1, 1, 1);
    Vector3d offset;
    bool mirror[3] = {};
    for (int axis = 0; axis < 3; ++axis)
    {
        // With bFullSize the size stays 1 but the offset is still read; the clamp below then
        // brings a positive offset down to 0.
        if (!bFullSize)
            size[axis] = P::GetSizeFraction(P::GetSizeIndex(word, axis), mode);
        offset[axis] = P::GetOffsetFraction(P::GetOffsetIndex(word, axis), mode);
        mirror[axis] = P::GetMirrorFlag(word, axis);
    }

    const uint8_t packed = P::GetPackedOrientation(word);
    const ModelGridAxisDirection direction = P::GetDirection(word);
    const ModelGridAxisRotation rotation = P::GetRotation(word);
    const Quaterniond orientation = GetCellOrientationQuaternion(packed);
    // e is the cell's size along the shape's own axes, before rotation. With d = (1, 2, 4) and a
    // quarter turn about X, e = (1, 4, 2), so a full-size shape is scaled by 2 in y and 0.5 in z,
    // and the rotation then makes it fill d again. No component of d may be zero, as the scale
    // divides by each.
    const Vector3d e = Abs(orientation.InverseRotate(d));

    // The cached shape is built at size d; in its local frame it must span e * size.
    transform.AppendScale({e.x / d.x * size.x, e.y / d.y * size.y, e.z / d.z * size.z});
    // The offset is clamped so that the shape stays inside the cell.
    Vector3d shift;
    // For e = 2, size 0.5 and offset 0.75, the free room is 1 and the wanted shift 1.5, so the
    // shape moves by 1 and ends at the cell's edge.
    for (int axis = 0; axis < 3; ++axis)
        shift[axis] = std::fmin(e[axis] - e[axis] * size[axis], e[axis] * offset[axis]);
    transform.AppendTranslation(shift);

    const bool bRotated = direction != ModelGridAxisDirection::PlusZ || rotation != ModelGridAxisRotation::Zero;
    const bool bMirrored = mirror[0] || mirror[1] || mirror[2];
    // With neither step to do, moving to the centre and back would cancel out.
    if (!bRotated && !bMirrored)
        return;
    // Rotation and mirroring turn about the cell centre; mirroring follows the rotation, along grid axes.
    transform.AppendTranslation(e * -0.5);
    if (bRotated)
        transform.AppendRotation(orientation);
    if (bMirrored)
        transform.AppendScale({mirror[0] ? -1.0 : 1.0, mirror[1] ? -1.0 : 1.0, mirror[2] ? -1.0 : 1.0});
    // The way back uses d, not e, because after the rotation the extents lie along the grid axes
    // again.
    transform.AppendTranslation(d * 0.5);
}

bool ModelGridCell::RotateOrientation(ModelGridCell& cell, int axis, int quarterTurns)
{
    // A refused type or axis, or a search without a match, returns false with the cell unchanged.
    if (!CanRotate(cell.CellType) || axis < 0 || axis > 2)
        return false;
    const Quaterniond current = GetCellOrientationQuaternion(ModelGridCellParams::GetPackedOrientation(cell.CellData));
    // A quaternion holds half the turn angle, so a quarter turn of pi / 2 enters as pi / 4; one
    // turn about X gives x and w of about 0.7071. Negative counts turn the other way.
    const double halfAngle = double(quarterTurns) * (std::numbers::pi / 4.0);
    Vector3d turnAxis;
    turnAxis[axis] = std::sin(halfAngle);
    const Quaterniond turned = Quaterniond(turnAxis.x, turnAxis.y, turnAxis.z, std::cos(halfAngle)) * current;

    for (int d = 0; d < ModelGridNumDirections; ++d)
        for (int r = 0; r < ModelGridNumRotations; ++r)
        {
            const auto direction = static_cast<ModelGridAxisDirection>(d);
            const auto rotation = static_cast<ModelGridAxisRotation>(r);
            const Quaterniond c = GetCellOrientationQuaternion(PackCellOrientation(direction, rotation));
            const double dot = c.x * turned.x + c.y * turned.y + c.z * turned.z + c.w * turned.w;
            // q and -q are the same rotation, hence the absolute value: four quarter turns give w
            // = -1 and a dot of -1 with the starting orientation, which still matches.
            if (std::fabs(dot) > OrientationMatchDot)
            {
                cell.CellData = ModelGridCellParams::WithOrientation(cell.CellData, direction, rotation);
                return true;
            }
        }
    return false;
}

} // namespace ZV
