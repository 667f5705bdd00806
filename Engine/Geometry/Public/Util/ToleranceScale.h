#pragma once

// The size that tolerances relative to a model are measured against, so that an operation does not
// depend on the model's units: rounding in computed points grows with the size of the coordinates,
// features with the model's extent, and the larger of the two stands for both. Zero for an empty box.

#include "Math/AxisAlignedBox.h"

namespace UE::Geometry
{
class FDynamicMesh3;

/** The larger of the box's largest extent and its largest absolute coordinate; 0 when it is empty. */
double ToleranceScaleOf(const FAxisAlignedBox3d& Box);

/** ToleranceScaleOf the bounds of the mesh's live vertices. */
double ToleranceScaleOf(const FDynamicMesh3& Mesh);
} // namespace UE::Geometry
