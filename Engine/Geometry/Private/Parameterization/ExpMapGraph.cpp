// The discrete exponential map on a compact graph. Vertices are reached in order of the length of
// their parameter (the geodesic polar radius the map stands for). Each reached vertex keeps a tangent
// axis carried from its parent by the smallest rotation between their normals (a discrete parallel
// transport); a neighbour's parameter is the parent's plus the edge, laid into the parent's tangent
// plane at its full length and read in the carried axes. On developable surfaces this unrolls
// without stretch; on curved ones the error grows with distance, as an exponential map's does.
#include "ExpMapGraph.h"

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

FVector3d TangentAxis(const FVector3d& Axis, const FVector3d& Normal, const FVector3d& Fallback)
{
    FVector3d T = Axis - Normal * (Axis | Normal);
    if (!T.Normalize(1e-12))
    {
        T = Fallback - Normal * (Fallback | Normal);
        if (!T.Normalize(1e-12)) T = FVector3d(1, 0, 0);
    }
    return T;
}

// The edge P->Q laid into the tangent plane of P at its full length, in P's axes (X, N ^ X).
FVector2d EdgeInTangentPlane(const FVector3d& P, const FVector3d& Q, const FVector3d& N, const FVector3d& X)
{
    const FVector3d V = Q - P;
    const double Length = V.Size();
    FVector3d Flat = V - N * (V | N);
    const double FlatLength = Flat.Size();
    if (FlatLength < 1e-300) return FVector2d(0, 0);
    Flat *= Length / FlatLength;
    const FVector3d Y = N ^ X;
    return FVector2d(Flat | X, Flat | Y);
}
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

void ComputeExpMap(const FExpMapGraph& Graph, const FFrame3d& SeedFrame, const std::vector<FExpMapSeed>& Seeds,
                   double MaxDistance, bool bUpwindAverage, FExpMapResult& Out)
{
    const size_t N = size_t(Graph.Num());
    const FVector3d SeedX = SeedFrame.X(), SeedZ = SeedFrame.Z();
    Out.UVs.assign(N, FVector2d(0, 0));
    Out.Distances.assign(N, -1.0);
    Out.Order.clear();
    std::vector<FVector3d> Axis(N);
    std::vector<double> Key(N, std::numeric_limits<double>::infinity());
    std::vector<int32_t> Parent(N, -1);
    std::vector<uint8_t> Done(N, 0), IsSeed(N, 0);
    const auto NormalOf = [&](int32_t I) {
        const FVector3d& Nrm = Graph.Normals[size_t(I)];
        return Nrm.SizeSquared() > 0.5 ? Nrm : SeedZ;
    };
    // A vertex's distance is the length of its parameter, shifted so that it agrees with the seeds'
    // own distances (which normally are their parameters' lengths, making the shift zero).
    double Offset = std::numeric_limits<double>::infinity();
    FMinQueue Queue;
    for (const FExpMapSeed& Seed : Seeds)
    {
        if (Seed.Index < 0 || size_t(Seed.Index) >= N || !(Seed.Distance <= MaxDistance) || Seed.Distance >= Key[size_t(Seed.Index)]) continue;
        IsSeed[size_t(Seed.Index)] = 1;
        Key[size_t(Seed.Index)] = Seed.Distance;
        Out.UVs[size_t(Seed.Index)] = Seed.UV;
        Offset = std::min(Offset, Seed.Distance - Seed.UV.Size());
        Queue.push({Seed.Distance, Seed.Index});
    }
    if (Queue.empty()) return;
    while (!Queue.empty())
    {
        const FQueued Top = Queue.top();
        Queue.pop();
        const int32_t I = Top.Index;
        if (Done[size_t(I)] || Top.Distance > Key[size_t(I)]) continue;
        const FVector3d NI = NormalOf(I);
        const FVector3d PI = Graph.Positions[size_t(I)];
        if (IsSeed[size_t(I)])
        {
            Axis[size_t(I)] = TangentAxis(UE::Math::TQuat<double>::FindBetweenNormals(SeedZ, NI).RotateVector(SeedX), NI, SeedX);
            Out.Distances[size_t(I)] = Key[size_t(I)];
        }
        else
        {
            const int32_t P = Parent[size_t(I)];
            const FVector3d NP = NormalOf(P);
            FVector2d UV = Out.UVs[size_t(P)] + EdgeInTangentPlane(Graph.Positions[size_t(P)], PI, NP, Axis[size_t(P)]);
            if (bUpwindAverage)
            {
                FVector2d Sum(0, 0);
                double WeightSum = 0;
                for (int32_t K = Graph.NeighbourStart[size_t(I)]; K < Graph.NeighbourStart[size_t(I) + 1]; ++K)
                {
                    const int32_t Q = Graph.Neighbours[size_t(K)];
                    if (Done[size_t(Q)] != 1) continue;
                    const FVector3d PQ = Graph.Positions[size_t(Q)];
                    const double W = 1.0 / std::max((PI - PQ).SizeSquared(), 1e-300);
                    Sum += (Out.UVs[size_t(Q)] + EdgeInTangentPlane(PQ, PI, NormalOf(Q), Axis[size_t(Q)])) * W;
                    WeightSum += W;
                }
                if (WeightSum > 0) UV = Sum * (1.0 / WeightSum);
            }
            const double Distance = UV.Size() + Offset;
            if (!(Distance <= MaxDistance))
            {
                Done[size_t(I)] = 2; // beyond the stop distance: never reached
                continue;
            }
            Out.UVs[size_t(I)] = UV;
            Out.Distances[size_t(I)] = Distance;
            const FVector3d Carried = UE::Math::TQuat<double>::FindBetweenNormals(NP, NI).RotateVector(Axis[size_t(P)]);
            Axis[size_t(I)] = TangentAxis(Carried, NI, SeedX);
        }
        Done[size_t(I)] = 1;
        Out.Order.push_back(I);
        // Each neighbour's key: the length of the parameter this vertex would give it.
        for (int32_t K = Graph.NeighbourStart[size_t(I)]; K < Graph.NeighbourStart[size_t(I) + 1]; ++K)
        {
            const int32_t Q = Graph.Neighbours[size_t(K)];
            if (Done[size_t(Q)]) continue;
            const FVector2d Estimate = Out.UVs[size_t(I)] + EdgeInTangentPlane(PI, Graph.Positions[size_t(Q)], NI, Axis[size_t(I)]);
            // Never below this vertex's own distance, so the front only moves outwards.
            const double D = std::max(Estimate.Size() + Offset, Out.Distances[size_t(I)]);
            if (D <= MaxDistance && D < Key[size_t(Q)])
            {
                Key[size_t(Q)] = D;
                Parent[size_t(Q)] = I;
                Queue.push({D, Q});
            }
        }
    }
}
} // namespace UE::Geometry::ExpMap
