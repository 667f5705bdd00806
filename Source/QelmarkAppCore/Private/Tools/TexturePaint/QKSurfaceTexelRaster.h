#pragma once

// Which texels of a texture lie on which UV triangle, found by rasterising the UV triangles: a
// texel whose centre lies in a triangle belongs to it (the lowest triangle ID where triangles
// overlap); a texel within two texel widths of covered texels takes the nearest of their triangles
// and the nearest point of its boundary, so brushes reach across chart edges. Every pass runs in
// parallel; the output is in row-major texel order and does not depend on scheduling.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/TexelTriangleMap.h"
#include "ZorvaneCore/UnsafeVector.h"

#include <vector>

namespace QK
{
/** UVs: two doubles per UV element; UVTriangles: three element indices per triangle ID (-1 for a
    triangle that is not covered). Positions are barycentric points of Mesh's triangles. */
void RasterizeSurfaceTexels(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<double>& UVs,
                            const std::vector<int32>& UVTriangles, int32 Width, int32 Height,
                            ZV::unsafe_vector<ZV::TexelSample>& OutTexels, ZV::AxisBox3d& OutBounds);
} // namespace QK
