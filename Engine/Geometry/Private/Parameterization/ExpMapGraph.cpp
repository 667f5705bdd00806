// The discrete exponential map on a compact graph. Vertices are reached in order of the length of
// their parameter (the geodesic polar radius the map stands for). Each reached vertex keeps a tangent
// axis carried from its parent by the smallest rotation between their normals (a discrete parallel
// transport); a neighbour's parameter is the parent's plus the edge, laid into the parent's tangent
// plane at its full length and read in the carried axes. On developable surfaces this unrolls
// without stretch; on curved ones the error grows with distance, as an exponential map's does.
// The spreading itself is shared with the mesh-backed map (ExpMapSpread.h).
#include "ExpMapGraph.h"
#include "ExpMapSpread.h"

#include <cmath>
#include <limits>
#include <queue>

namespace UE::Geometry::ExpMap
{
namespace
{
struct FQueued
{
    double Distance;
    int32_t Index;
    bool operator>(const FQueued& O) const { return Distance > O.Distance; }
};
using FMinQueue = std::priority_queue<FQueued, std::vector<FQueued>, std::greater<FQueued>>;
} // namespace

void FExpMapGraph::Reserve(size_t NumVertices, size_t NumNeighbours)
{
    Positions.reserve(NumVertices);
    Normals.reserve(NumVertices);
    NeighbourStart.reserve(NumVertices + 1);
    Neighbours.reserve(NumNeighbours);
}

void SmoothNormals(FExpMapGraph& Graph, int32_t Rounds, double Alpha)
{
    if (Rounds <= 0 || Alpha <= 0) return;
    std::vector<FVector3d> Next(Graph.Normals.size());
    for (int32_t Round = 0; Round < Rounds; ++Round)
    {
        for (int32_t I = 0; I < Graph.Num(); ++I)
        {
            FVector3d Sum(0, 0, 0);
            for (int32_t K = Graph.NeighbourStart[size_t(I)]; K < Graph.NeighbourStart[size_t(I) + 1]; ++K)
                Sum += Graph.Normals[size_t(Graph.Neighbours[size_t(K)])];
            const FVector3d Own = Graph.Normals[size_t(I)];
            FVector3d Mean = Sum.GetSafeNormal(1e-12, Own);
            FVector3d Blend = Own * (1.0 - Alpha) + Mean * Alpha;
            Next[size_t(I)] = Blend.GetSafeNormal(1e-12, Own);
        }
        Graph.Normals.swap(Next);
    }
}

void ComputeDistances(const FExpMapGraph& Graph, const std::vector<FExpMapSeed>& Seeds, double MaxDistance, FExpMapResult& Out)
{
    const size_t N = size_t(Graph.Num());
    Out.UVs.clear();
    Out.Distances.assign(N, std::numeric_limits<double>::infinity());
    Out.Order.clear();
    std::vector<uint8_t> Done(N, 0);
    FMinQueue Queue;
    for (const FExpMapSeed& Seed : Seeds)
    {
        if (Seed.Index < 0 || size_t(Seed.Index) >= N || !(Seed.Distance <= MaxDistance)) continue;
        if (Seed.Distance < Out.Distances[size_t(Seed.Index)])
        {
            Out.Distances[size_t(Seed.Index)] = Seed.Distance;
            Queue.push({Seed.Distance, Seed.Index});
        }
    }
    while (!Queue.empty())
    {
        const FQueued Top = Queue.top();
        Queue.pop();
        if (Done[size_t(Top.Index)]) continue;
        Done[size_t(Top.Index)] = 1;
        Out.Order.push_back(Top.Index);
        const FVector3d P = Graph.Positions[size_t(Top.Index)];
        for (int32_t K = Graph.NeighbourStart[size_t(Top.Index)]; K < Graph.NeighbourStart[size_t(Top.Index) + 1]; ++K)
        {
            const int32_t Q = Graph.Neighbours[size_t(K)];
            if (Done[size_t(Q)]) continue;
            const double D = Top.Distance + (Graph.Positions[size_t(Q)] - P).Size();
            if (D <= MaxDistance && D < Out.Distances[size_t(Q)])
            {
                Out.Distances[size_t(Q)] = D;
                Queue.push({D, Q});
            }
        }
    }
    for (size_t I = 0; I < N; ++I)
        if (!Done[I]) Out.Distances[I] = -1;
}

namespace
{
/** The compact graph as the shared spreading reads it. */
struct FCompactGraph
{
    const FExpMapGraph& Graph;
    const FVector3d& Position(int32_t I) const { return Graph.Positions[size_t(I)]; }
    const FVector3d& Normal(int32_t I) const { return Graph.Normals[size_t(I)]; }
    bool IsValidIndex(int32_t I) const { return I >= 0 && I < Graph.Num(); }
    template <typename VisitorType> void ForEachNeighbour(int32_t I, VisitorType&& Visit) const
    {
        for (int32_t K = Graph.NeighbourStart[size_t(I)]; K < Graph.NeighbourStart[size_t(I) + 1]; ++K)
            Visit(Graph.Neighbours[size_t(K)]);
    }
};
} // namespace

void ComputeExpMap(const FExpMapGraph& Graph, const FFrame3d& SeedFrame, const std::vector<FExpMapSeed>& Seeds,
                   double MaxDistance, bool bUpwindAverage, FExpMapResult& Out)
{
    const size_t N = size_t(Graph.Num());
    std::vector<Detail::FSpreadVertex> State(N);
    FCompactGraph Compact{Graph};
    Detail::SpreadExpMap(Compact, SeedFrame, Seeds, MaxDistance, bUpwindAverage, State, Out.Order);
    Out.UVs.resize(N);
    Out.Distances.resize(N);
    for (size_t I = 0; I < N; ++I)
    {
        Out.UVs[I] = State[I].UV;
        Out.Distances[I] = State[I].Done == 1 ? State[I].Distance : -1.0;
    }
}
} // namespace UE::Geometry::ExpMap
