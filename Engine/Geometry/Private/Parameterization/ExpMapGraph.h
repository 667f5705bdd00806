// FExpMapGraph and ComputeExpMapOnGraph: the discrete exponential map on a compact vertex graph
// (positions, unit normals, neighbour lists), shared by the local parameterisation of a mesh and the
// chart flattening of the patch-based UV generator, so that both spread in exactly the same way.
// Seeds carry their parameter and distance; the rest is reached by increasing distance (the length
// of its parameter) and gets its parameter by carrying the seed frame along the surface.
#pragma once

#include "Math/Frame3.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry::ExpMap
{
struct FExpMapGraph
{
    std::vector<FVector3d> Positions;
    std::vector<FVector3d> Normals;   // unit; a zero normal is replaced by the seed frame's
    std::vector<int32_t> NeighbourStart; // size Positions.size() + 1 (CSR)
    std::vector<int32_t> Neighbours;

    int32_t Num() const { return int32_t(Positions.size()); }
    void Reserve(size_t NumVertices, size_t NumNeighbours);
};

struct FExpMapSeed
{
    int32_t Index = -1; // graph index
    FVector2d UV;
    double Distance = 0;
};

/** Output per graph index; Distance < 0 marks an index that was not reached. */
struct FExpMapResult
{
    std::vector<FVector2d> UVs;
    std::vector<double> Distances;
    std::vector<int32_t> Order; // reached indices by increasing distance
};

/** Smooths the normals in place for Rounds rounds: each moves by Alpha towards its neighbours' mean. */
void SmoothNormals(FExpMapGraph& Graph, int32_t Rounds, double Alpha);

/** Dijkstra from the seeds over edge lengths up to MaxDistance (inclusive), filling Distances and Order
    only (UVs are left empty). Used to find the region a bounded map will cover. */
void ComputeDistances(const FExpMapGraph& Graph, const std::vector<FExpMapSeed>& Seeds, double MaxDistance, FExpMapResult& Out);

/** The map itself, up to MaxDistance (inclusive). bUpwindAverage averages the estimates of every already-reached neighbour (weighted
    by inverse squared edge length) instead of taking the nearest parent's alone; it is smoother and
    less sensitive to the mesh's edge layout. */
void ComputeExpMap(const FExpMapGraph& Graph, const FFrame3d& SeedFrame, const std::vector<FExpMapSeed>& Seeds,
                   double MaxDistance, bool bUpwindAverage, FExpMapResult& Out);
} // namespace UE::Geometry::ExpMap
