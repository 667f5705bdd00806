// FMeshLocalParam: the shared exponential-map spreading run on the mesh itself, touching only the
// vertices the map reaches and their neighbours and computing normals for the reached ones alone.
// Where the whole region must be known first (smoothed normals, the planar projection), a distance
// front over the mesh gathers it into a compact graph with its normals.
#include "Parameterization/MeshLocalParam.h"

#include "DynamicMesh/MeshNormals.h"
#include "ExpMapGraph.h"
#include "ExpMapSpread.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

namespace UE::Geometry
{
namespace
{
constexpr double RegionMargin = 1.6;

struct FQueued
{
    double Distance;
    int32_t VertexID;
    bool operator>(const FQueued& O) const { return Distance > O.Distance; }
};

// Per-vertex working values of one map, indexed by vertex id and validated by a generation stamp,
// so that a call touches only its region's entries: no hashing, and no clearing of arrays the size
// of the whole mesh. One per thread, reused across calls.
struct FVertexScratch
{
    std::vector<uint32_t> SeenStamp, DoneStamp;
    std::vector<double> Best;
    std::vector<int32_t> Index;
    uint32_t Generation = 0;

    void Begin(int32_t MaxVertexID)
    {
        const size_t Size = size_t(std::max(MaxVertexID, 0));
        if (SeenStamp.size() < Size)
        {
            SeenStamp.resize(Size, 0);
            DoneStamp.resize(Size, 0);
            Best.resize(Size);
            Index.resize(Size);
        }
        if (++Generation == 0)
        {
            std::fill(SeenStamp.begin(), SeenStamp.end(), 0u);
            std::fill(DoneStamp.begin(), DoneStamp.end(), 0u);
            Generation = 1;
        }
    }
    bool IsSeen(int32_t V) const { return SeenStamp[size_t(V)] == Generation; }
    bool IsDone(int32_t V) const { return DoneStamp[size_t(V)] == Generation; }
    void Offer(int32_t V, double D)
    {
        SeenStamp[size_t(V)] = Generation;
        Best[size_t(V)] = D;
    }
};

FVertexScratch& Scratch()
{
    thread_local FVertexScratch Instance;
    return Instance;
}

// Region vertices by increasing edge-path distance from the seeds, up to MaxDistance; each one's
// position in the result is left in the scratch's Index.
std::vector<int32_t> CollectRegion(const FDynamicMesh3& Mesh, const std::vector<FMeshLocalParam::FSeedVertex>& Seeds, double MaxDistance,
                                   FVertexScratch& Work)
{
    Work.Begin(Mesh.MaxVertexID());
    std::priority_queue<FQueued, std::vector<FQueued>, std::greater<FQueued>> Queue;
    for (const FMeshLocalParam::FSeedVertex& Seed : Seeds)
    {
        if (Work.IsSeen(Seed.VertexID) && Work.Best[size_t(Seed.VertexID)] <= Seed.Distance) continue;
        Work.Offer(Seed.VertexID, Seed.Distance);
        Queue.push({Seed.Distance, Seed.VertexID});
    }
    std::vector<int32_t> Order;
    while (!Queue.empty())
    {
        const FQueued Top = Queue.top();
        Queue.pop();
        if (Work.IsDone(Top.VertexID)) continue;
        Work.DoneStamp[size_t(Top.VertexID)] = Work.Generation;
        Work.Index[size_t(Top.VertexID)] = int32_t(Order.size());
        Order.push_back(Top.VertexID);
        const FVector3d P = Mesh.GetVertex(Top.VertexID);
        Mesh.EnumerateVertexVertices(Top.VertexID, [&](int32_t Q) {
            if (Work.IsDone(Q)) return;
            const double D = Top.Distance + (Mesh.GetVertex(Q) - P).Size();
            if (!(D <= MaxDistance)) return;
            if (Work.IsSeen(Q) && Work.Best[size_t(Q)] <= D) return;
            Work.Offer(Q, D);
            Queue.push({D, Q});
        });
    }
    return Order;
}

// The mesh itself as the graph the map spreads on. A vertex gets a graph index when the spreading
// first meets it (the scratch's stamp and Index say which), and its normal only when it is reached,
// so the cost follows the map's region and not a safety margin around it.
class FMeshSpreadGraph
{
public:
    FMeshSpreadGraph(const FDynamicMesh3& InMesh, FVertexScratch& InWork, const std::vector<FVector3d>* InVertexNormals,
                     const FVector3d& InFrameNormal, double InBlendWeight)
        : Mesh(InMesh), Work(InWork), ExternalNormals(InVertexNormals), FrameNormal(InFrameNormal), BlendWeight(InBlendWeight)
    {
        Work.Begin(Mesh.MaxVertexID());
    }

