// FDynamicMesh3::AppendTriangles: a whole triangle list at once, with exactly the result of calling
// AppendTriangle on each in order (ids, refusals, edge ids and the order of every vertex's edges).
//
// Half-edges are bucketed by their lower vertex and sorted by (upper vertex, position), which groups
// each undirected edge's uses in input order. A triangle whose edges each have at most two uses and
// which repeats no other triangle's vertices is always accepted; only the rest ("hot" triangles) are
// decided one by one, in input order, against the edges they share.
//
// Every pass over triangles, half-edges, groups or vertices runs in parallel, and each reads and
// writes as few of the big arrays as it can: triangle and edge ids come out of one numbering pass
// over the triangles, and the vertices' edge counts and triangle counts out of the pass that fills
// the edges. Ids are handed out in input order by counting per chunk and numbering each chunk from
// its running total. The member arrays are grown on the side while the edges are grouped, with their
// pages faulted in by all workers. Lists too small to pay for the passes (and for waking the worker
// pool) are appended one by one, which is the result the bulk path reproduces.

#include "DynamicMesh/DynamicMesh3.h"

#include "BulkAppendParallel.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_map>
#include <utility>

namespace UE::Geometry
{
namespace
{
using namespace BulkAppend;

// Below this many triangles appending one by one is faster than the bulk passes, even on all workers
// (see BulkAppendBenchmarks: on a grid, one by one takes 0.5 to 1.0 times the bulk time from 2048 to
// 32768 triangles, and about as long at 65536), and it leaves the worker pool asleep.
constexpr size_t BulkTriangleThreshold = 65536;

/** A half-edge as (upper vertex << 32 | 3 * triangle index + corner): sorting these orders a lower
    vertex's half-edges by edge, and each edge's uses by input position. */
using FHalfEdgeKey = uint64_t;
int32_t UpperOf(FHalfEdgeKey Key) { return int32_t(Key >> 32); }
int32_t PositionOf(FHalfEdgeKey Key) { return int32_t(Key & 0xffffffffu); }

/** Sorts a short run in place; a vertex has a handful of edges, so this is nearly always a few swaps. */
template <typename T> void SortShort(T* Begin, T* End)
{
    if (End - Begin > 32)
    {
        std::sort(Begin, End);
        return;
    }
    for (T* It = Begin + (Begin != End ? 1 : 0); It < End; ++It)
    {
        const T Value = *It;
        T* Hole = It;
        for (; Hole != Begin && Value < *(Hole - 1); --Hole) *Hole = *(Hole - 1);
        *Hole = Value;
    }
}

bool SameVertexSet(const FIndex3i& A, const FIndex3i& B) { return B.Contains(A.A) && B.Contains(A.B) && B.Contains(A.C); }

/** The uses of every undirected edge among the candidate triangles, grouped and in input order. A group
    is named by the slot of its first use in Sorted (its head). */
struct FEdgeGroups
{
    TScratch<FHalfEdgeKey> Sorted;     // grouped by edge; positions ascending inside a group
    TScratch<uint8_t> HotGroup;        // at heads: more than two uses, or two that repeat each other's vertices
    TScratch<int32_t> GroupOfHalfEdge; // by position: the head of its group; filled only when there are hot groups
    TScratch<uint8_t> MakesEdge;       // by position: 1 for the first use of each group; only candidates' corners are set
    const int32_t* Bucket = nullptr;   // vertex V's slots start at Bucket[V + 1]
    size_t NumBuckets = 0;
    int32_t NumSlots = 0;
    int32_t NumGroups = 0;
    bool bAnyHot = false;

