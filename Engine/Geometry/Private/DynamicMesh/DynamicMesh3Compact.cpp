// Compaction of the dynamic mesh's id spaces, and its invariant checker.
#include "DynamicMesh/DynamicMesh3.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace UE::Geometry
{
namespace
{
// Old id -> new id for the live ids of a reference-count vector, in increasing order; -1 for free ids.
int32_t BuildCompactMap(const FRefCountVector& RefCounts, std::vector<int32_t>& Map)
{
    const int32_t MaxID = RefCounts.GetMaxIndex();
    Map.resize(size_t(MaxID));
    int32_t Next = 0;
    // Live ids 0, 2 and 3 of four give the map 0, -1, 1, 2 and the return value 3. Since Next
    // never overtakes ID, an entry moves down or stays, and live ids keep their relative order.
    for (int32_t ID = 0; ID < MaxID; ++ID) Map[size_t(ID)] = RefCounts.IsValidUnsafe(ID) ? Next++ : -1;
    return Next;
}

// Func may run on several threads at once when Count reaches 50000, so a call may write only what
// belongs to its own index.
template <typename FuncType> void ParallelRange(int32_t Count, FuncType&& Func)
{
    if (Count < 50000)
    {
        for (int32_t I = 0; I < Count; ++I) Func(I);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, Count, 8192), [&](const tbb::blocked_range<int32_t>& Range) {
        for (int32_t I = Range.begin(); I < Range.end(); ++I) Func(I);
    });
}

// Moves the entries of live ids down to their new ids; reads and writes separate arrays so it can run in parallel.
template <typename T> void CompactArray(std::vector<T>& Data, const std::vector<int32_t>& Map, int32_t NewCount)
{
    // An array that holds nothing stays empty instead of growing to NewCount default entries.
    if (Data.empty()) return;
    std::vector<T> Compacted(static_cast<size_t>(NewCount));
    // The array may be longer or shorter than the id space. Entries past the map belong to no id
    // and are dropped; live ids past the array's end leave their new slots value-initialized.
    const int32_t OldCount = int32_t(std::min(Map.size(), Data.size()));
    ParallelRange(OldCount, [&](int32_t Old) {
        const int32_t New = Map[size_t(Old)];
        if (New >= 0) Compacted[size_t(New)] = Data[size_t(Old)];
    });
    Data = std::move(Compacted);
}
} // namespace

// Builds all three id maps from the reference counts before anything moves, then squeezes the
// arrays, rewrites the ids stored inside them and rebuilds the counts and vertex lists. The maps
// go to CompactInfo when given, and are needed locally even when it is null.
void FDynamicMesh3::CompactInPlace(FCompactMaps* CompactInfo)
{
    FCompactMaps LocalMaps;
    FCompactMaps& Maps = CompactInfo ? *CompactInfo : LocalMaps;
    Maps.Reset();
    std::vector<int32_t> MapE;
    const int32_t NewV = BuildCompactMap(VertexRefCounts, Maps.MapV);
    const int32_t NewT = BuildCompactMap(TriangleRefCounts, Maps.MapT);
    const int32_t NewE = BuildCompactMap(EdgeRefCounts, MapE);

    if (!IsCompact())
    {
        // Vertex counts vary with the triangles around each vertex, so they are carried over one
        // by one. They are gathered here because Rebuild below replaces the counts being read.
        std::vector<uint32_t> NewVertexCounts(static_cast<size_t>(NewV));
        const std::vector<uint32_t>& OldVertexCounts = VertexRefCounts.GetRawRefCounts();
        for (size_t Old = 0; Old < Maps.MapV.size(); ++Old)
        {
            if (Maps.MapV[Old] >= 0) NewVertexCounts[size_t(Maps.MapV[Old])] = OldVertexCounts[Old];
        }
        CompactArray(Vertices, Maps.MapV, NewV);
        if (bHasVertexNormals) CompactArray(VertexNormals, Maps.MapV, NewV);
        if (bHasVertexColors) CompactArray(VertexColors, Maps.MapV, NewV);
        if (bHasVertexUVs) CompactArray(VertexUVs, Maps.MapV, NewV);

        const std::vector<int32_t>& MapV = Maps.MapV;
        const std::vector<int32_t>& MapT = Maps.MapT;
        CompactArray(Triangles, MapT, NewT);
        CompactArray(TriangleEdges, MapT, NewT);
        if (bHasTriangleGroups) CompactArray(TriangleGroups, MapT, NewT);
        // The rows have moved but still hold old ids. A live triangle refers only to live vertices
        // and edges, so no lookup here yields -1.
        ParallelRange(NewT, [&](int32_t Tid) {
            FIndex3i& T = Triangles[size_t(Tid)];
            T = FIndex3i(MapV[size_t(T.A)], MapV[size_t(T.B)], MapV[size_t(T.C)]);
            FIndex3i& TE = TriangleEdges[size_t(Tid)];
            TE = FIndex3i(MapE[size_t(TE.A)], MapE[size_t(TE.B)], MapE[size_t(TE.C)]);
        });

        CompactArray(Edges, MapE, NewE);
        ParallelRange(NewE, [&](int32_t Eid) {
            FEdge& E = Edges[size_t(Eid)];
            // The map keeps the id order, so the vertex pair stays sorted.
            E.Vert = FIndex2i(MapV[size_t(E.Vert.A)], MapV[size_t(E.Vert.B)]);
            // A boundary edge has no second triangle, and its -1 must not be used as an index into
            // the map.
            E.Tri = FIndex2i(MapT[size_t(E.Tri.A)], E.Tri.B >= 0 ? MapT[size_t(E.Tri.B)] : InvalidID);
        });

        VertexRefCounts.Rebuild(std::move(NewVertexCounts));
        TriangleRefCounts.Rebuild(NewT);
        EdgeRefCounts.Rebuild(NewE);

        // The old lists are keyed by old vertex ids and hold old edge ids, so they are refilled
        // from the remapped edges. Inserting runs serially in increasing edge id, so the order
        // within a vertex's list can differ from before.
        VertexEdgeLists.Reset();
        VertexEdgeLists.Resize(NewV);
        for (int32_t Eid = 0; Eid < NewE; ++Eid)
        {
            VertexEdgeLists.Insert(Edges[size_t(Eid)].Vert.A, Eid);
            VertexEdgeLists.Insert(Edges[size_t(Eid)].Vert.B, Eid);
        }
        if (AttributeSet) AttributeSet->CompactInPlace(Maps);
        UpdateChangeStamps(true, true);
    }
    else if (AttributeSet)
    {
        // The mesh is dense already; overlays may still have free elements to squeeze out.
        AttributeSet->CompactInPlace(Maps);
    }
    // Dropped only here, because the attribute set reads the triangle map in both branches above.
    // The vertex map stays for the caller.
    if (!Maps.bKeepTriangleMap) Maps.MapT.clear();
}

