// FDynamicMesh3: an editable triangle mesh with stable ids.
//
// Vertices, triangles and edges each live in an id space with reference counts and a free list:
// removing an element frees its id (a later append may reuse it) and never renumbers the others.
// Edges are kept automatically from the triangles; every edge has one or two triangles, so the mesh
// is edge-manifold (vertices may be bowties). Triangle (A, B, C) owns edges (A,B), (B,C), (C,A) in that
// order, and its normal is normalise((C - A) x (B - A)).
//
// Optional per-vertex normals, colours and UVs, optional triangle groups, and an optional attribute set
// (UV layers, normal layers, colours, material ids, polygroup layers with per-triangle-corner elements)
// follow every edit. Every change moves the change stamp, which caches (such as the AABB tree) compare.
#pragma once

#include "DynamicMesh/CompactMaps.h"
#include "DynamicMesh/MeshResult.h"
#include "Math/AxisAlignedBox.h"
#include "Math/IndexTypes.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Util/IteratorUtil.h"
#include "Util/RefCountVector.h"
#include "Util/SmallListSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace UE::Geometry
{
class FDynamicMeshAttributeSet;
class FMeshShapeGenerator;

// A vertex with the optional per-vertex values that AppendVertex may set.
struct FVertexInfo
{
    FVector3d Position = FVector3d::Zero();
    FVector3f Normal = FVector3f(0, 0, 1);
    FVector3f Color = FVector3f(1, 1, 1);
    FVector2f UV = FVector2f(0, 0);
    bool bHaveN = false;
    bool bHaveC = false;
    bool bHaveUV = false;

    FVertexInfo() = default;
    FVertexInfo(const FVector3d& InPosition) : Position(InPosition) {}
    FVertexInfo(const FVector3d& InPosition, const FVector3f& InNormal) : Position(InPosition), Normal(InNormal), bHaveN(true) {}
    FVertexInfo(const FVector3d& InPosition, const FVector3f& InNormal, const FVector3f& InColor)
        : Position(InPosition), Normal(InNormal), Color(InColor), bHaveN(true), bHaveC(true)
    {
    }
    FVertexInfo(const FVector3d& InPosition, const FVector3f& InNormal, const FVector3f& InColor, const FVector2f& InUV)
        : Position(InPosition), Normal(InNormal), Color(InColor), UV(InUV), bHaveN(true), bHaveC(true), bHaveUV(true)
    {
    }
};

class FDynamicMesh3
{
public:
    using FEdge = FDynamicMeshEdge;

    static constexpr int32_t InvalidID = -1;
    // AppendTriangle/InsertTriangle refusals, distinct from each other:
    static constexpr int32_t NonManifoldID = -2;        // an edge of the triangle already has two triangles
    static constexpr int32_t DuplicateTriangleID = -3;  // a triangle on the same three vertices exists
    static constexpr int32_t DegenerateTriangleID = -4; // two corners name the same vertex
    static constexpr int32_t InvalidGroupID = -1;

    FDynamicMesh3();
    explicit FDynamicMesh3(bool bWantNormals, bool bWantColors = false, bool bWantUVs = false, bool bWantTriGroups = false);
    // Builds the mesh of a shape generator: positions, triangles, groups and an attribute set
    // with the generator's UVs in layer 0 and normals in layer 0.
    explicit FDynamicMesh3(const FMeshShapeGenerator* Generator);
    FDynamicMesh3(const FDynamicMesh3& Other);
    FDynamicMesh3(FDynamicMesh3&& Other) noexcept;
    FDynamicMesh3& operator=(const FDynamicMesh3& Other);
    FDynamicMesh3& operator=(FDynamicMesh3&& Other) noexcept;
    ~FDynamicMesh3();

    // Replaces this mesh with a copy of Copy (ids kept, free ids included); the flags drop parts of it.
    void Copy(const FDynamicMesh3& Other, bool bNormals = true, bool bColors = true, bool bUVs = true, bool bAttributes = true);
    void Copy(const FMeshShapeGenerator* Generator);
    // Replaces this mesh with a copy whose ids run from 0 without gaps, in the old id order.
    void CompactCopy(const FDynamicMesh3& Other, bool bNormals = true, bool bColors = true, bool bUVs = true, bool bAttributes = true,
                     FCompactMaps* CompactInfo = nullptr);
    // Removes every element and every optional part (normals, colours, UVs, groups, attributes).
    void Clear();

    // ---- counts and flags --------------------------------------------------------------------------
    int32_t VertexCount() const { return VertexRefCounts.GetCount(); }
    int32_t TriangleCount() const { return TriangleRefCounts.GetCount(); }
    int32_t EdgeCount() const { return EdgeRefCounts.GetCount(); }
    // One past the largest id ever used: the size for arrays indexed by id.
    int32_t MaxVertexID() const { return VertexRefCounts.GetMaxIndex(); }
    int32_t MaxTriangleID() const { return TriangleRefCounts.GetMaxIndex(); }
    int32_t MaxEdgeID() const { return EdgeRefCounts.GetMaxIndex(); }
    // One past the largest group id in use (the next free group id).
    int32_t MaxGroupID() const { return GroupIDCounter; }
    bool IsCompact() const { return VertexRefCounts.IsDense() && EdgeRefCounts.IsDense() && TriangleRefCounts.IsDense(); }
    bool IsCompactV() const { return VertexRefCounts.IsDense(); }
    bool IsCompactT() const { return TriangleRefCounts.IsDense(); }
    bool IsEmpty() const { return VertexCount() == 0; }

    bool HasVertexNormals() const { return bHasVertexNormals; }
    bool HasVertexColors() const { return bHasVertexColors; }
    bool HasVertexUVs() const { return bHasVertexUVs; }
    bool HasTriangleGroups() const { return bHasTriangleGroups; }
    bool HasAttributes() const { return AttributeSet != nullptr; }
    void EnableVertexNormals(const FVector3f& InitialNormal);
    void DiscardVertexNormals();
    void EnableVertexColors(const FVector3f& InitialColor);
    void DiscardVertexColors();
    void EnableVertexUVs(const FVector2f& InitialUV);
    void DiscardVertexUVs();
    // Every triangle gets InitialGroup; the next free group id becomes InitialGroup + 1.
    void EnableTriangleGroups(int32_t InitialGroup = 0);
    void DiscardTriangleGroups();
    // Creates the attribute set (one UV layer, one normal layer) when there is none.
    void EnableAttributes();
    void DiscardAttributes();
    FDynamicMeshAttributeSet* Attributes() { return AttributeSet.get(); }
    const FDynamicMeshAttributeSet* Attributes() const { return AttributeSet.get(); }

    // ---- change stamps -----------------------------------------------------------------------------
    // Moves on every change of positions (shape) or of elements (topology).
    uint32_t GetShapeChangeStamp() const { return ShapeChangeStamp; }
    uint32_t GetTopologyChangeStamp() const { return TopologyChangeStamp; }
    uint64_t GetChangeStamp() const { return (uint64_t(TopologyChangeStamp) << 32) | uint64_t(ShapeChangeStamp); }
    void UpdateChangeStamps(bool bShapeChange, bool bTopologyChange)
    {
        if (bShapeChange) ++ShapeChangeStamp;
        if (bTopologyChange) ++TopologyChangeStamp;
    }

    // ---- vertices ----------------------------------------------------------------------------------
    bool IsVertex(int32_t VertexID) const { return VertexRefCounts.IsValid(VertexID); }
    // True for a vertex used by at least one triangle.
    bool IsReferencedVertex(int32_t VertexID) const { return IsVertex(VertexID) && VertexRefCounts.GetRefCount(VertexID) > 1; }
    // Appends a vertex and returns its id.
    int32_t AppendVertex(const FVector3d& Position);
    int32_t AppendVertex(const FVertexInfo& Info);
    // Copies vertex FromVertexID of another mesh (with the per-vertex values both meshes have).
    int32_t AppendVertex(const FDynamicMesh3& From, int32_t FromVertexID);
    // Appends one vertex per position with the contiguous ids First, First + 1, ... past the largest id
    // and returns First (InvalidID, appending nothing, when the ids would overflow). On a mesh without
    // free vertex ids this is AppendVertex on each position in order: same ids, values and change
    // stamps; free ids are not reused. Normals, Colors and UVs are taken when they hold one value per
    // position and the mesh has that per-vertex layer; otherwise the layer gets AppendVertex's default.
    int32_t AppendVertices(std::span<const FVector3d> Positions, std::span<const FVector3f> Normals = {},
                           std::span<const FVector3f> Colors = {}, std::span<const FVector2f> UVs = {});
    // AppendVertices of Count positions written straight where the mesh keeps them: Fill(Begin, End, Out)
    // writes the positions of the new vertices Begin to End - 1 (counted from the first new one) to
    // Out[0] .. Out[End - Begin - 1]. Large appends call it from several threads at once, on disjoint
    // ranges. The per-vertex layers take AppendVertex's defaults.
    int32_t AppendVertices(size_t Count, const std::function<void(size_t Begin, size_t End, FVector3d* Out)>& Fill);
    // Creates vertex VertexID (for undo); fails when it is live already.
    EMeshResult InsertVertex(int32_t VertexID, const FVertexInfo& Info);
    // Callers pass a valid id; the position of a free id is undefined.
    FVector3d GetVertex(int32_t VertexID) const { return Vertices[size_t(VertexID)]; }
    const FVector3d& GetVertexRef(int32_t VertexID) const { return Vertices[size_t(VertexID)]; }
    void SetVertex(int32_t VertexID, const FVector3d& Position);
    // Bulk position edit: moves every live vertex to Transform(its position), in parallel for large meshes
    // (Transform must be safe to call from several threads); what SetVertex on each in id order leaves.
    void TransformVertices(const std::function<FVector3d(const FVector3d&)>& Transform);
    FVector3f GetVertexNormal(int32_t VertexID) const { return bHasVertexNormals ? VertexNormals[size_t(VertexID)] : FVector3f(0, 0, 1); }
    void SetVertexNormal(int32_t VertexID, const FVector3f& Normal);
    FVector3f GetVertexColor(int32_t VertexID) const { return bHasVertexColors ? VertexColors[size_t(VertexID)] : FVector3f(1, 1, 1); }
    void SetVertexColor(int32_t VertexID, const FVector3f& Color);
    FVector2f GetVertexUV(int32_t VertexID) const { return bHasVertexUVs ? VertexUVs[size_t(VertexID)] : FVector2f(0, 0); }
    void SetVertexUV(int32_t VertexID, const FVector2f& UV);
    // Fills Info for a live vertex; the flags choose which optional values to read. False for an invalid id.
    bool GetVertexInfo(int32_t VertexID, FVertexInfo& Info, bool bWantNormals, bool bWantColors, bool bWantUVs) const;
    // Removes a vertex and all its triangles. With bPreserveManifold, refuses when that would leave a bowtie.
    EMeshResult RemoveVertex(int32_t VertexID, bool bPreserveManifold = false);
    // Removes every vertex that no triangle uses; returns how many went.
    int32_t RemoveUnusedVertices();

    int32_t GetVtxEdgeCount(int32_t VertexID) const { return IsVertex(VertexID) ? VertexEdgeLists.Count(VertexID) : -1; }
    int32_t GetVtxTriangleCount(int32_t VertexID) const;
    // The edges, neighbour vertices and triangles around a vertex.
    FSmallListSet::FValueRange VtxEdgesItr(int32_t VertexID) const { return VertexEdgeLists.Values(VertexID); }
    auto VtxVerticesItr(int32_t VertexID) const
    {
        return TMappedRange(VertexEdgeLists.Values(VertexID), [this, VertexID](int32_t EdgeID) {
            const FIndex2i& V = Edges[size_t(EdgeID)].Vert;
            return V.A == VertexID ? V.B : V.A;
        });
    }
    void GetVtxTriangles(int32_t VertexID, std::vector<int32_t>& TrianglesOut) const;
    template <typename FuncType> void EnumerateVertexEdges(int32_t VertexID, FuncType&& Func) const { VertexEdgeLists.Enumerate(VertexID, Func); }
    template <typename FuncType> void EnumerateVertexVertices(int32_t VertexID, FuncType&& Func) const
    {
        VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) {
            const FIndex2i& V = Edges[size_t(EdgeID)].Vert;
            Func(V.A == VertexID ? V.B : V.A);
        });
    }
    // Func(TriangleID) once for each triangle that uses the vertex.
    template <typename FuncType> void EnumerateVertexTriangles(int32_t VertexID, FuncType&& Func) const
    {
        VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) {
            const FEdge& E = Edges[size_t(EdgeID)];
            // Each triangle at the vertex has exactly one edge leaving the vertex in its own winding.
            for (int32_t J = 0; J < 2; ++J)
            {
                const int32_t Tid = E.Tri[J];
                if (Tid < 0) continue;
                const FIndex3i& T = Triangles[size_t(Tid)];
                const int32_t Corner = T.IndexOf(VertexID);
                if (TriangleEdges[size_t(Tid)][Corner] == EdgeID) Func(Tid);
            }
        });
    }
    bool IsBoundaryVertex(int32_t VertexID) const;
    // True when the triangles around the vertex form more than one fan.
    bool IsBowtieVertex(int32_t VertexID) const;
    // The two boundary edges at a boundary vertex; false when it has not exactly two.
    bool GetVtxBoundaryEdges(int32_t VertexID, int32_t& Edge0Out, int32_t& Edge1Out) const;

    // ---- triangles ---------------------------------------------------------------------------------
    bool IsTriangle(int32_t TriangleID) const { return TriangleRefCounts.IsValid(TriangleID); }
    // Appends a triangle; returns its id, or InvalidID (a corner is not a vertex), DegenerateTriangleID,
    // DuplicateTriangleID or NonManifoldID, and then changes nothing.
    int32_t AppendTriangle(const FIndex3i& TriVertices, int32_t GroupID = 0);
    int32_t AppendTriangle(int32_t V0, int32_t V1, int32_t V2, int32_t GroupID = 0) { return AppendTriangle(FIndex3i(V0, V1, V2), GroupID); }
    // Creates triangle TriangleID (for undo); the same refusals as AppendTriangle plus an id already live.
    EMeshResult InsertTriangle(int32_t TriangleID, const FIndex3i& TriVertices, int32_t GroupID = 0);
    // Removes a triangle, freeing edges it alone used and, when asked, vertices it alone used.
    // With bPreserveManifold, refuses when that would leave a bowtie vertex.
    EMeshResult RemoveTriangle(int32_t TriangleID, bool bRemoveIsolatedVertices = true, bool bPreserveManifold = false);
    FIndex3i GetTriangle(int32_t TriangleID) const { return Triangles[size_t(TriangleID)]; }
    const FIndex3i& GetTriangleRef(int32_t TriangleID) const { return Triangles[size_t(TriangleID)]; }
    FIndex3i GetTriEdges(int32_t TriangleID) const { return TriangleEdges[size_t(TriangleID)]; }
    int32_t GetTriEdge(int32_t TriangleID, int32_t Index) const { return TriangleEdges[size_t(TriangleID)][Index]; }
    // The triangles across edges 0, 1 and 2 (-1 across boundary edges).
    FIndex3i GetTriNeighbourTris(int32_t TriangleID) const;
    void GetTriVertices(int32_t TriangleID, FVector3d& V0, FVector3d& V1, FVector3d& V2) const
    {
        const FIndex3i& T = Triangles[size_t(TriangleID)];
        V0 = Vertices[size_t(T.A)];
        V1 = Vertices[size_t(T.B)];
        V2 = Vertices[size_t(T.C)];
    }
    FVector3d GetTriVertex(int32_t TriangleID, int32_t Corner) const { return Vertices[size_t(Triangles[size_t(TriangleID)][Corner])]; }
    // Unit face normal (zero for a degenerate triangle).
    FVector3d GetTriNormal(int32_t TriangleID) const;
    double GetTriArea(int32_t TriangleID) const;
    FVector3d GetTriCentroid(int32_t TriangleID) const;
    void GetTriInfo(int32_t TriangleID, FVector3d& Normal, double& Area, FVector3d& Centroid) const;
    FVector3d GetTriBaryPoint(int32_t TriangleID, double Bary0, double Bary1, double Bary2) const;
    FAxisAlignedBox3d GetTriBounds(int32_t TriangleID) const;
    // Interior angle at corner Corner, radians.
    double GetTriInternalAngleR(int32_t TriangleID, int32_t Corner) const;
    // The triangle on these three vertices (any order), or InvalidID.
    int32_t FindTriangle(int32_t A, int32_t B, int32_t C) const;
    int32_t GetTriangleGroup(int32_t TriangleID) const { return bHasTriangleGroups ? TriangleGroups[size_t(TriangleID)] : 0; }
    void SetTriangleGroup(int32_t TriangleID, int32_t GroupID);
    // A group id no triangle uses yet (advances the counter).
    /** A new group id; once the counter reaches the largest id it stays there (files from outside
        may name any group). */
    int32_t AllocateTriangleGroup() { return GroupIDCounter < INT32_MAX ? GroupIDCounter++ : INT32_MAX; }
    // Makes the next free group id at least MinGroupID.
    void SetGroupIDCounterAtLeast(int32_t MinGroupID) { if (GroupIDCounter < MinGroupID) GroupIDCounter = MinGroupID; }
    // Replaces a triangle's vertices (same refusals as AppendTriangle); optionally frees vertices that became unused.
    EMeshResult SetTriangle(int32_t TriangleID, const FIndex3i& NewVertices, bool bRemoveIsolatedVertices = true);
    // Swaps corners B and C (the normal flips); attribute overlays follow.
    EMeshResult ReverseTriOrientation(int32_t TriangleID);
    // Reverses every triangle; negates per-vertex normals when asked (attribute normals are not touched).
    void ReverseOrientation(bool bFlipNormals = true);

    // ---- edges -------------------------------------------------------------------------------------
    bool IsEdge(int32_t EdgeID) const { return EdgeRefCounts.IsValid(EdgeID); }
    FEdge GetEdge(int32_t EdgeID) const { return Edges[size_t(EdgeID)]; }
    FIndex2i GetEdgeV(int32_t EdgeID) const { return Edges[size_t(EdgeID)].Vert; }
    FIndex2i GetEdgeT(int32_t EdgeID) const { return Edges[size_t(EdgeID)].Tri; }
    // The vertices opposite the edge in its triangles (B is -1 on a boundary).
    FIndex2i GetEdgeOpposingV(int32_t EdgeID) const;
    bool IsBoundaryEdge(int32_t EdgeID) const { return Edges[size_t(EdgeID)].Tri.B == InvalidID; }
    // A boundary edge's vertices in the winding of its triangle.
    FIndex2i GetOrientedBoundaryEdgeV(int32_t EdgeID) const;
    // True when the edge's two triangles have different groups (or it is a boundary edge).
    bool IsGroupBoundaryEdge(int32_t EdgeID) const;
    FVector3d GetEdgePoint(int32_t EdgeID, double ParameterT) const;
    // The edge between two vertices, or InvalidID.
    int32_t FindEdge(int32_t VertexA, int32_t VertexB) const;
    // The edge AB of triangle TriangleID, or InvalidID.
    int32_t FindEdgeFromTri(int32_t VertexA, int32_t VertexB, int32_t TriangleID) const;

    // ---- iteration over live ids ---------------------------------------------------------------------
    FRefCountVector::FIndexRange VertexIndicesItr() const { return VertexRefCounts.Indices(); }
    FRefCountVector::FIndexRange TriangleIndicesItr() const { return TriangleRefCounts.Indices(); }
    FRefCountVector::FIndexRange EdgeIndicesItr() const { return EdgeRefCounts.Indices(); }
    auto BoundaryEdgeIndicesItr() const
    {
        return TFilteredRange(EdgeRefCounts.Indices(), [this](int32_t EdgeID) { return Edges[size_t(EdgeID)].Tri.B == InvalidID; });
    }

    // ---- whole-mesh queries and edits ----------------------------------------------------------------
    // Bounds of the live vertices (empty box for an empty mesh).
    FAxisAlignedBox3d GetBounds(bool bParallel = false) const;
    bool IsClosed() const;
    // Compacts the id spaces so that every id below the count is live, keeping the old order.
    void CompactInPlace(FCompactMaps* CompactInfo = nullptr);
    // Checks every internal invariant (reference counts, adjacency, attributes); false on the first fault.
    bool CheckValidity(bool bAllowNonManifoldVertices = true) const;

    // ---- local topology edits ------------------------------------------------------------------------
    // Splits edge AB at Lerp(A, B, SplitT), adding a vertex and one triangle on each side.
    EMeshResult SplitEdge(int32_t EdgeAB, FEdgeSplitInfo& SplitInfo, double SplitT = 0.5);
    EMeshResult SplitEdge(int32_t VertexA, int32_t VertexB, FEdgeSplitInfo& SplitInfo);
    // Replaces interior edge AB of triangles ABC and BAD by CD.
    EMeshResult FlipEdge(int32_t EdgeAB, FEdgeFlipInfo& FlipInfo);
    EMeshResult FlipEdge(int32_t VertexA, int32_t VertexB, FEdgeFlipInfo& FlipInfo);
    // Removes vertex RemoveVertex by merging it into KeepVertex along their edge, which must exist.
    EMeshResult CollapseEdge(int32_t KeepVertex, int32_t RemoveVertex, double CollapseT, FEdgeCollapseInfo& CollapseInfo);
    EMeshResult CollapseEdge(int32_t KeepVertex, int32_t RemoveVertex, FEdgeCollapseInfo& CollapseInfo)
    {
        return CollapseEdge(KeepVertex, RemoveVertex, 0.0, CollapseInfo);
    }
    // Adds a vertex at the barycentric point of a triangle and splits it into three.
    EMeshResult PokeTriangle(int32_t TriangleID, const FVector3d& BaryCoordinates, FPokeTriangleInfo& PokeInfo);
    EMeshResult PokeTriangle(int32_t TriangleID, FPokeTriangleInfo& PokeInfo)
    {
        return PokeTriangle(TriangleID, FVector3d(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0), PokeInfo);
    }
    // Welds boundary edge RemoveEdgeID onto boundary edge KeepEdgeID (opposite orientations required).
    EMeshResult MergeEdges(int32_t KeepEdgeID, int32_t RemoveEdgeID, FMergeEdgesInfo& MergeInfo);

    // Raw access for bulk readers (the AABB tree, compaction, serialisation). Entries of free ids are stale.
    const std::vector<FVector3d>& GetVerticesBuffer() const { return Vertices; }
    const std::vector<FIndex3i>& GetTrianglesBuffer() const { return Triangles; }
    const FRefCountVector& GetVerticesRefCounts() const { return VertexRefCounts; }
    const FRefCountVector& GetTrianglesRefCounts() const { return TriangleRefCounts; }
    const FRefCountVector& GetEdgesRefCounts() const { return EdgeRefCounts; }
    // Reserves room for appends (an optimisation only).
    void ReserveVertices(int32_t Count);
    void ReserveTriangles(int32_t Count);
    // Appends NewTriangles (with Groups[i] when Groups has one per triangle, else group 0) exactly as
    // AppendTriangle would one by one in order: same ids, refusals and edges. ResultsOut[i] receives
    // the id or refusal code. On a mesh without triangles this runs in bulk, in parallel for large lists.
    void AppendTriangles(const std::vector<FIndex3i>& NewTriangles, const std::vector<int32_t>& Groups, std::vector<int32_t>& ResultsOut);

    // ---- whole regions at once (undo and redo of an edit that changed a region's triangles) ----------
    // RemoveTriangle(Tid, false, false) on each live id of TriangleIDs in order (the others are skipped),
    // with its result: the same edges freed in the same order, the same free lists and vertices' edges;
    // every vertex stays. The region's edges are visited once and the attribute layers in parallel.
    void RemoveTriangles(std::span<const int32_t> TriangleIDs);
    // InsertTriangle(TriangleIDs[I], TriVertices[I], Groups[I]) on each in order (group 0 when Groups is
    // empty), with its result when every one is accepted: ids, edge ids, each edge's triangle order and
    // each vertex's edge order. Each edge is found once. When any one would be refused (the refusals of
    // InsertTriangle, or an id named twice), refuses the whole call with that reason and changes nothing.
    EMeshResult InsertTriangles(std::span<const int32_t> TriangleIDs, std::span<const FIndex3i> TriVertices,
                                std::span<const int32_t> Groups = {});

