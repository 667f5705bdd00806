// FSubRegionRemesher: the region is a flag per triangle id; everything a call sets in its flat arrays
// is listed and reset at the end, so the arrays are sized to the mesh once and never cleared whole.
#include "Operations/Remesh/SubRegionRemesher.h"

#include "Async/ParallelFor.h"
#include "Math/VectorUtil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace UE::Geometry
{
namespace
{
// What SetUpRegion found an owned edge to be.
constexpr uint8_t FreeEdge = 1, ConstrainedEdge = 2, BorderEdge = 3;

template <typename T> void GrowTo(std::vector<T>& Array, size_t Size)
{
    if (Array.size() < Size) Array.resize(std::max(Size, Array.size() * 2), T(0));
}
} // namespace

FRegionRemeshResult FSubRegionRemesher::Remesh(const std::vector<int32_t>& Triangles)
{
    FRegionRemeshResult Result;
    if (!Mesh)
    {
        Result.Status = ERemeshStatus::InvalidInput;
        Result.Message = "no mesh to remesh";
        return Result;
    }
    GrowTo(InRegion, size_t(Mesh->MaxTriangleID()));
    for (int32_t Tid : Triangles) AddToRegion(Tid);
    if (RegionTriangles.empty())
    {
        Result.Status = ERemeshStatus::EmptyMesh;
        Result.Message = "the region holds no triangle";
        return Result;
    }

    InteriorEdges.clear();
    if (!SetUpRegion(InteriorEdges))
    {
        Result.Status = ERemeshStatus::InvalidInput;
        Result.Message = "the region has vertices with NaN or infinite coordinates";
    }
    else
    {
        FMeshConstraints* SavedConstraints = Constraints;
        const FConstraintCurveSet* SavedCurves = ConstraintCurves;
        Constraints = &RegionConstraints;
        ConstraintCurves = &RegionCurves;
        Result.Passes = RemeshFromEdges(InteriorEdges);
        Constraints = SavedConstraints;
        ConstraintCurves = SavedCurves;
        if (IsCancelled()) Result.Status = ERemeshStatus::Cancelled;
    }
    CollectResult(Result);
    return Result;
}

bool FSubRegionRemesher::SetUpRegion(std::vector<int32_t>& InteriorEdgesOut)
{
    RegionConstraints.Clear();
    RegionCurves.Reset();
    GrowTo(RegionTrianglesAt, size_t(Mesh->MaxVertexID()));
    // One parallel pass over the region: each triangle lists the edges it owns (those whose other side
    // is outside the region or has a higher id) with their kind, counts itself at its corners and
    // claims the corners it meets first. The lists are then joined in triangle order, so the edges
    // come in the same order whatever the threads did.
    const int32_t Count = int32_t(RegionTriangles.size());
    const double SharpDot = std::cos(ConstraintOptions.SharpEdgeAngleDeg * std::numbers::pi / 180.0);
    OwnedEdges.assign(size_t(Count) * 3, -1);
    ClaimedVertices.assign(size_t(Count) * 3, -1);
    EdgeKind.assign(size_t(Count) * 3, 0);
    Pinned.assign(size_t(Count) * 3, 0);
    std::atomic<bool> bFinite = true;
    ParallelFor("RegionRemeshSetUp", Count, 1024, [&](int32_t I) {
        const int32_t Tid = RegionTriangles[size_t(I)];
        const FIndex3i TriEdges = Mesh->GetTriEdges(Tid), TriVerts = Mesh->GetTriangle(Tid);
        for (int32_t J = 0; J < 3; ++J)
        {
            const size_t Slot = size_t(I) * 3 + size_t(J);
            const FIndex2i Sides = Mesh->GetEdgeT(TriEdges[J]);
            const int32_t Other = Sides.A == Tid ? Sides.B : Sides.A;
            const bool bBorder = Other >= 0 && !IsInRegion(Other);
            if (bBorder || Tid < Other)
            {
                OwnedEdges[Slot] = TriEdges[J];
                EdgeKind[Slot] = bBorder ? BorderEdge
                                 : FMeshConstraintsUtil::ClassifyEdge(*Mesh, ConstraintOptions, TriEdges[J], SharpDot) != 0 ? ConstrainedEdge
                                                                                                                          : FreeEdge;
            }
            if (std::atomic_ref<int32_t>(RegionTrianglesAt[size_t(TriVerts[J])]).fetch_add(1, std::memory_order_relaxed) != 0) continue;
            ClaimedVertices[Slot] = TriVerts[J];
            if (Mesh->GetVertexRef(TriVerts[J]).ContainsNaN()) bFinite = false;
        }
    });
    // A vertex that a triangle outside uses must not move or go, or that triangle would change. A
    // vertex has no more triangles than edges (each triangle has two of its edges, each edge at most
    // two triangles), so one with as many region triangles as edges has no other: only the others,
    // those on the region's border or the mesh's, need their triangles walked.
    ParallelFor("RegionRemeshPins", Count * 3, 4096, [&](int32_t Slot) {
        const int32_t Vid = ClaimedVertices[size_t(Slot)];
        if (Vid >= 0 && RegionTrianglesAt[size_t(Vid)] != Mesh->GetVtxEdgeCount(Vid)) Pinned[size_t(Slot)] = HasOnlyRegionTriangles(Vid) ? 0 : 1;
    });
    BorderEdges.clear();
    ConstrainedEdges.clear();
    for (size_t Slot = 0; Slot < OwnedEdges.size(); ++Slot)
    {
        if (OwnedEdges[Slot] < 0) continue;
        (EdgeKind[Slot] == BorderEdge ? BorderEdges : InteriorEdgesOut).push_back(OwnedEdges[Slot]);
        if (EdgeKind[Slot] == ConstrainedEdge) ConstrainedEdges.push_back(OwnedEdges[Slot]);
    }
    for (int32_t Vid : ClaimedVertices)
    {
        if (Vid >= 0) RegionTrianglesAt[size_t(Vid)] = 0;
    }
    if (!bFinite) return false;

    // Only the edges a constraint claims are passed on: the others would be classified again for nothing.
    FMeshConstraintsUtil::ConstrainEdges(*Mesh, ConstraintOptions, ConstrainedEdges, RegionConstraints, RegionCurves, 0);
    RegionCurves.Build();
    for (int32_t Eid : BorderEdges) RegionConstraints.SetEdgeConstraint(Eid, FEdgeConstraint{EEdgeRefineFlags::FullyConstrained, -1});
    for (size_t Slot = 0; Slot < ClaimedVertices.size(); ++Slot)
    {
        const int32_t Vid = ClaimedVertices[Slot];
        if (Vid < 0) continue;
        if (!Pinned[Slot])
        {
            SetMovable(Vid);
            continue;
        }
        FVertexConstraint Pin;
        Pin.bFixed = Pin.bCannotDelete = true;
        RegionConstraints.SetVertexConstraint(Vid, Pin);
    }
    return true;
}

bool FSubRegionRemesher::CanEditEdge(int32_t EdgeID) const
{
    const FIndex2i Tris = Mesh->GetEdgeT(EdgeID);
    return IsInRegion(Tris.A) && (Tris.B < 0 || IsInRegion(Tris.B));
}

bool FSubRegionRemesher::CanMoveVertex(int32_t VertexID) const
{
    return VertexID >= 0 && size_t(VertexID) < Movable.size() && Movable[size_t(VertexID)];
}

void FSubRegionRemesher::SetMovable(int32_t VertexID)
{
    GrowTo(Movable, size_t(VertexID) + 1);
    if (Movable[size_t(VertexID)]) return;
    Movable[size_t(VertexID)] = 1;
    MovableList.push_back(VertexID);
}

bool FSubRegionRemesher::HasOnlyRegionTriangles(int32_t VertexID) const
{
    bool bAllInside = true;
    Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) { bAllInside = bAllInside && IsInRegion(Tid); });
    return bAllInside;
}

