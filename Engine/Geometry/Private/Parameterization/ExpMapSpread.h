// The spreading of the discrete exponential map, written once for every vertex graph it runs on:
// the compact graph of the chart flattening, and the mesh itself for a local parameterisation, which
// then touches only the vertices the map reaches and their neighbours. A graph type offers
//     FVector3d Position(int32_t Index) const;
//     FVector3d Normal(int32_t Index) const;          // unit, or zero when it has none
//     bool IsValidIndex(int32_t Index) const;
//     void ForEachNeighbour(int32_t Index, Visitor);  // may hand out indices it never named before
// Normals are asked for once per reached vertex and nowhere else, so a graph may compute them late.
#pragma once

#include "ExpMapGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace UE::Geometry::ExpMap::Detail
{
/** What the spreading knows about one graph index. */
struct FSpreadVertex
{
    FVector2d UV = FVector2d(0, 0);
    /** The reached distance, -1 while not reached. */
    double Distance = -1.0;
    /** The best distance offered so far. */
    double Key = std::numeric_limits<double>::infinity();
    FVector3d Axis = FVector3d(0, 0, 0);
    /** The normal the map used, set when the vertex is reached. */
    FVector3d Normal = FVector3d(0, 0, 0);
    int32_t Parent = -1;
    /** 0 open, 1 reached, 2 beyond the stop distance. */
    uint8_t Done = 0;
    bool bSeed = false;
};

struct FSpreadQueued
{
    double Distance;
    int32_t Index;
    bool operator>(const FSpreadQueued& O) const { return Distance > O.Distance; }
};

inline FVector3d TangentAxis(const FVector3d& Axis, const FVector3d& Normal, const FVector3d& Fallback)
{
    FVector3d T = Axis - Normal * (Axis | Normal);
    if (!T.Normalize(1e-12))
    {
        T = Fallback - Normal * (Fallback | Normal);
        if (!T.Normalize(1e-12)) T = FVector3d(1, 0, 0);
    }
    return T;
}

/** The edge P->Q laid into the tangent plane of P at its full length, in P's axes (X, N ^ X). */
inline FVector2d EdgeInTangentPlane(const FVector3d& P, const FVector3d& Q, const FVector3d& N, const FVector3d& X)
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

/** Spreads the map from Seeds up to MaxDistance (inclusive). State is indexed by graph index and grows
    as indices are met; Order receives the reached indices by increasing distance. */
template <typename GraphType>
void SpreadExpMap(GraphType& Graph, const FFrame3d& SeedFrame, const std::vector<FExpMapSeed>& Seeds, double MaxDistance,
                  bool bUpwindAverage, std::vector<FSpreadVertex>& State, std::vector<int32_t>& Order)
{
    const FVector3d SeedX = SeedFrame.X(), SeedZ = SeedFrame.Z();
    Order.clear();
    const auto Touch = [&State](int32_t I) -> FSpreadVertex& {
        if (size_t(I) >= State.size()) State.resize(size_t(I) + 1);
        return State[size_t(I)];
    };
    const auto NormalOf = [&](int32_t I) {
        const FVector3d Nrm = Graph.Normal(I);
        return Nrm.SizeSquared() > 0.5 ? Nrm : SeedZ;
    };
    // A vertex's distance is the length of its parameter, shifted so that it agrees with the seeds'
    // own distances (which normally are their parameters' lengths, making the shift zero).
    double Offset = std::numeric_limits<double>::infinity();
    std::priority_queue<FSpreadQueued, std::vector<FSpreadQueued>, std::greater<FSpreadQueued>> Queue;
    for (const FExpMapSeed& Seed : Seeds)
    {
        if (Seed.Index < 0 || !Graph.IsValidIndex(Seed.Index) || !(Seed.Distance <= MaxDistance)) continue;
        FSpreadVertex& V = Touch(Seed.Index);
        if (Seed.Distance >= V.Key) continue;
        V.bSeed = true;
        V.Key = Seed.Distance;
        V.UV = Seed.UV;
        Offset = std::min(Offset, Seed.Distance - Seed.UV.Size());
        Queue.push({Seed.Distance, Seed.Index});
    }
    while (!Queue.empty())
    {
        const FSpreadQueued Top = Queue.top();
        Queue.pop();
        const int32_t I = Top.Index;
        if (State[size_t(I)].Done || Top.Distance > State[size_t(I)].Key) continue;
        const FVector3d PI = Graph.Position(I);
        FVector3d NI;
        if (State[size_t(I)].bSeed)
        {
            NI = NormalOf(I);
            State[size_t(I)].Axis = TangentAxis(UE::Math::TQuat<double>::FindBetweenNormals(SeedZ, NI).RotateVector(SeedX), NI, SeedX);
            State[size_t(I)].Distance = State[size_t(I)].Key;
        }
        else
        {
            const FSpreadVertex Parent = State[size_t(State[size_t(I)].Parent)];
            FVector2d UV = Parent.UV + EdgeInTangentPlane(Graph.Position(State[size_t(I)].Parent), PI, Parent.Normal, Parent.Axis);
            if (bUpwindAverage)
            {
                FVector2d Sum(0, 0);
                double WeightSum = 0;
                Graph.ForEachNeighbour(I, [&](int32_t Q) {
                    if (size_t(Q) >= State.size() || State[size_t(Q)].Done != 1) return;
                    const FSpreadVertex& Near = State[size_t(Q)];
                    const FVector3d PQ = Graph.Position(Q);
                    const double W = 1.0 / std::max((PI - PQ).SizeSquared(), 1e-300);
                    Sum += (Near.UV + EdgeInTangentPlane(PQ, PI, Near.Normal, Near.Axis)) * W;
                    WeightSum += W;
                });
                if (WeightSum > 0) UV = Sum * (1.0 / WeightSum);
            }
            const double Distance = UV.Size() + Offset;
            if (!(Distance <= MaxDistance))
            {
                State[size_t(I)].Done = 2; // beyond the stop distance: never reached
                continue;
            }
            NI = NormalOf(I);
            State[size_t(I)].UV = UV;
            State[size_t(I)].Distance = Distance;
            const FVector3d Carried = UE::Math::TQuat<double>::FindBetweenNormals(Parent.Normal, NI).RotateVector(Parent.Axis);
            State[size_t(I)].Axis = TangentAxis(Carried, NI, SeedX);
        }
        State[size_t(I)].Normal = NI;
        State[size_t(I)].Done = 1;
        Order.push_back(I);
        // Each neighbour's key: the length of the parameter this vertex would give it.
        const FSpreadVertex Reached = State[size_t(I)];
        Graph.ForEachNeighbour(I, [&](int32_t Q) {
            FSpreadVertex& V = Touch(Q);
            if (V.Done) return;
            const FVector2d Estimate = Reached.UV + EdgeInTangentPlane(PI, Graph.Position(Q), NI, Reached.Axis);
            // Never below this vertex's own distance, so the front only moves outwards.
            const double D = std::max(Estimate.Size() + Offset, Reached.Distance);
            if (D <= MaxDistance && D < V.Key)
            {
                V.Key = D;
                V.Parent = I;
                Queue.push({D, Q});
            }
        });
    }
}
} // namespace UE::Geometry::ExpMap::Detail