// Stops at the first broken rule. Buffer sizes come first so that later indexing by live ids stays
// in range; then triangles, edges and vertices are each checked against the others.
bool FDynamicMesh3::CheckValidity(bool bAllowNonManifoldVertices) const
{
    // The text only labels the check in the source; callers get a plain false.
    const auto Fail = [](const char*) { return false; };
    if (Vertices.size() < size_t(MaxVertexID())) return Fail("vertex buffer");
    if (Triangles.size() < size_t(MaxTriangleID()) || TriangleEdges.size() < size_t(MaxTriangleID())) return Fail("triangle buffer");
    if (bHasTriangleGroups && TriangleGroups.size() < size_t(MaxTriangleID())) return Fail("group buffer");

    std::vector<uint32_t> ExpectedVertexCounts(size_t(MaxVertexID()), 0);
    for (int32_t Tid : TriangleIndicesItr())
    {
        const FIndex3i& T = Triangles[size_t(Tid)];
        const FIndex3i& TE = TriangleEdges[size_t(Tid)];
        for (int32_t J = 0; J < 3; ++J)
        {
            if (!IsVertex(T[J])) return Fail("triangle vertex");
            ++ExpectedVertexCounts[size_t(T[J])];
            if (!IsEdge(TE[J])) return Fail("triangle edge");
            const FEdge& E = Edges[size_t(TE[J])];
            // Edge J joins corners J and J + 1, wrapping at the last. Triangle (7, 3, 5) must have
            // edges stored as (3, 7), (3, 5) and (5, 7), lower id first.
            const int32_t A = T[J], B = T[(J + 1) % 3];
            if (E.Vert != FIndex2i(std::min(A, B), std::max(A, B))) return Fail("edge vertices");
            if (E.Tri.A != Tid && E.Tri.B != Tid) return Fail("edge triangles");
        }
        if (T.A == T.B || T.B == T.C || T.C == T.A) return Fail("degenerate triangle");
        // The counter must lie above every group in use, except once it has reached INT32_MAX and
        // can go no higher.
        if (bHasTriangleGroups && TriangleGroups[size_t(Tid)] >= GroupIDCounter && GroupIDCounter < INT32_MAX) return Fail("group counter");
    }
    for (int32_t Eid : EdgeIndicesItr())
    {
        const FEdge& E = Edges[size_t(Eid)];
        if (!IsVertex(E.Vert.A) || !IsVertex(E.Vert.B) || E.Vert.A >= E.Vert.B) return Fail("edge vertex pair");
        if (!IsTriangle(E.Tri.A)) return Fail("edge first triangle");
        if (E.Tri.B != InvalidID && (!IsTriangle(E.Tri.B) || E.Tri.B == E.Tri.A)) return Fail("edge second triangle");
        for (int32_t J = 0; J < 2; ++J)
        {
            // The reverse of the triangle pass: there each triangle's edges had to name it, here
            // each edge's triangles must name the edge.
            if (E.Tri[J] >= 0 && !TriangleEdges[size_t(E.Tri[J])].Contains(Eid)) return Fail("edge not in triangle");
        }
        if (!VertexEdgeLists.Contains(E.Vert.A, Eid) || !VertexEdgeLists.Contains(E.Vert.B, Eid)) return Fail("vertex edge list");
        // Finding another id for the same vertex pair means that two live edges join the same
        // vertices.
        if (FindEdge(E.Vert.A, E.Vert.B) != Eid) return Fail("duplicate edge");
    }
    for (int32_t Vid : VertexIndicesItr())
    {
        // A live vertex holds one count of its own plus one per triangle corner: 1 when isolated,
        // 7 with six triangles.
        if (VertexRefCounts.GetRefCount(Vid) != ExpectedVertexCounts[size_t(Vid)] + 1) return Fail("vertex reference count");
        bool bListOk = true;
        // Catches stale entries, which the edge pass cannot see as it starts from live edges.
        // IsEdge is tested first, so a bad id never indexes Edges.
        VertexEdgeLists.Enumerate(Vid, [&](int32_t Eid) { bListOk = bListOk && IsEdge(Eid) && Edges[size_t(Eid)].Vert.Contains(Vid); });
        if (!bListOk) return Fail("vertex edge list entry");
        if (!bAllowNonManifoldVertices && IsBowtieVertex(Vid)) return Fail("bowtie vertex");
    }
    if (AttributeSet && !AttributeSet->CheckValidity(bAllowNonManifoldVertices)) return Fail("attributes");
    return true;
}
} // namespace UE::Geometry
