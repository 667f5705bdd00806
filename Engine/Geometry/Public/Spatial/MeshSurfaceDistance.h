// Distances from the vertices of one mesh to the surface of another: for every vertex the nearest
// point on the other mesh's triangles, found through that mesh's AABB tree, in parallel over the
// vertices. This is the field a mesh comparison colours by, and its maximum is the one-sided
// Hausdorff distance measured at the vertices.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Transform.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{

struct FMeshSurfaceDistanceStatistics
{
    int32_t Count = 0;   // vertices measured
    double Max = 0.0;    // all stay 0 without vertices
    double Mean = 0.0;
    double RootMeanSquare = 0.0;
};

/** Writes, for every vertex ID of Source, its distance to TargetTree's mesh into DistancesOut (sized
    to Source's maximum vertex ID; unused IDs get -1). SourceToTarget maps Source's coordinates into
    the target mesh's space. False, with DistancesOut empty, when the tree is not valid or its mesh
    has no triangles. */
bool ComputeVertexDistancesToSurface(const FDynamicMesh3& Source, const FDynamicMeshAABBTree3& TargetTree,
                                     std::vector<double>& DistancesOut,
                                     const FTransform& SourceToTarget = FTransform::Identity);

/** Summary of a distance list as written above (entries below 0 are skipped). */
FMeshSurfaceDistanceStatistics SummarizeSurfaceDistances(const std::vector<double>& Distances);

} // namespace UE::Geometry