    int32_t SlotsBegin(size_t V) const { return Bucket[V + 1]; }
    int32_t SlotsEnd(size_t V) const { return V + 1 < NumBuckets ? Bucket[V + 2] : NumSlots; }
    int32_t PositionAt(int32_t Head, int32_t K) const { return PositionOf(Sorted[size_t(Head + K)]); }
    /** Func(Head, Size) for each group whose lower vertex is V, in slot order; needs the buckets sorted. */
    template <typename FuncType> void ForEachGroup(size_t V, FuncType&& Func) const
    {
        for (int32_t Head = SlotsBegin(V), End = SlotsEnd(V), RunEnd; Head < End; Head = RunEnd)
        {
            for (RunEnd = Head + 1; RunEnd < End && UpperOf(Sorted[size_t(RunEnd)]) == UpperOf(Sorted[size_t(Head)]); ++RunEnd) {}
            Func(Head, RunEnd - Head);
        }
    }
};

/** Settles the refusals that need no neighbours (Refusals[T] is 0 for a candidate) and counts each lower
    vertex's candidate half-edges into Bucket, which must start zeroed. Returns the number of candidates. */
int32_t ClassifyAndCount(const FDynamicMesh3& Mesh, const std::vector<FIndex3i>& Tris, int8_t* Refusals, int32_t* Bucket)
{
    std::atomic<int32_t> NumCandidates{0};
    ParallelChunks(Tris.size(), [&](size_t Begin, size_t End) {
        int32_t Candidates = 0;
        for (size_t T = Begin; T < End; ++T)
        {
            const FIndex3i& Tri = Tris[T];
            int32_t Refusal = 0;
            if (!Mesh.IsVertex(Tri.A) || !Mesh.IsVertex(Tri.B) || !Mesh.IsVertex(Tri.C)) Refusal = FDynamicMesh3::InvalidID;
            else if (Tri.A == Tri.B || Tri.B == Tri.C || Tri.C == Tri.A) Refusal = FDynamicMesh3::DegenerateTriangleID;
            Refusals[T] = int8_t(Refusal);
            if (Refusal != 0) continue;
            ++Candidates;
            for (int32_t J = 0; J < 3; ++J)
            {
                std::atomic_ref<int32_t>(Bucket[size_t(std::min(Tri[J], Tri[(J + 1) % 3]))]).fetch_add(1, std::memory_order_relaxed);
            }
        }
        NumCandidates.fetch_add(Candidates, std::memory_order_relaxed);
    });
    return NumCandidates.load();
}

/** Groups the candidates' half-edges, given Bucket (NumBuckets + 1 entries) as ClassifyAndCount left it,
    and marks the hot groups. Out keeps Bucket, which must outlive it, as its table of where each lower
    vertex's slots start. EdgeCounts (NumBuckets zeroed entries) takes each vertex's number of groups,
    which is its number of edges when no group is hot. */
void BuildEdgeGroups(const std::vector<FIndex3i>& Tris, const int8_t* Refusals, size_t NumBuckets, int32_t* Bucket, int32_t* EdgeCounts,
                     FEdgeGroups& Out)
{
    // Bucket by lower vertex, a counting sort as vertices are dense ids. Counts are scanned into first
    // slots; slots are then taken from the end of each bucket down (its end is the next bucket's first
    // slot, Bucket[V + 1]), atomically, which leaves Bucket[V + 1] at bucket V's first slot. The sort
    // inside each bucket below restores a fixed order.
    const int32_t NumSorted = ExclusiveScan(Bucket, NumBuckets + 1);
    Out.NumSlots = NumSorted;
    Out.Sorted = MakeScratch<FHalfEdgeKey>(size_t(NumSorted));
    ParallelRange(Tris.size(), [&](size_t T) {
        if (Refusals[T] != 0) return;
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t A = Tris[T][J], B = Tris[T][(J + 1) % 3];
            const int32_t Slot = std::atomic_ref<int32_t>(Bucket[size_t(std::min(A, B)) + 1]).fetch_sub(1, std::memory_order_relaxed) - 1;
            Out.Sorted[size_t(Slot)] = (FHalfEdgeKey(uint32_t(std::max(A, B))) << 32) | uint32_t(3 * T + size_t(J));
        }
    });
    Out.Bucket = Bucket;
    Out.NumBuckets = NumBuckets;

