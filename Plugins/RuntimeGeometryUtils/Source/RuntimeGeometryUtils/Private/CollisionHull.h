// The collision hull of an actor's mesh: the convex hull of all its vertices, reduced to at most
// min(MaxHullTriangles, 1000) triangles when MaxHullTriangles is above 0 and left whole otherwise.
#pragma once

#include "Operations/MeshConvexHull.h"

#include <algorithm>

namespace RTGUtils
{
/** False (Hull untouched) when the vertices span no volume. */
inline bool ComputeCollisionHull(const UE::Geometry::FDynamicMesh3& Mesh, int32 MaxHullTriangles, UE::Geometry::FDynamicMesh3& Hull)
{
    UE::Geometry::FMeshConvexHull Builder(&Mesh);
    if (MaxHullTriangles > 0)
    {
        Builder.bPostSimplify = true;
        Builder.MaxTargetFaceCount = std::min(MaxHullTriangles, 1000);
    }
    if (!Builder.Compute())
    {
        return false;
    }
    Hull = std::move(Builder.ConvexHull);
    return true;
}
} // namespace RTGUtils
