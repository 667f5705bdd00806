// FDynamicMesh3::AppendTriangles: a whole triangle list at once, with exactly the result of calling
// AppendTriangle on each in order (ids, refusals, edge ids and the order of every vertex's edges).
//
// Half-edges are bucketed by their lower vertex and sorted by (upper vertex, position), which groups
// each undirected edge's uses in input order. A triangle whose edges each have at most two uses and
// which repeats no other triangle's vertices is always accepted; only the rest ("hot" triangles) are
// decided one by one, in input order, against the edges they share.
//
// Every pass over triangles, half-edges, groups or vertices runs in parallel; ids are handed out in
// input order by counting per chunk and numbering each chunk from its running total. Small lists
// run the same passes serially on the calling thread, so they never wake the worker pool. Scratch arrays
// are left uninitialised (each is written before it is read), so their pages are first touched by
// the parallel passes rather than by a serial fill.

#include "DynamicMesh/DynamicMesh3.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <utility>

namespace UE::Geometry
{
namespace
{
constexpr int32_t GrainSize = 16384;
// Lists with fewer triangles, on meshes with fewer vertices (some passes walk every vertex), run
// serially: waking the pool costs more than it saves for them, and the woken workers then spin idle
// on the CPU for a while (see BulkAppendBenchmarks).
constexpr size_t ParallelTriangleThreshold = 32768;
constexpr int32_t ParallelVertexThreshold = 32768;

// Set for the duration of a serial append on this thread. A serial append starts no tasks, so no
// other thread can run its passes; a parallel one leaves the flag clear on every thread.
thread_local bool bAppendSerially = false;

/** Sets bAppendSerially for one append and restores it, also when the append throws. */
struct FSerialScope
{
    const bool bPrevious;
    explicit FSerialScope(bool bSerial) : bPrevious(bAppendSerially) { bAppendSerially = bSerial; }
    ~FSerialScope() { bAppendSerially = bPrevious; }
    FSerialScope(const FSerialScope&) = delete;
    FSerialScope& operator=(const FSerialScope&) = delete;
};

/** Side work that runs at once in a serial append, else as a task waited for by Wait. */
class FSideWork
{
public:
    template <typename FuncType> void Run(FuncType&& Func)
    {
        if (bAppendSerially) Func();
        else Group.run(std::forward<FuncType>(Func));
    }
    void Wait()
    {
        if (!bAppendSerially) Group.wait();
    }

private:
    tbb::task_group Group;
};

struct FHalfEdge
{
    int32_t Upper;    // the higher vertex of the edge
    int32_t Position; // 3 * triangle index + corner
    bool operator<(const FHalfEdge& O) const { return Upper != O.Upper ? Upper < O.Upper : Position < O.Position; }
};

template <typename FuncType> void ParallelRange(size_t Count, FuncType&& Func, size_t Grain = GrainSize)
{
    if (bAppendSerially)
    {
        for (size_t I = 0; I < Count; ++I) Func(I);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, Grain), [&](const tbb::blocked_range<size_t>& R) {
        for (size_t I = R.begin(); I != R.end(); ++I) Func(I);
    });
}

/** An array of trivial values that is not filled on allocation. */
template <typename T> using TScratch = std::unique_ptr<T[]>;
template <typename T> TScratch<T> MakeScratch(size_t Count) { return TScratch<T>(new T[Count]); }

/** Numbers the indices I in [0, Count) for which Take(I) holds, in increasing order: Prepare(Total) runs
    once the total is known, then Assign(I, Number) for each taken index, both in parallel chunks. */
template <typename TakeType, typename PrepareType, typename AssignType>
int32_t NumberInOrder(size_t Count, TakeType&& Take, PrepareType&& Prepare, AssignType&& Assign)
{
    const size_t NumChunks = (Count + GrainSize - 1) / GrainSize;
    std::vector<int32_t> Before(NumChunks + 1, 0);
    const auto ForChunk = [&](size_t Chunk, auto&& Visit) {
        for (size_t I = Chunk * GrainSize, End = std::min(Count, (Chunk + 1) * GrainSize); I < End; ++I)
        {
            if (Take(I)) Visit(I);
        }
    };
    ParallelRange(NumChunks, [&](size_t Chunk) { ForChunk(Chunk, [&](size_t) { ++Before[Chunk + 1]; }); }, 1);
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk) Before[Chunk + 1] += Before[Chunk];
    Prepare(Before.back());
    ParallelRange(NumChunks, [&](size_t Chunk) {
        int32_t Next = Before[Chunk];
        ForChunk(Chunk, [&](size_t I) { Assign(I, Next++); });
    }, 1);
    return Before.back();
}