void FSubRegionRemesher::AddToRegion(int32_t TriangleID)
{
    if (!Mesh->IsTriangle(TriangleID)) return;
    GrowTo(InRegion, size_t(TriangleID) + 1);
    if (InRegion[size_t(TriangleID)]) return;
    InRegion[size_t(TriangleID)] = 1;
    RegionTriangles.push_back(TriangleID);
}

void FSubRegionRemesher::MarkChanged(int32_t TriangleID)
{
    if (TriangleID < 0) return;
    GrowTo(Changed, size_t(TriangleID) + 1);
    if (Changed[size_t(TriangleID)]) return;
    Changed[size_t(TriangleID)] = 1;
    ChangedList.push_back(TriangleID);
}

void FSubRegionRemesher::MarkVertexTrianglesChanged(int32_t VertexID)
{
    if (Mesh->IsVertex(VertexID)) Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Tid) { MarkChanged(Tid); });
}

void FSubRegionRemesher::OnEdgeSplit(const FEdgeSplitInfo& Info)
{
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        if (Info.NewTriangles[Side] >= 0) AddToRegion(Info.NewTriangles[Side]);
    }
    // Splits happen inside the region only, so the new vertex has no triangle outside.
    SetMovable(Info.NewVertex);
    MarkVertexTrianglesChanged(Info.NewVertex);
    FQueueRemesher::OnEdgeSplit(Info);
}

