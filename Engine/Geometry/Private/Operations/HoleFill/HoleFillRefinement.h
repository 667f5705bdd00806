// The smooth fill's refinement: the fill triangles (and, when allowed, rings of the surface around
// them) are split until no inner edge is longer than 4/3 of the target length, with Delaunay edge
// flips and light smoothing of the new vertices after each pass. Edges on the region's border are
// never split, so the surface outside the region keeps its triangles.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Util/ProgressCancel.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FFillRefinement
{
    double TargetEdgeLength = 1.0;
    int32_t MaxPasses = 24;
    /** A guard against runaway refinement of huge holes at a tiny target length. */
    int32_t MaxNewVertices = 250000;

    /** Region grows by the split triangles; NewVertices receives the vertices the splits add.
        False when cancelled (the mesh is then partly refined: callers work on a copy). */
    bool Refine(FDynamicMesh3& Mesh, std::vector<int32_t>& Region, std::vector<int32_t>& NewVertices, FProgressCancel* Progress) const;
};

// The vertices within Width rings of Seeds (the seeds are ring 1), walking only over triangles that
// Blocked does not mark; ring numbers go to RingOut (0: outside).
void CollectVertexRings(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Seeds, int32_t Width, const std::vector<uint8_t>& BlockedTriangles,
                        std::vector<int32_t>& VerticesOut, std::vector<int32_t>& RingOut);
} // namespace UE::Geometry