/** Gives every vertex its new edges in creation order, as AppendTriangle leaves the lists, in one bulk
    insert: edges are counted per vertex, placed, and each vertex's few put back in id order. */
template <typename EdgeArray> void FillVertexEdgeLists(const EdgeArray& Edges, int32_t NumEdges, FSmallListSet& Lists)
{
    std::vector<int32_t> Offsets(size_t(Lists.Size()) + 1, 0);
    ParallelRange(size_t(NumEdges), [&](size_t E) {
        std::atomic_ref<int32_t>(Offsets[size_t(Edges[E].Vert.A) + 1]).fetch_add(1, std::memory_order_relaxed);
        std::atomic_ref<int32_t>(Offsets[size_t(Edges[E].Vert.B) + 1]).fetch_add(1, std::memory_order_relaxed);
    });
    for (size_t V = 1; V < Offsets.size(); ++V) Offsets[V] += Offsets[V - 1];
    TScratch<int32_t> Values = MakeScratch<int32_t>(size_t(Offsets.back()));
    {
        std::vector<int32_t> Cursor(Offsets.begin(), Offsets.end() - 1);
        ParallelRange(size_t(NumEdges), [&](size_t E) {
            for (const int32_t V : {Edges[E].Vert.A, Edges[E].Vert.B})
            {
                Values[size_t(std::atomic_ref<int32_t>(Cursor[size_t(V)]).fetch_add(1, std::memory_order_relaxed))] = int32_t(E);
            }
        });
    }
    ParallelRange(Offsets.size() - 1, [&](size_t V) { std::sort(Values.get() + Offsets[V], Values.get() + Offsets[V + 1]); });
    Lists.InsertBulk(Offsets, std::span<const int32_t>(Values.get(), size_t(Offsets.back())));
}

bool SameVertexSet(const FIndex3i& A, const FIndex3i& B) { return B.Contains(A.A) && B.Contains(A.B) && B.Contains(A.C); }

/** The uses of every undirected edge among the candidate triangles, grouped and in input order. */
struct FEdgeGroups
{
    TScratch<FHalfEdge> Sorted;        // grouped by edge; positions ascending inside a group
    TScratch<int32_t> GroupBegin;      // group G is Sorted[GroupBegin[G] .. GroupBegin[G + 1])
    TScratch<int32_t> GroupOfHalfEdge; // by position; only the corners of candidates are set
    int32_t Groups = 0;

    int32_t NumGroups() const { return Groups; }
    int32_t Size(int32_t G) const { return GroupBegin[size_t(G) + 1] - GroupBegin[size_t(G)]; }
};

/** Groups the candidates' half-edges; OnCounted(groups) runs as soon as the number of groups is known,
    before the groups' tables are filled. */
