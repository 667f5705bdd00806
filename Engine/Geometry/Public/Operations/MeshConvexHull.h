// FMeshConvexHull: the convex hull of a mesh's vertices as a new compact mesh. The hull's vertices
// keep the order of the source vertex ids they come from. With bPostSimplify, a hull of more than
// MaxTargetFaceCount triangles is then reduced to the hull of its most prominent vertices, so it has
// at most that many triangles (never fewer than a tetrahedron's four) and stays convex and inside the
// full hull.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

namespace UE::Geometry
{
class FMeshConvexHull
{
public:
    explicit FMeshConvexHull(const FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    bool bPostSimplify = false;
    int32 MaxTargetFaceCount = 0;

    /** False (ConvexHull left empty) when the mesh is missing or its vertices span no volume. */
    bool Compute();

    FDynamicMesh3 ConvexHull;

private:
    const FDynamicMesh3* Mesh = nullptr;
};
} // namespace UE::Geometry
