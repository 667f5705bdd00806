// Whole-mesh measurements: surface area, enclosed volume, bounds and edge-length statistics. Each
// reads the mesh once, in parallel over its element ids, and allocates nothing that grows with it.
// Lengths are in the mesh's own units; a caller with a scaled object maps the mesh first.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/AxisAlignedBox.h"

#include <cstdint>

namespace UE::Geometry
{

struct FMeshEdgeLengthStatistics
{
    int32_t Count = 0;     // valid edges measured
    double Min = 0.0;      // all four stay 0 for a mesh without edges
    double Max = 0.0;
    double Mean = 0.0;
};

struct FMeshAreaVolume
{
    double Area = 0.0;
    /** Signed volume by the divergence theorem: positive when the triangles face outwards (the
        engine's winding). Meaningful for closed meshes; an open mesh gives the volume of the cone
        its surface spans with the origin. */
    double Volume = 0.0;
};

/** Area and volume together, in one pass. */
FMeshAreaVolume ComputeMeshAreaAndVolume(const FDynamicMesh3& Mesh);
/** The box of the vertices; an empty box for a mesh without vertices. */
FAxisAlignedBox3d ComputeMeshBounds(const FDynamicMesh3& Mesh);
/** Lengths of the mesh's edges. */
FMeshEdgeLengthStatistics ComputeEdgeLengthStatistics(const FDynamicMesh3& Mesh);

} // namespace UE::Geometry