    int32_t IndexOf(int32_t VertexID)
    {
        if (Work.IsSeen(VertexID)) return Work.Index[size_t(VertexID)];
        Work.SeenStamp[size_t(VertexID)] = Work.Generation;
        Work.Index[size_t(VertexID)] = int32_t(Vertices.size());
        Vertices.push_back(VertexID);
        Positions.push_back(Mesh.GetVertex(VertexID));
        RingStart.push_back(-1);
        RingCount.push_back(0);
        return Work.Index[size_t(VertexID)];
    }
    bool IsValidIndex(int32_t I) const { return I >= 0 && size_t(I) < Vertices.size(); }
    const FVector3d& Position(int32_t I) const { return Positions[size_t(I)]; }
    FVector3d Normal(int32_t I) const
    {
        const int32_t Vid = Vertices[size_t(I)];
        const bool bExternal = ExternalNormals && size_t(Vid) < ExternalNormals->size();
        FVector3d N = bExternal ? (*ExternalNormals)[size_t(Vid)].GetSafeNormal() : FMeshNormals::ComputeVertexNormal(Mesh, Vid).GetSafeNormal();
        if (BlendWeight > 0) N = (N * (1.0 - BlendWeight) + FrameNormal * BlendWeight).GetSafeNormal(1e-12, FrameNormal);
        return N;
    }
    template <typename VisitorType> void ForEachNeighbour(int32_t I, VisitorType&& Visit)
    {
        // The spreading asks twice for a reached vertex's ring: the mesh is walked once, in its own
        // order, and the indices kept.
        if (RingStart[size_t(I)] < 0)
        {
            const int32_t Start = int32_t(Rings.size());
            Mesh.EnumerateVertexVertices(Vertices[size_t(I)], [&](int32_t Q) { Rings.push_back(IndexOf(Q)); });
            RingStart[size_t(I)] = Start;
            RingCount[size_t(I)] = int32_t(Rings.size()) - Start;
        }
        for (int32_t K = RingStart[size_t(I)], End = K + RingCount[size_t(I)]; K < End; ++K)
            Visit(Rings[size_t(K)]);
    }
    int32_t VertexOf(int32_t I) const { return Vertices[size_t(I)]; }

private:
    const FDynamicMesh3& Mesh;
    FVertexScratch& Work;
    const std::vector<FVector3d>* ExternalNormals;
    FVector3d FrameNormal;
    double BlendWeight;
    std::vector<int32_t> Vertices;
    std::vector<FVector3d> Positions;
    /** Each index's ring in Rings, once walked; RingStart -1 until then. */
    std::vector<int32_t> RingStart, RingCount, Rings;
};

std::vector<ExpMap::Detail::FSpreadVertex>& SpreadState()
{
    thread_local std::vector<ExpMap::Detail::FSpreadVertex> Instance;
    return Instance;
}
} // namespace

bool FMeshLocalParam::ComputeFromTriangle(const FFrame3d& SeedFrame, int32_t SeedTriangleID, double MaxDistance)
{
    if (!Mesh || !Mesh->IsTriangle(SeedTriangleID))
    {
        ComputeFromSeeds(SeedFrame, {}, MaxDistance);
        return false;
    }
    const FIndex3i Tri = Mesh->GetTriangle(SeedTriangleID);
    std::vector<FSeedVertex> Seeds;
    for (int32_t Corner = 0; Corner < 3; ++Corner)
    {
        const FVector2d UV = SeedFrame.ToPlaneUV(Mesh->GetVertex(Tri[Corner]));
        Seeds.push_back({Tri[Corner], UV, UV.Size()});
    }
    return ComputeFromSeeds(SeedFrame, Seeds, MaxDistance);
}

bool FMeshLocalParam::ComputeFromVertex(const FFrame3d& SeedFrame, int32_t SeedVertexID, double MaxDistance)
{
    std::vector<FSeedVertex> Seeds;
    if (Mesh && Mesh->IsVertex(SeedVertexID))
    {
        const FVector2d UV = SeedFrame.ToPlaneUV(Mesh->GetVertex(SeedVertexID));
        Seeds.push_back({SeedVertexID, UV, UV.Size()});
    }
    return ComputeFromSeeds(SeedFrame, Seeds, MaxDistance);
}

bool FMeshLocalParam::ComputeFromSeeds(const FFrame3d& SeedFrame, const std::vector<FSeedVertex>& Seeds, double MaxDistance)
{
    Frame = SeedFrame;
    LocalIndex.clear();
    Reached.clear();
    UVs.clear();
    Distances.clear();
    MaxReached = 0;
    std::vector<FSeedVertex> Valid;
    for (const FSeedVertex& Seed : Seeds)
        if (Mesh && Mesh->IsVertex(Seed.VertexID) && Seed.Distance >= 0 && Seed.Distance <= MaxDistance) Valid.push_back(Seed);
    if (Valid.empty()) return false;

    const bool bSmoothing = NormalSmoothingRounds > 0 && NormalSmoothingAlpha > 0;
    if (ParamMode != ELocalParamTypes::PlanarProjection && !bSmoothing)
    {
        SpreadOnMesh(SeedFrame, Valid, MaxDistance);
        return true;
    }

    // Smoothed normals and the planar projection need the whole region up front. Edge paths run
    // longer than the map's distances (up to about 1.5 times on irregular meshes), so the region is
    // gathered with room to spare and the map itself applies the stop distance.
    FVertexScratch& Work = Scratch();
    const std::vector<int32_t> Region = CollectRegion(*Mesh, Valid, MaxDistance * RegionMargin, Work);

    ExpMap::FExpMapGraph Graph;
    Graph.Reserve(Region.size(), Region.size() * 7);
    for (int32_t Vid : Region)
    {
        Graph.NeighbourStart.push_back(int32_t(Graph.Neighbours.size()));
        Graph.Positions.push_back(Mesh->GetVertex(Vid));
        const bool bExternal = VertexNormals && size_t(Vid) < VertexNormals->size();
        Graph.Normals.push_back(bExternal ? (*VertexNormals)[size_t(Vid)].GetSafeNormal() : FMeshNormals::ComputeVertexNormal(*Mesh, Vid).GetSafeNormal());
        Mesh->EnumerateVertexVertices(Vid, [&](int32_t Q) {
            if (Work.IsDone(Q)) Graph.Neighbours.push_back(Work.Index[size_t(Q)]);
        });
    }
    Graph.NeighbourStart.push_back(int32_t(Graph.Neighbours.size()));
    ExpMap::SmoothNormals(Graph, NormalSmoothingRounds, NormalSmoothingAlpha);
    if (FrameNormalBlendWeight > 0)
    {
        const double W = std::min(FrameNormalBlendWeight, 1.0);
        for (FVector3d& N : Graph.Normals) N = (N * (1.0 - W) + SeedFrame.Z() * W).GetSafeNormal(1e-12, SeedFrame.Z());
    }

    std::vector<ExpMap::FExpMapSeed> GraphSeeds;
    for (const FSeedVertex& Seed : Valid) GraphSeeds.push_back({Work.Index[size_t(Seed.VertexID)], Seed.UV, Seed.Distance});
    ExpMap::FExpMapResult Result;
    if (ParamMode == ELocalParamTypes::PlanarProjection)
    {
        // The projected coordinates, for every region vertex whose projection lies within the stop distance.
        for (size_t I = 0; I < Region.size(); ++I)
        {
            const FVector2d UV = SeedFrame.ToPlaneUV(Graph.Positions[I]);
            if (UV.Size() > MaxDistance) continue;
            Result.Order.push_back(int32_t(I));
        }
        Result.UVs.resize(Region.size());
        Result.Distances.assign(Region.size(), -1.0);
        for (int32_t I : Result.Order) Result.UVs[size_t(I)] = SeedFrame.ToPlaneUV(Graph.Positions[size_t(I)]), Result.Distances[size_t(I)] = Result.UVs[size_t(I)].Size();
        std::sort(Result.Order.begin(), Result.Order.end(), [&](int32_t A, int32_t B) { return Result.Distances[size_t(A)] < Result.Distances[size_t(B)]; });
    }
    else
    {
        ExpMap::ComputeExpMap(Graph, SeedFrame, GraphSeeds, MaxDistance, ParamMode == ELocalParamTypes::ExponentialMapUpwindAvg, Result);
    }

    Reached.reserve(Result.Order.size());
    for (int32_t Local : Result.Order)
    {
        const int32_t Vid = Region[size_t(Local)];
        LocalIndex.emplace(Vid, int32_t(Reached.size()));
        Reached.push_back(Vid);
        UVs.push_back(Result.UVs[size_t(Local)]);
        Distances.push_back(Result.Distances[size_t(Local)]);
        MaxReached = std::max(MaxReached, Result.Distances[size_t(Local)]);
    }
    return true;
}

void FMeshLocalParam::SpreadOnMesh(const FFrame3d& SeedFrame, const std::vector<FSeedVertex>& Seeds, double MaxDistance)
{
    FMeshSpreadGraph Graph(*Mesh, Scratch(), VertexNormals, SeedFrame.Z(), std::min(FrameNormalBlendWeight, 1.0));
    std::vector<ExpMap::FExpMapSeed> GraphSeeds;
    for (const FSeedVertex& Seed : Seeds) GraphSeeds.push_back({Graph.IndexOf(Seed.VertexID), Seed.UV, Seed.Distance});
    std::vector<ExpMap::Detail::FSpreadVertex>& State = SpreadState();
    State.clear();
    std::vector<int32_t> Order;
    ExpMap::Detail::SpreadExpMap(Graph, SeedFrame, GraphSeeds, MaxDistance, ParamMode == ELocalParamTypes::ExponentialMapUpwindAvg, State, Order);

    Reached.reserve(Order.size());
    UVs.reserve(Order.size());
    Distances.reserve(Order.size());
    LocalIndex.reserve(Order.size());
    for (int32_t Index : Order)
    {
        const ExpMap::Detail::FSpreadVertex& Vertex = State[size_t(Index)];
        const int32_t Vid = Graph.VertexOf(Index);
        LocalIndex.emplace(Vid, int32_t(Reached.size()));
        Reached.push_back(Vid);
        UVs.push_back(Vertex.UV);
        Distances.push_back(Vertex.Distance);
        MaxReached = std::max(MaxReached, Vertex.Distance);
    }
}

FVector2d FMeshLocalParam::GetUV(int32_t VertexID) const
{
    const int32_t Local = LocalOf(VertexID);
    return Local < 0 ? FVector2d(0, 0) : UVs[size_t(Local)];
}

double FMeshLocalParam::GetDistance(int32_t VertexID) const
{
    const int32_t Local = LocalOf(VertexID);
    return Local < 0 ? -1.0 : Distances[size_t(Local)];
}

int32_t FMeshLocalParam::CopyToUVOverlay(FDynamicMeshUVOverlay& UVOverlay, const FVector2d& Dimensions) const
{
    const FDynamicMesh3* Parent = UVOverlay.GetParentMesh();
    if (!Parent || Reached.empty()) return 0;
    const double SX = Dimensions.X != 0 ? 1.0 / Dimensions.X : 1.0, SY = Dimensions.Y != 0 ? 1.0 / Dimensions.Y : 1.0;
    std::unordered_map<int32_t, int32_t> ElementOf;
    std::vector<int32_t> Triangles;
    for (int32_t Vid : Reached)
        Parent->EnumerateVertexTriangles(Vid, [&](int32_t Tid) { Triangles.push_back(Tid); });
    std::sort(Triangles.begin(), Triangles.end());
    Triangles.erase(std::unique(Triangles.begin(), Triangles.end()), Triangles.end());
    int32_t Count = 0;
    for (int32_t Tid : Triangles)
    {
        const FIndex3i Tri = Parent->GetTriangle(Tid);
        if (!HasUV(Tri.A) || !HasUV(Tri.B) || !HasUV(Tri.C)) continue;
        FIndex3i Elements;
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            auto [It, bNew] = ElementOf.emplace(Tri[Corner], -1);
            if (bNew)
            {
                const FVector2d UV = GetUV(Tri[Corner]);
                It->second = UVOverlay.AppendElement(FVector2f(float(UV.X * SX), float(UV.Y * SY)));
            }
            Elements[Corner] = It->second;
        }
        if (UVOverlay.SetTriangle(Tid, Elements) == EMeshResult::Ok) ++Count;
    }
    return Count;
}
} // namespace UE::Geometry