    // Sort each bucket and walk its runs of one edge.
    Out.HotGroup = MakeScratch<uint8_t>(size_t(NumSorted));
    Out.MakesEdge = MakeScratch<uint8_t>(Tris.size() * 3);
    std::atomic<int32_t> NumGroups{0};
    std::atomic<bool> bAnyHot{false};
    ParallelChunks(NumBuckets, [&](size_t VBegin, size_t VEnd) {
        int32_t ChunkGroups = 0;
        bool bChunkHot = false;
        for (size_t V = VBegin; V < VEnd; ++V)
        {
            SortShort(Out.Sorted.get() + Out.SlotsBegin(V), Out.Sorted.get() + Out.SlotsEnd(V));
            int32_t LowerGroups = 0;
            Out.ForEachGroup(V, [&](int32_t Head, int32_t Size) {
                ++LowerGroups;
                std::atomic_ref<int32_t>(EdgeCounts[size_t(UpperOf(Out.Sorted[size_t(Head)]))]).fetch_add(1, std::memory_order_relaxed);
                // A pair is hot only when it repeats a triangle.
                const bool bHot = Size > 2 || (Size == 2 && SameVertexSet(Tris[size_t(Out.PositionAt(Head, 0) / 3)], Tris[size_t(Out.PositionAt(Head, 1) / 3)]));
                Out.HotGroup[size_t(Head)] = bHot ? 1 : 0;
                bChunkHot = bChunkHot || bHot;
                for (int32_t K = 0; K < Size; ++K) Out.MakesEdge[size_t(Out.PositionAt(Head, K))] = K == 0 ? 1 : 0;
            });
            ChunkGroups += LowerGroups;
            if (LowerGroups != 0) std::atomic_ref<int32_t>(EdgeCounts[V]).fetch_add(LowerGroups, std::memory_order_relaxed);
        }
        NumGroups.fetch_add(ChunkGroups, std::memory_order_relaxed);
        if (bChunkHot) bAnyHot.store(true, std::memory_order_relaxed);
    });
    Out.NumGroups = NumGroups.load();
    Out.bAnyHot = bAnyHot.load();
}

/** Per hot edge: how far the input-order walk has got, and the (at most two) triangles accepted on it. */
struct FHotEdgeState
{
    int32_t Cursor = 0;
    int32_t NumAccepted = 0;
    int32_t Accepted[2] = {-1, -1};
};

/** Decides the hot candidates in input order, as AppendTriangle would: Refusals[T] takes the refusal of
    each refused one. Cold candidates are accepted whatever came before them, so they are not visited.
    Then each edge whose first use was refused is made by its first accepted use instead. */
void DecideHotTriangles(const std::vector<FIndex3i>& Tris, FEdgeGroups& EdgeGroups, int8_t* Refusals)
{
    // The walk looks up each corner's group; only this rare path needs that table.
    EdgeGroups.GroupOfHalfEdge = MakeScratch<int32_t>(Tris.size() * 3);
    ParallelRange(EdgeGroups.NumBuckets, [&](size_t V) {
        EdgeGroups.ForEachGroup(V, [&](int32_t Head, int32_t Size) {
            for (int32_t K = 0; K < Size; ++K) EdgeGroups.GroupOfHalfEdge[size_t(EdgeGroups.PositionAt(Head, K))] = Head;
        });
    });
    // Most meshes have a handful of hot edges: their states are kept by head rather than for every slot.
    std::unordered_map<int32_t, FHotEdgeState> Hot;
    for (size_t T = 0; T < Tris.size(); ++T)
    {
        if (Refusals[T] != 0) continue;
        int32_t TriGroups[3];
        bool bIsHot = false;
        for (int32_t J = 0; J < 3; ++J)
        {
            TriGroups[J] = EdgeGroups.GroupOfHalfEdge[3 * T + size_t(J)];
            bIsHot = bIsHot || EdgeGroups.HotGroup[size_t(TriGroups[J])];
        }
        if (!bIsHot) continue;
        // Bring each hot edge's walk up to this triangle: earlier uses are all decided by now.
        int32_t Refusal = 0;
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t G = TriGroups[J];
            if (!EdgeGroups.HotGroup[size_t(G)]) continue;
            FHotEdgeState& State = Hot[G];
            for (int32_t Earlier; (Earlier = EdgeGroups.PositionAt(G, State.Cursor) / 3) != int32_t(T); ++State.Cursor)
            {
                if (Refusals[size_t(Earlier)] == 0 && State.NumAccepted < 2) State.Accepted[State.NumAccepted++] = Earlier;
            }
            // A repeat shares all three edges, and they are all hot; AppendTriangle reports a repeat
            // before a full edge.
            for (int32_t K = 0; K < State.NumAccepted; ++K)
            {
                if (SameVertexSet(Tris[T], Tris[size_t(State.Accepted[K])])) Refusal = FDynamicMesh3::DuplicateTriangleID;
            }
            if (Refusal == 0 && State.NumAccepted >= 2) Refusal = FDynamicMesh3::NonManifoldID;
        }
        Refusals[T] = int8_t(Refusal);
    }
    ParallelRange(EdgeGroups.NumBuckets, [&](size_t V) {
        EdgeGroups.ForEachGroup(V, [&](int32_t Head, int32_t Size) {
            if (Refusals[size_t(EdgeGroups.PositionAt(Head, 0) / 3)] == 0) return;
            EdgeGroups.MakesEdge[size_t(EdgeGroups.PositionAt(Head, 0))] = 0;
            for (int32_t K = 1; K < Size; ++K)
            {
                const int32_t Position = EdgeGroups.PositionAt(Head, K);
                if (Refusals[size_t(Position / 3)] != 0) continue;
                EdgeGroups.MakesEdge[size_t(Position)] = 1;
                break;
            }
        });
    });
}

