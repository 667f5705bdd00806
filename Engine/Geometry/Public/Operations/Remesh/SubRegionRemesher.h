// FSubRegionRemesher: remeshes only a region of a mesh, in place, for dynamic remeshing while
// sculpting. The region is a set of triangles; edges on its border, and every vertex that a triangle
// outside uses, are held fixed, so triangles outside the region keep their ids, vertices and positions
// bit for bit. Inside, the queue remesher runs with the region's own constraints (open boundaries,
// group borders, seams, sharp edges as ConstraintOptions says). The result lists which triangles
// changed and which went, so the caller can update its render buffers for those alone.
//
// Keep one object per sculpt session: its flat arrays grow to the mesh once and are then reset by
// what each call touched, so a small region costs little however large the mesh is.
#pragma once

#include "Operations/Remesh/MeshConstraintsUtil.h"
#include "Operations/Remesh/QueueRemesher.h"
#include "Operations/Remesh/RemeshStatus.h"

#include <string>
#include <vector>

namespace UE::Geometry
{
struct FRegionRemeshResult
{
    ERemeshStatus Status = ERemeshStatus::Succeeded;
    std::string Message;
    // Live triangles that are new or whose vertices or positions changed.
    std::vector<int32_t> ChangedTriangles;
    // Triangles of the region (or made during the call) that no longer exist.
    std::vector<int32_t> RemovedTriangles;
    int32_t Passes = 0;

    bool Succeeded() const { return Status == ERemeshStatus::Succeeded; }
};

class FSubRegionRemesher : public FQueueRemesher
{
public:
    explicit FSubRegionRemesher(FDynamicMesh3* InMesh) : FQueueRemesher(InMesh) { MaxRemeshIterations = 5; }

    // How the edges inside the region are constrained (the region border is always fixed).
    FRemeshConstraintOptions ConstraintOptions;

    // Remeshes the listed triangles (ids of no live triangle are ignored). The mesh is valid after
    // every edit, so a cancelled call leaves it valid and partly remeshed, with the result listing what
    // changed so far and the status Cancelled.
    FRegionRemeshResult Remesh(const std::vector<int32_t>& RegionTriangles);

    // The triangles with a corner within Radius of one of the points (parallel over the mesh).
    static void CollectTrianglesNearPoints(const FDynamicMesh3& Mesh, const std::vector<FVector3d>& Points, double Radius,
                                           std::vector<int32_t>& TrianglesOut);

protected:
    bool CanEditEdge(int32_t EdgeID) const override;
    bool CanMoveVertex(int32_t VertexID) const override;
    void OnEdgeSplit(const FEdgeSplitInfo& Info) override;
    void OnEdgeCollapse(const FEdgeCollapseInfo& Info) override;
    void OnEdgeFlip(const FEdgeFlipInfo& Info) override;
    void OnVertexMoved(int32_t VertexID) override;

private:
    bool IsInRegion(int32_t TriangleID) const { return TriangleID >= 0 && size_t(TriangleID) < InRegion.size() && InRegion[size_t(TriangleID)]; }
    void AddToRegion(int32_t TriangleID);
    void MarkChanged(int32_t TriangleID);
    void MarkVertexTrianglesChanged(int32_t VertexID);
    bool HasOnlyRegionTriangles(int32_t VertexID) const;
    // Free vertices of the running call: the region's vertices that no triangle outside uses, and
    // those its splits made. Known at the set-up, so the edits' checks need not walk one-rings.
    void SetMovable(int32_t VertexID);
    // Collects the region's edges and vertices and constrains them; false when a vertex is not finite.
    bool SetUpRegion(std::vector<int32_t>& InteriorEdgesOut);
    void CollectResult(FRegionRemeshResult& Result);

    std::vector<uint8_t> InRegion;      // by triangle id
    std::vector<int32_t> RegionTriangles;
    std::vector<uint8_t> Changed;       // by triangle id
    std::vector<int32_t> ChangedList;
    std::vector<int32_t> RemovedList;
    std::vector<int32_t> RegionTrianglesAt; // by vertex id: the set-up's count of region triangles there, cleared after it
    std::vector<uint8_t> Movable;       // by vertex id, cleared after each call
    std::vector<int32_t> MovableList;
    // SetUpRegion's lists, by region triangle and corner, kept between calls so a call allocates nothing.
    std::vector<int32_t> OwnedEdges, ClaimedVertices, InteriorEdges, BorderEdges, ConstrainedEdges;
    std::vector<uint8_t> EdgeKind, Pinned;
    FMeshConstraints RegionConstraints;
    FConstraintCurveSet RegionCurves;
};
} // namespace UE::Geometry