template <typename CountedType>
void BuildEdgeGroups(const std::vector<FIndex3i>& Tris, const std::vector<int32_t>& Results, int32_t NumVertices, FEdgeGroups& Out,
                     CountedType&& OnCounted)
{
    const size_t NumHalf = Tris.size() * 3;
    // Bucket offsets by lower vertex: a counting sort, as vertices are dense ids. Counts and slots are
    // taken atomically in parallel; the sort inside each bucket below restores a fixed order.
    std::vector<int32_t> BucketBegin(size_t(NumVertices) + 1, 0);
    ParallelRange(Tris.size(), [&](size_t T) {
        if (Results[T] != 0) return;
        for (int32_t J = 0; J < 3; ++J)
        {
            std::atomic_ref<int32_t>(BucketBegin[size_t(std::min(Tris[T][J], Tris[T][(J + 1) % 3])) + 1]).fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (size_t V = 0; V < size_t(NumVertices); ++V) BucketBegin[V + 1] += BucketBegin[V];
    const size_t NumSorted = size_t(BucketBegin.back());
    Out.Sorted = MakeScratch<FHalfEdge>(NumSorted);
    {
        std::vector<int32_t> Fill(BucketBegin.begin(), BucketBegin.end() - 1);
        ParallelRange(Tris.size(), [&](size_t T) {
            if (Results[T] != 0) return;
            for (int32_t J = 0; J < 3; ++J)
            {
                const int32_t A = Tris[T][J], B = Tris[T][(J + 1) % 3];
                const int32_t Slot = std::atomic_ref<int32_t>(Fill[size_t(std::min(A, B))]).fetch_add(1, std::memory_order_relaxed);
                Out.Sorted[size_t(Slot)] = FHalfEdge{std::max(A, B), int32_t(3 * T) + J};
            }
        });
    }
    // Sort each bucket and count its groups.
    std::vector<int32_t> GroupsBefore(size_t(NumVertices) + 1, 0);
    ParallelRange(size_t(NumVertices), [&](size_t V) {
        FHalfEdge* const Begin = Out.Sorted.get() + BucketBegin[V];
        FHalfEdge* const End = Out.Sorted.get() + BucketBegin[V + 1];
        std::sort(Begin, End);
        int32_t Groups = 0;
        for (FHalfEdge* It = Begin; It != End; ++It) Groups += (It == Begin || (It - 1)->Upper != It->Upper) ? 1 : 0;
        GroupsBefore[V + 1] = Groups;
    });
    for (size_t V = 0; V < size_t(NumVertices); ++V) GroupsBefore[V + 1] += GroupsBefore[V];
    Out.Groups = GroupsBefore.back();
    OnCounted(Out.Groups);
    Out.GroupBegin = MakeScratch<int32_t>(size_t(Out.Groups) + 1);
    Out.GroupBegin[size_t(Out.Groups)] = int32_t(NumSorted);
    Out.GroupOfHalfEdge = MakeScratch<int32_t>(NumHalf);
    ParallelRange(size_t(NumVertices), [&](size_t V) {
        int32_t Group = GroupsBefore[V] - 1;
        for (int32_t I = BucketBegin[V]; I < BucketBegin[V + 1]; ++I)
        {
            if (I == BucketBegin[V] || Out.Sorted[size_t(I) - 1].Upper != Out.Sorted[size_t(I)].Upper) Out.GroupBegin[size_t(++Group)] = I;
            Out.GroupOfHalfEdge[size_t(Out.Sorted[size_t(I)].Position)] = Group;
        }
    });
}

/** What OnNewTriangle does for triangles 0..NumTriangles-1 of a mesh that had none, in one step each. */
void InitializeNewTriangles(FDynamicMeshAttributeSet& Attributes, int32_t NumTriangles)
{
    for (int32_t L = 0; L < Attributes.NumUVLayers(); ++L) Attributes.GetUVLayer(L)->InitializeTriangles(NumTriangles);
    for (int32_t L = 0; L < Attributes.NumNormalLayers(); ++L) Attributes.GetNormalLayer(L)->InitializeTriangles(NumTriangles);
    if (Attributes.PrimaryColors()) Attributes.PrimaryColors()->InitializeTriangles(NumTriangles);
    const auto InitializeValues = [NumTriangles](auto& Attribute) {
        if (!Attribute.GetValues().empty())
        {
            for (int32_t Tid = 0; Tid < NumTriangles; ++Tid) Attribute.OnNewTriangle(Tid);
            return;
        }
        Attribute.Initialize(NumTriangles, Attribute.GetDefaultValue());
    };
    if (Attributes.GetMaterialID()) InitializeValues(*Attributes.GetMaterialID());
    for (int32_t L = 0; L < Attributes.NumPolygroupLayers(); ++L) InitializeValues(*Attributes.GetPolygroupLayer(L));
}

/** Per hot edge: how far the input-order walk has got, and the (at most two) triangles accepted on it. */
struct FHotEdgeState
{
    int32_t Cursor = 0;
    int32_t NumAccepted = 0;
    int32_t Accepted[2] = {-1, -1};
};
} // namespace

void FDynamicMesh3::AppendTriangles(const std::vector<FIndex3i>& NewTriangles, const std::vector<int32_t>& Groups,
                                    std::vector<int32_t>& ResultsOut)
{
    const size_t Count = NewTriangles.size();
    ResultsOut.assign(Count, 0);
    const bool bHaveGroups = Groups.size() == Count;
    // The bulk path builds the edge and triangle spaces from nothing; otherwise append one by one.
    if (MaxTriangleID() != 0 || MaxEdgeID() != 0 || Count > size_t(std::numeric_limits<int32_t>::max() / 3))
    {
        for (size_t T = 0; T < Count; ++T) ResultsOut[T] = AppendTriangle(NewTriangles[T], bHaveGroups ? Groups[T] : 0);
        return;
    }
    if (Count == 0) return;
    const FSerialScope Serial(Count < ParallelTriangleThreshold && MaxVertexID() < ParallelVertexThreshold);

    // 0 marks a candidate; refusals that need no neighbours are settled here.
    ParallelRange(Count, [&](size_t T) {
        const FIndex3i& Tri = NewTriangles[T];
        if (!IsVertex(Tri.A) || !IsVertex(Tri.B) || !IsVertex(Tri.C)) ResultsOut[T] = InvalidID;
        else if (Tri.A == Tri.B || Tri.B == Tri.C || Tri.C == Tri.A) ResultsOut[T] = DegenerateTriangleID;
    });

    // The member arrays fill serially when sized: they are sized for every candidate on the side while
    // the edges are grouped, and shrunk (which fills nothing) once refusals are known.
    const int32_t NumCandidates = int32_t(std::count(ResultsOut.begin(), ResultsOut.end(), 0));
    FSideWork Sizing;
    Sizing.Run([&] { Triangles.resize(size_t(NumCandidates)); });
    Sizing.Run([&] { TriangleEdges.resize(size_t(NumCandidates)); });
    if (bHasTriangleGroups) Sizing.Run([&] { TriangleGroups.resize(size_t(NumCandidates)); });
    FEdgeGroups EdgeGroups;
    // Every edge group has a candidate, so there are at most as many edges; the edge array is sized
    // while the groups' tables are still being filled.
    BuildEdgeGroups(NewTriangles, ResultsOut, MaxVertexID(), EdgeGroups,
                    [&](int32_t Upper) { Sizing.Run([this, Upper] { Edges.resize(size_t(Upper)); }); });
    const int32_t NumGroups = EdgeGroups.NumGroups();
    const auto TriangleAt = [&](int32_t G, int32_t K) { return EdgeGroups.Sorted[size_t(EdgeGroups.GroupBegin[size_t(G)] + K)].Position / 3; };

    // An edge is hot when more than two triangles use it, or two that repeat each other's vertices.
    TScratch<uint8_t> HotGroup = MakeScratch<uint8_t>(size_t(NumGroups));
    std::atomic<bool> bAnyHot{false};
    ParallelRange(size_t(NumGroups), [&](size_t G) {
        const int32_t Size = EdgeGroups.Size(int32_t(G));
        HotGroup[G] = 0;
        const bool bHot = Size > 2 || (Size == 2 && SameVertexSet(NewTriangles[size_t(TriangleAt(int32_t(G), 0))],
                                                                   NewTriangles[size_t(TriangleAt(int32_t(G), 1))]));
        if (!bHot) return;
        HotGroup[G] = 1;
        bAnyHot.store(true, std::memory_order_relaxed);
    });

    // Accepted[T] != 0 for accepted triangles; cold candidates are accepted whatever came before them.
    TScratch<uint8_t> Accepted = MakeScratch<uint8_t>(Count);
    ParallelRange(Count, [&](size_t T) { Accepted[T] = ResultsOut[T] == 0 ? 1 : 0; });
    if (bAnyHot.load())
    {
        std::vector<FHotEdgeState> Hot(static_cast<size_t>(NumGroups));
        for (size_t T = 0; T < Count; ++T)
        {
            if (ResultsOut[T] != 0) continue;
            int32_t TriGroups[3];
            bool bIsHot = false;
            for (int32_t J = 0; J < 3; ++J)
            {
                TriGroups[J] = EdgeGroups.GroupOfHalfEdge[3 * T + size_t(J)];
                bIsHot = bIsHot || HotGroup[size_t(TriGroups[J])];
            }
            if (!bIsHot) continue;
            // Bring each hot edge's walk up to this triangle: earlier uses are all decided by now.
            int32_t Refusal = 0;
            for (int32_t J = 0; J < 3; ++J)
            {
                const int32_t G = TriGroups[J];
                if (!HotGroup[size_t(G)]) continue;
                FHotEdgeState& State = Hot[size_t(G)];
                for (int32_t Earlier; (Earlier = TriangleAt(G, State.Cursor)) != int32_t(T); ++State.Cursor)
                {
                    if (Accepted[size_t(Earlier)] && State.NumAccepted < 2) State.Accepted[State.NumAccepted++] = Earlier;
                }
                // A repeat shares all three edges, and they are all hot; AppendTriangle reports a repeat
                // before a full edge.
                for (int32_t K = 0; K < State.NumAccepted; ++K)
                {
                    if (SameVertexSet(NewTriangles[T], NewTriangles[size_t(State.Accepted[K])])) Refusal = DuplicateTriangleID;
                }
                if (Refusal == 0 && State.NumAccepted >= 2) Refusal = NonManifoldID;
            }
            ResultsOut[T] = Refusal;
            Accepted[T] = Refusal == 0 ? 1 : 0;
        }
    }

    // Triangle ids in input order.
    Sizing.Wait();
    const auto SizeTriangleArrays = [&](int32_t Total) {
        Triangles.resize(size_t(Total));
        TriangleEdges.resize(size_t(Total));
        if (bHasTriangleGroups) TriangleGroups.resize(size_t(Total));
    };
    const int32_t NumAccepted = NumberInOrder(
        Count, [&](size_t T) { return Accepted[T] != 0; }, SizeTriangleArrays,
        [&](size_t T, int32_t Tid) {
            ResultsOut[T] = Tid;
            Triangles[size_t(Tid)] = NewTriangles[T];
            if (bHasTriangleGroups) TriangleGroups[size_t(Tid)] = bHaveGroups ? Groups[T] : 0;
        });

    // Each edge is made by the first accepted triangle that uses it, in input and corner order.
    TScratch<int32_t> MadeBy = MakeScratch<int32_t>(size_t(NumGroups));
    TScratch<uint8_t> MakesEdge = MakeScratch<uint8_t>(Count * 3);
    ParallelRange(Count * 3, [&](size_t H) { MakesEdge[H] = 0; });
    ParallelRange(size_t(NumGroups), [&](size_t G) {
        MadeBy[G] = -1;
        for (int32_t K = 0; K < EdgeGroups.Size(int32_t(G)); ++K)
        {
            const int32_t Position = EdgeGroups.Sorted[size_t(EdgeGroups.GroupBegin[G] + K)].Position;
            if (!Accepted[size_t(Position / 3)]) continue;
            MadeBy[G] = Position;
            MakesEdge[size_t(Position)] = 1;
            break;
        }
    });
    TScratch<int32_t> EdgeOfGroup = MakeScratch<int32_t>(size_t(NumGroups));
    const int32_t NumEdges = NumberInOrder(
        Count * 3, [&](size_t H) { return MakesEdge[H] != 0; }, [&](int32_t Total) { Edges.resize(size_t(Total)); },
        [&](size_t H, int32_t EdgeID) { EdgeOfGroup[size_t(EdgeGroups.GroupOfHalfEdge[H])] = EdgeID; });

    // Every corner of an accepted triangle is set here: it is among the first two accepted on each edge.
    ParallelRange(size_t(NumGroups), [&](size_t G) {
        if (MadeBy[G] < 0) return;
        const int32_t EdgeID = EdgeOfGroup[G];
        FEdge& Edge = Edges[size_t(EdgeID)];
        const FHalfEdge& First = EdgeGroups.Sorted[size_t(EdgeGroups.GroupBegin[G])];
        const FIndex3i& Tri = NewTriangles[size_t(First.Position / 3)];
        Edge.Vert = FIndex2i(std::min(Tri[First.Position % 3], Tri[(First.Position % 3 + 1) % 3]), First.Upper);
        int32_t NumTris = 0;
        for (int32_t K = 0; K < EdgeGroups.Size(int32_t(G)) && NumTris < 2; ++K)
        {
            const int32_t Position = EdgeGroups.Sorted[size_t(EdgeGroups.GroupBegin[G] + K)].Position;
            if (!Accepted[size_t(Position / 3)]) continue;
            const int32_t Tid = ResultsOut[size_t(Position / 3)];
            Edge.Tri[NumTris++] = Tid;
            TriangleEdges[size_t(Tid)][Position % 3] = EdgeID;
        }
        // Edge.Tri starts invalid: a boundary edge keeps -1 on its second side.
    });

    // Each vertex counts its uses, then takes them in one step.
    std::vector<uint32_t> Uses(size_t(MaxVertexID()), 0);
    const auto CountVertexUses = [&] {
        ParallelRange(size_t(NumAccepted), [&](size_t Tid) {
            for (int32_t J = 0; J < 3; ++J) std::atomic_ref<uint32_t>(Uses[size_t(Triangles[Tid][J])]).fetch_add(1, std::memory_order_relaxed);
        });
        ParallelRange(Uses.size(), [&](size_t Vid) {
            if (Uses[Vid] > 0) VertexRefCounts.Increment(int32_t(Vid), Uses[Vid]);
        });
    };
    FSideWork Finish;
    Finish.Run([&] { TriangleRefCounts.Rebuild(NumAccepted); });
    Finish.Run([&] { EdgeRefCounts.Rebuild(NumEdges); });
    Finish.Run([&] { FillVertexEdgeLists(Edges, NumEdges, VertexEdgeLists); });
    CountVertexUses();
    Finish.Wait();
    if (bHasTriangleGroups)
    {
        for (int32_t Tid = 0; Tid < NumAccepted; ++Tid) GroupIDCounter = std::max(GroupIDCounter, TriangleGroups[size_t(Tid)] + 1);
    }
    if (AttributeSet) InitializeNewTriangles(*AttributeSet, NumAccepted);
    UpdateChangeStamps(true, true);
}
} // namespace UE::Geometry