/** What OnNewTriangle does for triangles 0..NumTriangles-1 of a mesh that had none, in one step per
    layer. The layers share nothing, so each is its own piece of side work. */
void InitializeNewTriangles(FDynamicMeshAttributeSet& Attributes, int32_t NumTriangles, FSideWork& Work)
{
    const auto InitializeOverlay = [&Work, NumTriangles](auto* Overlay) { Work.Run([Overlay, NumTriangles] { Overlay->InitializeTriangles(NumTriangles); }); };
    for (int32_t L = 0; L < Attributes.NumUVLayers(); ++L) InitializeOverlay(Attributes.GetUVLayer(L));
    for (int32_t L = 0; L < Attributes.NumNormalLayers(); ++L) InitializeOverlay(Attributes.GetNormalLayer(L));
    if (Attributes.PrimaryColors()) InitializeOverlay(Attributes.PrimaryColors());
    const auto InitializeValues = [&Work, NumTriangles](auto* Attribute) {
        Work.Run([Attribute, NumTriangles] {
            if (!Attribute->GetValues().empty())
            {
                for (int32_t Tid = 0; Tid < NumTriangles; ++Tid) Attribute->OnNewTriangle(Tid);
                return;
            }
            Attribute->Initialize(NumTriangles, Attribute->GetDefaultValue());
        });
    };
    if (Attributes.GetMaterialID()) InitializeValues(Attributes.GetMaterialID());
    for (int32_t L = 0; L < Attributes.NumPolygroupLayers(); ++L) InitializeValues(Attributes.GetPolygroupLayer(L));
}

/** Per vertex while the edges are filled: edges (low half) and twice the triangles (high half) at it. */
using FVertexTally = uint64_t;
constexpr FVertexTally TallyOfEdge(int32_t NumTris) { return 1u | (FVertexTally(uint32_t(NumTris)) << 32); }

/** Lays out every vertex's edge list from Counts[V], its number of edges, for filling in place. */
void LayOutVertexEdgeLists(std::span<const int32_t> Counts, FSmallListSet& Lists)
{
    // Every vertex has its list already; lists past the vertices (none in practice) take nothing.
    Lists.Resize(int32_t(Counts.size()));
    Lists.AllocateEmptyLists(Counts);
}

