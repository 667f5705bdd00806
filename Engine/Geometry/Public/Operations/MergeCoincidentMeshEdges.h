// FMergeCoincidentMeshEdges: welds pairs of boundary edges whose end points coincide (within a
// tolerance) and which run in opposite directions, as a triangle soup or a mesh split at seams needs.
// ClusterCoincidentPoints: the grouping of nearby points that the weld and fast soup builders share.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace UE::Geometry
{
/** Gives every point the index of the first point (in input order) of its cluster: points closer
    than Tolerance on every axis join one cluster (transitively); a point with a non-finite coordinate
    stays alone. RepresentativeOut[i] <= i. Runs in
    parallel; allocates only the output and its own scratch arrays. */
void ClusterCoincidentPoints(std::span<const FVector3d> Points, double Tolerance, std::vector<int32_t>& RepresentativeOut);
/** The same clusters for the points Points[i] * Scale, taking float points (a triangle soup's
    corners) without making a double copy of all of them. */
void ClusterCoincidentPoints(std::span<const FVector3f> Points, double Scale, double Tolerance, std::vector<int32_t>& RepresentativeOut);

class FMergeCoincidentMeshEdges
{
public:
    explicit FMergeCoincidentMeshEdges(FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    /** End points closer than this (per axis) count as coincident. */
    double MergeVertexTolerance = 1e-6;
    /** Cell size of the point search; 0 chooses it from MergeVertexTolerance. */
    double MergeSearchTolerance = 0.0;
    /** Merge only edges that have exactly one coincident partner. */
    bool OnlyUniquePairs = false;
    /** After a merge, joins the attribute elements on both sides of the edge that hold equal values. */
    bool bWeldAttrsOnMergedEdges = false;

    /** Number of edge pairs welded by the last Apply. */
    int32_t MergedEdgesCount = 0;

    /** Welds every coincident pair it can; pairs whose weld would break the mesh stay open.
        Returns true (the mesh stays valid whatever the input). */
    bool Apply();

private:
    void WeldAttributesAcross(int32_t EdgeID);

    FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
