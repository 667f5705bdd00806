// The smooth fill's refinement: the fill triangles (and, when allowed, rings of the surface around
// them) are split until no inner edge is longer than LongestToTarget times the target length, with
// Delaunay edge flips and light smoothing of the new vertices after each pass, so that the inner
// edges come out the target length on average. Edges on the region's border are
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
    /** The mean inner edge length wanted. */
    double TargetEdgeLength = 1.0;
    /** Halving every edge above a limit, then flipping and evening out, leaves edges that average
        about 5/8 of the limit: the limit is set this far above the target. */
    static constexpr double LongestToTarget = 1.6;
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