/** Gives every vertex its new edges in id order, as AppendTriangle leaves the lists, written straight into
    the lists' storage, when they were not given while the edges were filled. Counts[V] is vertex V's
    number of edges; Cursor (NumVertices zeroed entries) is used up. */
template <typename EdgeArray>
void FillVertexEdgeLists(const EdgeArray& Edges, int32_t NumEdges, std::span<const int32_t> Counts, FVertexTally* Cursor, FSmallListSet& Lists)
{
    LayOutVertexEdgeLists(Counts, Lists);
    ParallelRange(size_t(NumEdges), [&](size_t E) {
        for (const int32_t V : {Edges[E].Vert.A, Edges[E].Vert.B})
        {
            Lists.Slot(V, int32_t(std::atomic_ref<FVertexTally>(Cursor[size_t(V)]).fetch_add(1, std::memory_order_relaxed))) = int32_t(E);
        }
    });
    ParallelRange(Counts.size(), [&](size_t V) { Lists.SortList(int32_t(V)); });
}
} // namespace

void FDynamicMesh3::AppendTriangles(const std::vector<FIndex3i>& NewTriangles, const std::vector<int32_t>& Groups,
                                    std::vector<int32_t>& ResultsOut)
{
    const size_t Count = NewTriangles.size();
    const bool bHaveGroups = Groups.size() == Count;
    // The bulk path builds the edge and triangle spaces from nothing, for large lists; otherwise append
    // one by one.
    if (MaxTriangleID() != 0 || MaxEdgeID() != 0 || Count < BulkTriangleThreshold || Count > size_t(std::numeric_limits<int32_t>::max() / 3))
    {
        ResultsOut.assign(Count, 0);
        for (size_t T = 0; T < Count; ++T) ResultsOut[T] = AppendTriangle(NewTriangles[T], bHaveGroups ? Groups[T] : 0);
        return;
    }
    ResultsOut.clear();
    const size_t NumVertices = size_t(MaxVertexID());

    TScratch<int8_t> Refusals = MakeScratch<int8_t>(Count);
    TScratch<int32_t> Bucket = MakeZeroedScratch<int32_t>(NumVertices + 1);
    const int32_t NumCandidates = ClassifyAndCount(*this, NewTriangles, Refusals.get(), Bucket.get());

    // The member arrays are sized for every candidate on the side while the edges are grouped, and
    // shrunk (which fills nothing) once the hot triangles are decided.
    FSideWork Sizing;
    Sizing.Run([&] { ResizeFaulted(ResultsOut, Count); });
    Sizing.Run([&] { ResizeFaulted(Triangles, size_t(NumCandidates)); });
    Sizing.Run([&] { ResizeFaulted(TriangleEdges, size_t(NumCandidates)); });
    if (bHasTriangleGroups) Sizing.Run([&] { ResizeFaulted(TriangleGroups, size_t(NumCandidates)); });
    // The edges are sized before they are counted, for the one and a half per triangle of a closed
    // surface, so that their fill (the largest array) runs beside the grouping instead of after it; the
    // room for every candidate's three is reserved, which touches no page, so any larger count grows
    // in place below.
    Sizing.Run([&] {
        Edges.reserve(3 * size_t(NumCandidates));
        ResizeFaulted(Edges, size_t(NumCandidates) * 3 / 2);
    });
    // Every vertex with an edge takes one list block, which is faulted in now too.
    Sizing.Run([&] { VertexEdgeLists.ReserveBlocks(int32_t(NumVertices)); });
    FEdgeGroups EdgeGroups;
    TScratch<int32_t> EdgeCounts = MakeZeroedScratch<int32_t>(NumVertices);
    BuildEdgeGroups(NewTriangles, Refusals.get(), NumVertices, Bucket.get(), EdgeCounts.get(), EdgeGroups);
    if (EdgeGroups.bAnyHot) DecideHotTriangles(NewTriangles, EdgeGroups, Refusals.get());
    // Without hot groups every group is one edge: the vertices' edge counts are known now, so their lists
    // are laid out beside the numbering and filled with the edges. Otherwise they are filled after.
    const bool bListsFilledWithEdges = !EdgeGroups.bAnyHot;
    const std::span<const int32_t> VertexEdgeCounts(EdgeCounts.get(), NumVertices);

    // Triangle and edge ids in input order, in one numbering: per chunk of triangles, count the accepted
    // ones and the edges they make, then number each chunk from the running totals.
    const size_t NumChunks = (Count + GrainSize - 1) / GrainSize;
    std::vector<std::pair<int32_t, int32_t>> Before(NumChunks + 1, {0, 0}); // (triangles, edges)
    ParallelRange(NumChunks, [&](size_t Chunk) {
        int32_t Tris = 0, MadeEdges = 0;
        for (size_t T = Chunk * GrainSize, End = std::min(Count, T + GrainSize); T < End; ++T)
        {
            if (Refusals[T] != 0) continue;
            ++Tris;
            MadeEdges += EdgeGroups.MakesEdge[3 * T] + EdgeGroups.MakesEdge[3 * T + 1] + EdgeGroups.MakesEdge[3 * T + 2];
        }
        Before[Chunk + 1] = {Tris, MadeEdges};
    }, 1);
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk)
    {
        Before[Chunk + 1].first += Before[Chunk].first;
        Before[Chunk + 1].second += Before[Chunk].second;
    }
    const int32_t NumAccepted = Before[NumChunks].first, NumEdges = Before[NumChunks].second;
    // Without refusals every triangle keeps its input index as its id.
    const bool bAllAccepted = size_t(NumAccepted) == Count;
    FSideWork Finish;
    Finish.Run([&] { TriangleRefCounts.Rebuild(NumAccepted); });
    Finish.Run([&] { EdgeRefCounts.Rebuild(NumEdges); });
    if (AttributeSet) InitializeNewTriangles(*AttributeSet, NumAccepted, Finish);
    Sizing.Wait();
    FSideWork Layout;
    if (bListsFilledWithEdges) Layout.Run([&] { LayOutVertexEdgeLists(VertexEdgeCounts, VertexEdgeLists); });
    Triangles.resize(size_t(NumAccepted));
    TriangleEdges.resize(size_t(NumAccepted));
    if (bHasTriangleGroups) TriangleGroups.resize(size_t(NumAccepted));
    ResizeFaulted(Edges, size_t(NumEdges));
    std::atomic<int32_t> MaxGroup{GroupIDCounter - 1};
    ParallelRange(NumChunks, [&](size_t Chunk) {
        int32_t Tid = Before[Chunk].first, EdgeID = Before[Chunk].second, ChunkMaxGroup = std::numeric_limits<int32_t>::min();
        for (size_t T = Chunk * GrainSize, End = std::min(Count, T + GrainSize); T < End; ++T)
        {
            if (Refusals[T] != 0)
            {
                ResultsOut[T] = Refusals[T];
                continue;
            }
            ResultsOut[T] = Tid;
            Triangles[size_t(Tid)] = NewTriangles[T];
            if (bHasTriangleGroups)
            {
                const int32_t Group = bHaveGroups ? Groups[T] : 0;
                TriangleGroups[size_t(Tid)] = Group;
                ChunkMaxGroup = std::max(ChunkMaxGroup, Group);
            }
            // The corners that make edges take their ids here; the others take them from their edge's maker.
            for (int32_t J = 0; J < 3; ++J)
            {
                if (EdgeGroups.MakesEdge[3 * T + size_t(J)]) TriangleEdges[size_t(Tid)][J] = EdgeID++;
            }
            ++Tid;
        }
        for (int32_t Seen = MaxGroup.load(); ChunkMaxGroup > Seen && !MaxGroup.compare_exchange_weak(Seen, ChunkMaxGroup);) {}
    }, 1);
    if (bHasTriangleGroups) GroupIDCounter = GroupCounterPast(MaxGroup.load());

    // Every corner of an accepted triangle is set here: it is among the first two accepted on each edge.
    // Each vertex tallies its edges and their triangles on the way, for its edge list and use count; the
    // tally of its edges before each new one is that edge's place in its list.
    TScratch<FVertexTally> Tally = MakeZeroedScratch<FVertexTally>(NumVertices);
    Layout.Wait();
    ParallelRange(NumVertices, [&](size_t Lower) {
        FVertexTally LowerTally = 0;
        EdgeGroups.ForEachGroup(Lower, [&](int32_t Head, int32_t Size) {
            int32_t NumTris = 0, EdgeID = -1;
            FEdge Edge; // Tri starts invalid: a boundary edge keeps -1 on its second side.
            for (int32_t K = 0; K < Size && NumTris < 2; ++K)
            {
                const int32_t Position = EdgeGroups.PositionAt(Head, K);
                if (!bAllAccepted && Refusals[size_t(Position / 3)] != 0) continue;
                const int32_t Tid = bAllAccepted ? Position / 3 : ResultsOut[size_t(Position / 3)];
                // The first accepted use made the edge and holds its id.
                if (NumTris == 0) EdgeID = TriangleEdges[size_t(Tid)][Position % 3];
                else TriangleEdges[size_t(Tid)][Position % 3] = EdgeID;
                Edge.Tri[NumTris++] = Tid;
            }
            if (NumTris == 0) return;
            const int32_t Upper = UpperOf(EdgeGroups.Sorted[size_t(Head)]);
            Edge.Vert = FIndex2i(int32_t(Lower), Upper);
            Edges[size_t(EdgeID)] = Edge;
            LowerTally += TallyOfEdge(NumTris);
            const FVertexTally UpperBefore = std::atomic_ref<FVertexTally>(Tally[size_t(Upper)]).fetch_add(TallyOfEdge(NumTris), std::memory_order_relaxed);
            if (bListsFilledWithEdges) VertexEdgeLists.Slot(Upper, int32_t(UpperBefore & 0xffffffffu)) = EdgeID;
        });
        // Other vertices' edges add to this vertex's tally too, so even its own share goes in atomically.
        if (LowerTally == 0) return;
        const FVertexTally LowerBefore = std::atomic_ref<FVertexTally>(Tally[Lower]).fetch_add(LowerTally, std::memory_order_relaxed);
        if (!bListsFilledWithEdges) return;
        // Every group made an edge, whose id its first use holds.
        int32_t Place = int32_t(LowerBefore & 0xffffffffu);
        EdgeGroups.ForEachGroup(Lower, [&](int32_t Head, int32_t) {
            const int32_t Position = EdgeGroups.PositionAt(Head, 0);
            const int32_t Tid = bAllAccepted ? Position / 3 : ResultsOut[size_t(Position / 3)];
            VertexEdgeLists.Slot(int32_t(Lower), Place++) = TriangleEdges[size_t(Tid)][Position % 3];
        });
    });
    // Each accepted triangle at a vertex puts two of its edges there. Filled lists are put in id order, as
    // AppendTriangle leaves them; lists not filled yet take the edge counts, and the tally becomes the
    // cursor of their fill.
    ParallelRange(NumVertices, [&](size_t Vid) {
        const FVertexTally VertexTally = Tally[Vid];
        if (bListsFilledWithEdges) VertexEdgeLists.SortList(int32_t(Vid));
        else
        {
            EdgeCounts[Vid] = int32_t(VertexTally & 0xffffffffu);
            Tally[Vid] = 0;
        }
        if (const uint32_t Uses = uint32_t(VertexTally >> 33)) VertexRefCounts.Increment(int32_t(Vid), Uses);
    });
    if (!bListsFilledWithEdges) FillVertexEdgeLists(Edges, NumEdges, VertexEdgeCounts, Tally.get(), VertexEdgeLists);
    Finish.Wait();
    UpdateChangeStamps(true, true);
}
} // namespace UE::Geometry