void FSubRegionRemesher::OnEdgeCollapse(const FEdgeCollapseInfo& Info)
{
    for (int32_t Side = 0; Side < 2; ++Side)
    {
        const int32_t Tid = Info.RemovedTris[Side];
        if (Tid < 0) continue;
        InRegion[size_t(Tid)] = 0;
        RemovedList.push_back(Tid);
    }
    MarkVertexTrianglesChanged(Info.KeptVertex);
    FQueueRemesher::OnEdgeCollapse(Info);
}

void FSubRegionRemesher::OnEdgeFlip(const FEdgeFlipInfo& Info)
{
    MarkChanged(Info.Triangles.A);
    MarkChanged(Info.Triangles.B);
    FQueueRemesher::OnEdgeFlip(Info);
}

void FSubRegionRemesher::OnVertexMoved(int32_t VertexID)
{
    MarkVertexTrianglesChanged(VertexID);
    FQueueRemesher::OnVertexMoved(VertexID);
}

void FSubRegionRemesher::CollectResult(FRegionRemeshResult& Result)
{
    for (int32_t Tid : ChangedList)
    {
        Changed[size_t(Tid)] = 0;
        if (Mesh->IsTriangle(Tid)) Result.ChangedTriangles.push_back(Tid);
    }
    std::sort(RemovedList.begin(), RemovedList.end());
    RemovedList.erase(std::unique(RemovedList.begin(), RemovedList.end()), RemovedList.end());
    for (int32_t Tid : RemovedList)
    {
        if (!Mesh->IsTriangle(Tid)) Result.RemovedTriangles.push_back(Tid);
    }
    std::sort(Result.ChangedTriangles.begin(), Result.ChangedTriangles.end());
    for (int32_t Tid : RegionTriangles) InRegion[size_t(Tid)] = 0;
    RegionTriangles.clear();
    for (int32_t Vid : MovableList) Movable[size_t(Vid)] = 0;
    MovableList.clear();
    ChangedList.clear();
    RemovedList.clear();
    RegionConstraints.Clear();
}

void FSubRegionRemesher::CollectTrianglesNearPoints(const FDynamicMesh3& Mesh, const std::vector<FVector3d>& Points, double Radius,
                                                    std::vector<int32_t>& TrianglesOut)
{
    TrianglesOut.clear();
    const int32_t MaxTri = Mesh.MaxTriangleID();
    std::vector<uint8_t> Near(size_t(MaxTri), 0);
    const double RadiusSqr = Radius * Radius;
    ParallelFor("CollectTrianglesNearPoints", MaxTri, 4096, [&](int32_t Tid) {
        if (!Mesh.IsTriangle(Tid)) return;
        const FIndex3i T = Mesh.GetTriangle(Tid);
        for (const FVector3d& P : Points)
        {
            for (int32_t J = 0; J < 3; ++J)
            {
                if (DistanceSquared(Mesh.GetVertexRef(T[J]), P) <= RadiusSqr)
                {
                    Near[size_t(Tid)] = 1;
                    return;
                }
            }
        }
    });
    for (int32_t Tid = 0; Tid < MaxTri; ++Tid)
    {
        if (Near[size_t(Tid)]) TrianglesOut.push_back(Tid);
    }
}
} // namespace UE::Geometry
