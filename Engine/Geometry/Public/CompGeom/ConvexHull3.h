// FConvexHull3d: the convex hull of a 3D point set by quickhull. The result is a closed triangle mesh
// whose triangles index the input points and face outwards (their normals, in the engine's winding,
// point away from the hull). Points closer than a scale-relative tolerance to a face count as on it,
// so coplanar and repeated points add no slivers. With MaxVertices set, the hull is grown from the
// points that stand out most (farthest first) and stops at that many vertices: an inscribed hull of
// at most 2 · MaxVertices − 4 triangles, since every hull vertex lies on a closed triangulated sphere.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector.h"

#include <span>
#include <vector>

namespace UE::Geometry
{
class FConvexHull3d
{
public:
    /** Hull vertices to stop at (at least 4); 0 for the full hull. */
    int32 MaxVertices = 0;

    /** False (no triangles) when the points span no volume: fewer than four, or all on one plane. */
    bool Solve(std::span<const FVector3d> Points);

    /** Outward triangles, as indices into the solved points. */
    const std::vector<FIndex3i>& GetTriangles() const { return Triangles; }

private:
    std::vector<FIndex3i> Triangles;
};
} // namespace UE::Geometry
