#pragma once

#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGridCell.h"
#include "ZorvaneGrid/ModelGridOrientation.h"

#include <cstdint>

namespace ZV
{

// Searches over the 24 cell orientations: directions 0..5 outer, rotations 0..3 inner, first match
// wins. A search that finds nothing reports direction PlusZ and rotation Zero, which callers cannot
// tell apart from a real match of that orientation.

// The orientation whose local +Z lies within the 0.99 cosine of `up` and local +Y of `second`.
void FindCellOrientationForAxes(const Vector3d& up, const Vector3d& second, ModelGridAxisDirection& outDirection,
                                ModelGridAxisRotation& outRotation);

// The direction (rotation Zero) whose vector lies within the 0.99 cosine of `axis`.
void FindCellDirectionForAxis(const Vector3d& axis, ModelGridAxisDirection& outDirection);

// The orientation whose rotated main diagonal (1, 1, 1) lies within the 0.9 cosine of the unit vector `diagonal`.
void FindCellOrientationForDiagonal(const Vector3d& diagonal, ModelGridAxisDirection& outDirection,
                                    ModelGridAxisRotation& outRotation);

// Among the orientations whose local +Z lies within the 0.9 cosine of `up`, the one that turns the
// slope of a shaped cell (types 4..10) most directly against `view`, toward the viewer. Writes it
// into bits 0-2 (direction) and 3-4 (rotation) of `inOutPackedOrientation`, keeping bits 5-7.
// Other cell types leave the byte unchanged.
void FindCellOrientationFacingView(EModelGridCellType cellType, const Vector3d& up, const Vector3d& view,
                                   uint8_t& inOutPackedOrientation);

} // namespace ZV
