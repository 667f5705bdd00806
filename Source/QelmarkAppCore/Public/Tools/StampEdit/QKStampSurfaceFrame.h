#pragma once

// The surface frame of the stamp-based edit tool at a point of a mesh: Z along the interpolated
// surface normal, Y turned onto the mesh's local +Z projected into the tangent plane ("up" on the
// surface), so a stamp on a wall stands upright; a normal along +-Z keeps the shortest rotation from
// +Z. Local space of the mesh throughout.

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"

namespace QK
{
/** The frame at LocalPoint on triangle TriangleID, then turned by RotationDegrees about its normal
    (counter-clockwise seen from the side the normal points to). */
UE::Geometry::FFrame3d MakeStampSurfaceFrame(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& LocalPoint,
                                             double RotationDegrees = 0.0);
} // namespace QK