private:
    // 0 when the triangle may be added, else the refusal code; ExistingEdges receives its edges found (-1: new).
    int32_t CheckTriangleForAppend(const FIndex3i& TriVertices, FIndex3i* ExistingEdges = nullptr) const;
    // KnownEdges, when given, are the edges CheckTriangleForAppend found just before (saves searching again).
    void AddTriangleInternal(int32_t TriangleID, const FIndex3i& TriVertices, int32_t GroupID, const FIndex3i* KnownEdges = nullptr);
    int32_t AddEdgeInternal(int32_t VertexA, int32_t VertexB, int32_t TriangleA, int32_t TriangleB = InvalidID);
    void RemoveEdgeInternal(int32_t EdgeID);
    // Replaces triangle OldTriangle by NewTriangle in the edge's triangle pair.
    void ReplaceEdgeTriangle(int32_t EdgeID, int32_t OldTriangle, int32_t NewTriangle);
    // Replaces vertex OldVertex by NewVertex in the edge's vertex pair (kept sorted).
    void ReplaceEdgeVertex(int32_t EdgeID, int32_t OldVertex, int32_t NewVertex);
    void ReplaceTriangleVertex(int32_t TriangleID, int32_t OldVertex, int32_t NewVertex);
    void ReplaceTriangleEdge(int32_t TriangleID, int32_t OldEdge, int32_t NewEdge);
    void RemoveVertexInternal(int32_t VertexID);
    void AllocateVertexExtras(int32_t VertexID);
    // True when removing these triangles would leave VertexID with more than one fan.
    bool WouldRemovalCreateBowtie(const std::vector<int32_t>& TrianglesToRemove, int32_t VertexID) const;
    void CopyAttributesFrom(const FDynamicMesh3& Other);

    std::vector<FVector3d> Vertices;
    FRefCountVector VertexRefCounts; // 1 + number of triangles using the vertex
    std::vector<FVector3f> VertexNormals;
    std::vector<FVector3f> VertexColors;
    std::vector<FVector2f> VertexUVs;
    bool bHasVertexNormals = false;
    bool bHasVertexColors = false;
    bool bHasVertexUVs = false;
    FSmallListSet VertexEdgeLists;

    std::vector<FIndex3i> Triangles;
    FRefCountVector TriangleRefCounts;
    std::vector<FIndex3i> TriangleEdges;
    std::vector<int32_t> TriangleGroups;
    bool bHasTriangleGroups = false;
    /** One past the largest group id in use, saturating at INT32_MAX. */
    static int32_t GroupCounterPast(int32_t GroupID) { return GroupID < INT32_MAX ? GroupID + 1 : INT32_MAX; }
    int32_t GroupIDCounter = 0;

    std::vector<FEdge> Edges;
    FRefCountVector EdgeRefCounts;

    std::unique_ptr<FDynamicMeshAttributeSet> AttributeSet;

    uint32_t ShapeChangeStamp = 1;
    uint32_t TopologyChangeStamp = 1;

};
} // namespace UE::Geometry
