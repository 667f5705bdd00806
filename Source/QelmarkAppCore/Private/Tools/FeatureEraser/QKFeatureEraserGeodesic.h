#pragma once

// Small surface queries shared by the flattening and the infill picture: a geometry-only sub-mesh
// of some triangles, the region's geodesic centre (the vertex farthest over the edges from its
// longest boundary loop), and the seed frame an exponential map starts from at a vertex.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"

#include <vector>

namespace QK::FeatureEraser::Detail
{
/** Positions and triangles of Triangles of Source (invalid ids skipped); TriangleMapOut[i] is the
    source id of sub-mesh triangle i, VertexMapOut[v] the source id of sub-mesh vertex v. */
UE::Geometry::FDynamicMesh3 ExtractGeometry(const UE::Geometry::FDynamicMesh3& Source, const std::vector<int32>& Triangles,
                                            std::vector<int32>& TriangleMapOut, std::vector<int32>& VertexMapOut);

/** The vertex whose shortest edge path to the longest boundary loop is longest; -1 when the mesh
    has no vertex. A closed mesh (no loop) answers its first vertex. */
int32 FindGeodesicCentreVertex(const UE::Geometry::FDynamicMesh3& Mesh);

/** The frame at Origin with Z = Normal and X following world X projected onto the plane, or world Y
    when |cos(Normal, X)| > 0.95. */
UE::Geometry::FFrame3d MakeSeedFrame(const FVector3d& Origin, const FVector3d& Normal);
} // namespace QK::FeatureEraser::Detail
