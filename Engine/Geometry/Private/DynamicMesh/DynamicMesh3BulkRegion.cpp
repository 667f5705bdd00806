// FDynamicMesh3::RemoveTriangles and InsertTriangles: a recorded region of triangles taken out and put
// back in one pass each, as undo and redo of an edit that changed the region's topology need them. Both
// give exactly what RemoveTriangle and InsertTriangle give called one by one in order: the same ids and
// edge ids, each edge's triangles in the same order, every vertex's edges in the same order, and the
// same free lists, so what comes after an undo does not depend on which path made it.
//
// Removal decides in parallel, per triangle corner, whether the corner's edge keeps a triangle; the
// edges that go are then freed one by one in the order the single removals free them (which fixes the
// free list and the edge order of the vertices that keep some). Insertion sorts the region's half-edges
// by edge (in per-vertex buckets), so each edge is looked up once and its uses come in input order; it
// checks everything before changing anything, hands out new edge ids in the order single inserts would,
// and writes the triangles and edges in parallel. The attribute layers share nothing, so each is updated
// on a task of its own beside the mesh's passes; so are the reference counts that no later pass reads,
// each still taken in order, since their free lists fix the ids handed out next.

#include "DynamicMesh/DynamicMesh3.h"

#include "BulkAppendParallel.h"
#include "VertexBucketSort.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <tbb/parallel_sort.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>

namespace UE::Geometry
{
namespace
{
using namespace BulkAppend;

// Passes this small run on the calling thread: waking the workers costs more than they save.
constexpr size_t RegionGrain = 4096;

/** Func(Overlay) for every overlay of the attribute set. */
template <typename FuncType> void ForEachOverlayOf(FDynamicMeshAttributeSet& Attributes, FuncType&& Func)
{
    for (int32_t L = 0; L < Attributes.NumUVLayers(); ++L) Func(*Attributes.GetUVLayer(L));
    for (int32_t L = 0; L < Attributes.NumNormalLayers(); ++L) Func(*Attributes.GetNormalLayer(L));
    if (Attributes.PrimaryColors()) Func(*Attributes.PrimaryColors());
}

/** A use of an edge by a region triangle: the edge's vertices (lower in the high half) and the use's
    position 3 * triangle index + corner. Sorting groups each edge's uses, in input order. */
struct FHalfEdge
{
    uint64_t Key;
    uint32_t Position;
    bool operator<(const FHalfEdge& Other) const { return Key != Other.Key ? Key < Other.Key : Position < Other.Position; }
};

uint64_t EdgeKey(int32_t A, int32_t B)
{
    const uint32_t Lo = uint32_t(std::min(A, B)), Hi = uint32_t(std::max(A, B));
    return (uint64_t(Lo) << 32) | Hi;
}

/** The triangles' half-edges sorted by edge, each edge's uses in input order. Where both vertex ids
    and the position fit one 64-bit word (meshes of up to about a million vertices for a region of a
    million triangles), the words are sorted instead: half the bytes, one comparison. */
std::vector<FHalfEdge> SortedHalfEdges(std::span<const FIndex3i> TriVertices, int32_t MaxVertexID)
{
    const size_t Count = TriVertices.size() * 3;
    std::vector<FHalfEdge> HalfEdges(Count);
    const auto KeyAt = [&](size_t Position) {
        const FIndex3i& T = TriVertices[Position / 3];
        const int32_t J = int32_t(Position % 3);
        return EdgeKey(T[J], T[(J + 1) % 3]);
    };
    const int VertexBits = std::bit_width(uint32_t(std::max(MaxVertexID, 1)));
    const int PositionBits = std::bit_width(uint64_t(Count));
    if (2 * VertexBits + PositionBits > 64)
    {
        ParallelRange(Count, [&](size_t Position) { HalfEdges[Position] = FHalfEdge{KeyAt(Position), uint32_t(Position)}; }, RegionGrain);
        tbb::parallel_sort(HalfEdges.begin(), HalfEdges.end());
        return HalfEdges;
    }
    const uint64_t PositionMask = (uint64_t(1) << PositionBits) - 1;
    const auto Pack = [&](uint64_t Key) { return ((Key >> 32) << (VertexBits + PositionBits)) | ((Key & 0xffffffffu) << PositionBits); };
    TScratch<uint64_t> Words = MakeScratch<uint64_t>(Count);
    ParallelRange(Count, [&](size_t Position) { Words[Position] = Pack(KeyAt(Position)) | Position; }, RegionGrain);
    SortByVertexBuckets(Words.get(), Count, VertexBits + PositionBits, std::max(MaxVertexID, 1));
    const uint64_t VertexMask = (uint64_t(1) << VertexBits) - 1;
    ParallelRange(Count, [&](size_t Index) {
        const uint64_t Word = Words[Index];
        const uint64_t Lo = Word >> (VertexBits + PositionBits), Hi = (Word >> PositionBits) & VertexMask;
        HalfEdges[Index] = FHalfEdge{(Lo << 32) | Hi, uint32_t(Word & PositionMask)};
    }, RegionGrain);
    return HalfEdges;
}

// How far ahead the serial passes over scattered ids ask for the entries they reach: their reads do
// not depend on each other, so the misses overlap instead of coming one after another.
constexpr size_t PrefetchAhead = 16;

/** Asks for entry Index of Values, when it has one. */
template <typename T, typename AllocatorType> void PrefetchEntry(const std::vector<T, AllocatorType>& Values, int32_t Index)
{
    if (size_t(Index) < Values.size()) __builtin_prefetch(Values.data() + Index);
}

/** Value(I), in order, for each I in [0, Count) that Keep(I) holds: each chunk counts its own, then
    writes them from the running total of the chunks before it. */
template <typename KeepType, typename ValueType> std::vector<int32_t> KeptInOrder(size_t Count, KeepType&& Keep, ValueType&& Value)
{
    const size_t NumChunks = (Count + RegionGrain - 1) / RegionGrain;
    std::vector<size_t> Before(NumChunks + 1, 0);
    const auto ForChunk = [&](size_t Chunk, auto&& Func) {
        for (size_t I = Chunk * RegionGrain, End = std::min(Count, I + RegionGrain); I < End; ++I)
            if (Keep(I)) Func(I);
    };
    ParallelRange(NumChunks, [&](size_t Chunk) { ForChunk(Chunk, [&](size_t) { ++Before[Chunk + 1]; }); }, 1);
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk) Before[Chunk + 1] += Before[Chunk];
    std::vector<int32_t> Kept(Before[NumChunks]);
    ParallelRange(NumChunks, [&](size_t Chunk) {
        size_t At = Before[Chunk];
        ForChunk(Chunk, [&](size_t I) { Kept[At++] = Value(I); });
    }, 1);
    return Kept;
}

bool SameVertices(const FIndex3i& A, const FIndex3i& B) { return B.Contains(A.A) && B.Contains(A.B) && B.Contains(A.C); }

/** The earliest triangle marked refused and its reason, as the refusals the single inserts would meet. */
class FRefusals
{
public:
    explicit FRefusals(size_t Count) : Codes(MakeZeroedScratch<int32_t>(Count)), Count(Count) {}
    /** Two edges of one triangle may refuse it at once: a copy of another triangle is named as such,
        as the single insert, which looks for copies first, names it. */
    void Refuse(size_t Index, EMeshResult Reason)
    {
        std::atomic_ref<int32_t> Code(Codes[Index]);
        int32_t Seen = Code.load(std::memory_order_relaxed);
        while ((Seen == 0 || (Seen == int32_t(EMeshResult::Failed_WouldCreateNonmanifoldEdge) && Reason == EMeshResult::Failed_FoundDuplicateTriangle)) &&
               !Code.compare_exchange_weak(Seen, int32_t(Reason), std::memory_order_relaxed))
        {
        }
        bAny.store(true, std::memory_order_relaxed);
    }
    EMeshResult First() const
    {
        if (!bAny.load()) return EMeshResult::Ok;
        for (size_t Index = 0; Index < Count; ++Index)
            if (Codes[Index] != 0) return EMeshResult(Codes[Index]);
        return EMeshResult::Ok;
    }

private:
    TScratch<int32_t> Codes;
    size_t Count;
    std::atomic<bool> bAny{false};
};
} // namespace

void FDynamicMesh3::RemoveTriangles(std::span<const int32_t> TriangleIDs)
{
    // The ids go in order, each once; freeing the triangle ids here leaves their free list as the single
    // removals leave it, and marks what goes: a triangle of the region is no longer live.
    std::vector<int32_t> Removed;
    Removed.reserve(TriangleIDs.size());
    const std::vector<uint32_t>& TriangleCounts = TriangleRefCounts.GetRawRefCounts();
    for (size_t Index = 0; Index < TriangleIDs.size(); ++Index)
    {
        if (Index + PrefetchAhead < TriangleIDs.size()) PrefetchEntry(TriangleCounts, TriangleIDs[Index + PrefetchAhead]);
        const int32_t TriangleID = TriangleIDs[Index];
        if (!IsTriangle(TriangleID)) continue;
        Removed.push_back(TriangleID);
        TriangleRefCounts.Decrement(TriangleID);
    }
    if (Removed.empty()) return;
    // The corners' counts are first read once the freed edges are known, so they drop, in order, beside
    // the pass that finds those edges (which reads only the triangles' counts).
    FSideWork Corners;
    Corners.Run([this, &Removed] {
        const std::vector<uint32_t>& VertexCounts = VertexRefCounts.GetRawRefCounts();
        for (size_t Index = 0; Index < Removed.size(); ++Index)
        {
            if (Index + PrefetchAhead < Removed.size())
                for (int32_t J = 0; J < 3; ++J) PrefetchEntry(VertexCounts, Triangles[size_t(Removed[Index + PrefetchAhead])][J]);
            const FIndex3i& T = Triangles[size_t(Removed[Index])];
            VertexRefCounts.Decrement(T.A);
            VertexRefCounts.Decrement(T.B);
            VertexRefCounts.Decrement(T.C);
        }
    });
    FSideWork Layers;
    if (AttributeSet)
    {
        // Each overlay frees its elements in the order the single removals free them.
        ForEachOverlayOf(*AttributeSet, [&](auto& Overlay) {
            Layers.Run([&Overlay, &Removed] {
                for (const int32_t TriangleID : Removed) Overlay.OnRemoveTriangle(TriangleID);
            });
        });
    }
    // Where in Removed each removed triangle is: an edge goes with the later of its two triangles.
    TScratch<int32_t> Order = MakeScratch<int32_t>(size_t(MaxTriangleID()));
    ParallelRange(Removed.size(), [&](size_t Index) { Order[size_t(Removed[Index])] = int32_t(Index); }, RegionGrain);
    // Per corner: the corner's edge when it goes with this triangle, else -1.
    TScratch<int32_t> FreedAt = MakeScratch<int32_t>(Removed.size() * 3);
    ParallelRange(Removed.size(), [&](size_t Index) {
        const int32_t TriangleID = Removed[Index];
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t EdgeID = TriangleEdges[size_t(TriangleID)][J];
            FEdge& E = Edges[size_t(EdgeID)];
            const int32_t Other = E.Tri.A == TriangleID ? E.Tri.B : E.Tri.A;
            const bool bOtherStays = Other != InvalidID && TriangleRefCounts.IsValidUnsafe(Other);
            // The only removed triangle of the edge, so no other corner writes it.
            if (bOtherStays) E.Tri = FIndex2i(Other, InvalidID);
            const bool bFrees = !bOtherStays && (Other == InvalidID || size_t(Order[size_t(Other)]) < Index);
            FreedAt[Index * 3 + size_t(J)] = bFrees ? EdgeID : InvalidID;
        }
    }, RegionGrain);
    const std::vector<int32_t> Freed = KeptInOrder(
        Removed.size() * 3, [&](size_t Position) { return FreedAt[Position] != InvalidID; }, [&](size_t Position) { return FreedAt[Position]; });
    // The freed edges' ids go back to the free list in order beside the passes over the vertices' lists,
    // which never read the edges' counts.
    Layers.Run([this, &Freed] {
        const std::vector<uint32_t>& EdgeCounts = EdgeRefCounts.GetRawRefCounts();
        for (size_t Index = 0; Index < Freed.size(); ++Index)
        {
            if (Index + PrefetchAhead < Freed.size()) PrefetchEntry(EdgeCounts, Freed[Index + PrefetchAhead]);
            EdgeRefCounts.Decrement(Freed[Index]);
        }
    });
    Corners.Wait();
    // A vertex that keeps a triangle loses its freed edges one by one, in the order the single removals
    // take them out (which fixes the order of those it keeps); one left without triangles loses them
    // all, so its list is emptied at once.
    std::vector<uint8_t> KeptEnds(Freed.size());
    ParallelRange(Freed.size(), [&](size_t Index) {
        const FIndex2i V = Edges[size_t(Freed[Index])].Vert;
        KeptEnds[Index] = uint8_t((VertexRefCounts.GetRefCount(V.A) > 1 ? 1 : 0) | (VertexRefCounts.GetRefCount(V.B) > 1 ? 2 : 0));
    }, RegionGrain);
    for (size_t Index = 0; Index < Freed.size(); ++Index)
    {
        if (!KeptEnds[Index]) continue;
        const FIndex2i V = Edges[size_t(Freed[Index])].Vert;
        if (KeptEnds[Index] & 1) VertexEdgeLists.Remove(V.A, Freed[Index]);
        if (KeptEnds[Index] & 2) VertexEdgeLists.Remove(V.B, Freed[Index]);
    }
    // Each vertex left without triangles is emptied once: by the corner that last claims it.
    TScratch<int32_t> Claim = MakeScratch<int32_t>(size_t(MaxVertexID()));
    const auto IsEmptied = [&](int32_t Vertex) { return VertexRefCounts.GetRefCount(Vertex) == 1; };
    ParallelRange(Removed.size() * 3, [&](size_t Corner) {
        const int32_t Vertex = Triangles[size_t(Removed[Corner / 3])][int32_t(Corner % 3)];
        if (IsEmptied(Vertex)) std::atomic_ref<int32_t>(Claim[size_t(Vertex)]).store(int32_t(Corner), std::memory_order_relaxed);
    }, RegionGrain);
    // A list that fits its block is emptied value by value in place, keeping the block for the values an
    // insert brings back: that touches nothing but its own block, so the lists are emptied in parallel.
    // Longer lists give their storage back to the shared pools, one by one.
    std::vector<uint8_t> Long(Removed.size() * 3);
    ParallelRange(Removed.size() * 3, [&](size_t Corner) {
        const int32_t Vertex = Triangles[size_t(Removed[Corner / 3])][int32_t(Corner % 3)];
        Long[Corner] = 0;
        if (!IsEmptied(Vertex) || std::atomic_ref<int32_t>(Claim[size_t(Vertex)]).load(std::memory_order_relaxed) != int32_t(Corner)) return;
        if (VertexEdgeLists.Count(Vertex) > FSmallListSet::BlockSize) Long[Corner] = 1;
        else
            while (VertexEdgeLists.Count(Vertex) > 0) VertexEdgeLists.Remove(Vertex, VertexEdgeLists.First(Vertex));
    }, RegionGrain);
    for (size_t Corner = 0; Corner < Long.size(); ++Corner)
        if (Long[Corner]) VertexEdgeLists.Clear(Triangles[size_t(Removed[Corner / 3])][int32_t(Corner % 3)]);
    ParallelRange(Freed.size(), [&](size_t Index) { Edges[size_t(Freed[Index])] = FEdge{}; }, RegionGrain);
    Layers.Wait();
    UpdateChangeStamps(true, true);
}

EMeshResult FDynamicMesh3::InsertTriangles(std::span<const int32_t> TriangleIDs, std::span<const FIndex3i> TriVertices,
                                           std::span<const int32_t> Groups)
{
    const size_t Count = TriangleIDs.size();
    if (TriVertices.size() != Count || (!Groups.empty() && Groups.size() != Count) ||
        Count > size_t(std::numeric_limits<int32_t>::max() / 3))
        return EMeshResult::Failed_Unsupported;
    if (Count == 0) return EMeshResult::Ok;
    // ---- checks: nothing changes until every triangle is known to be accepted ----
    FRefusals Refusals(Count);
    int32_t MaxID = -1;
    for (const int32_t TriangleID : TriangleIDs) MaxID = std::max(MaxID, TriangleID);
    // An id named twice keeps the slot of one of its uses; the other finds the slot taken.
    TScratch<int32_t> Slot = MakeScratch<int32_t>(size_t(MaxID) + 1);
    ParallelRange(Count, [&](size_t Index) {
        const int32_t TriangleID = TriangleIDs[Index];
        const FIndex3i& T = TriVertices[Index];
        if (TriangleID < 0) return Refusals.Refuse(Index, EMeshResult::Failed_CannotAllocateTriangle);
        if (IsTriangle(TriangleID)) return Refusals.Refuse(Index, EMeshResult::Failed_TriangleAlreadyExists);
        std::atomic_ref<int32_t>(Slot[size_t(TriangleID)]).store(int32_t(Index), std::memory_order_relaxed);
        if (!IsVertex(T.A) || !IsVertex(T.B) || !IsVertex(T.C)) Refusals.Refuse(Index, EMeshResult::Failed_NotAVertex);
        else if (T.A == T.B || T.B == T.C || T.C == T.A) Refusals.Refuse(Index, EMeshResult::Failed_InvalidNeighbourhood);
    }, RegionGrain);
    ParallelRange(Count, [&](size_t Index) {
        const int32_t TriangleID = TriangleIDs[Index];
        if (TriangleID < 0 || IsTriangle(TriangleID)) return;
        const int32_t Owner = std::atomic_ref<int32_t>(Slot[size_t(TriangleID)]).load(std::memory_order_relaxed);
        if (Owner != int32_t(Index)) Refusals.Refuse(std::max(size_t(Owner), Index), EMeshResult::Failed_TriangleAlreadyExists);
    }, RegionGrain);
    if (const EMeshResult Refused = Refusals.First(); Refused != EMeshResult::Ok) return Refused;

    std::vector<FHalfEdge> HalfEdges = SortedHalfEdges(TriVertices, MaxVertexID());
    // Per edge (a run of equal keys, named by its first half-edge): the edge the mesh has, or -1 for a new one.
    TScratch<int32_t> RunEdge = MakeScratch<int32_t>(HalfEdges.size());
    // Per use (by position): the first half-edge of its run, and whether it is the first use of a new edge.
    TScratch<int32_t> RunOf = MakeScratch<int32_t>(HalfEdges.size());
    TScratch<uint8_t> MakesEdge = MakeScratch<uint8_t>(HalfEdges.size());
    ParallelRange(HalfEdges.size(), [&](size_t H) {
        if (H > 0 && HalfEdges[H - 1].Key == HalfEdges[H].Key) return;
        size_t End = H + 1;
        while (End < HalfEdges.size() && HalfEdges[End].Key == HalfEdges[H].Key) ++End;
        const int32_t Lo = int32_t(HalfEdges[H].Key >> 32), Hi = int32_t(HalfEdges[H].Key & 0xffffffffu);
        const int32_t EdgeID = FindEdge(Lo, Hi);
        for (size_t Use = H; Use < End; ++Use)
        {
            RunOf[HalfEdges[Use].Position] = int32_t(H);
            MakesEdge[HalfEdges[Use].Position] = Use == H && EdgeID == InvalidID ? 1 : 0;
        }
        RunEdge[H] = EdgeID;
        const size_t Uses = End - H;
        const auto IndexOf = [&](size_t Use) { return size_t(HalfEdges[Use].Position / 3); };
        if (EdgeID != InvalidID)
        {
            const FEdge& E = Edges[size_t(EdgeID)];
            const bool bDuplicate = SameVertices(Triangles[size_t(E.Tri.A)], TriVertices[IndexOf(H)]) ||
                                    (E.Tri.B != InvalidID && SameVertices(Triangles[size_t(E.Tri.B)], TriVertices[IndexOf(H)]));
            if (bDuplicate) Refusals.Refuse(IndexOf(H), EMeshResult::Failed_FoundDuplicateTriangle);
            else if (E.Tri.B != InvalidID) Refusals.Refuse(IndexOf(H), EMeshResult::Failed_WouldCreateNonmanifoldEdge);
            if (Uses > 1) Refusals.Refuse(IndexOf(H + 1), EMeshResult::Failed_WouldCreateNonmanifoldEdge);
            return;
        }
        if (Uses > 1 && SameVertices(TriVertices[IndexOf(H)], TriVertices[IndexOf(H + 1)]))
            Refusals.Refuse(IndexOf(H + 1), EMeshResult::Failed_FoundDuplicateTriangle);
        if (Uses > 2) Refusals.Refuse(IndexOf(H + 2), EMeshResult::Failed_WouldCreateNonmanifoldEdge);
    }, RegionGrain);
    if (const EMeshResult Refused = Refusals.First(); Refused != EMeshResult::Ok) return Refused;

    // ---- writes ----
    FSideWork Layers;
    if (AttributeSet)
    {
        ForEachOverlayOf(*AttributeSet, [&](auto& Overlay) {
            Layers.Run([&Overlay, TriangleIDs] {
                for (const int32_t TriangleID : TriangleIDs) Overlay.InitializeNewTriangle(TriangleID);
            });
        });
        const auto InitializeValues = [&](auto* Attribute) {
            Layers.Run([Attribute, TriangleIDs] {
                for (const int32_t TriangleID : TriangleIDs) Attribute->OnNewTriangle(TriangleID);
            });
        };
        if (AttributeSet->GetMaterialID()) InitializeValues(AttributeSet->GetMaterialID());
        for (int32_t L = 0; L < AttributeSet->NumPolygroupLayers(); ++L) InitializeValues(AttributeSet->GetPolygroupLayer(L));
    }
    const size_t Needed = size_t(MaxID) + 1;
    if (Triangles.size() < Needed)
    {
        Triangles.resize(Needed);
        TriangleEdges.resize(Needed);
    }
    if (bHasTriangleGroups && TriangleGroups.size() < Needed) TriangleGroups.resize(Needed, 0);
    // Nothing below reads the triangles' or the vertices' counts: both are taken, in order, beside the
    // edges' passes.
    Layers.Run([this, TriangleIDs] {
        const std::vector<uint32_t>& TriangleCounts = TriangleRefCounts.GetRawRefCounts();
        for (size_t Index = 0; Index < TriangleIDs.size(); ++Index)
        {
            if (Index + PrefetchAhead < TriangleIDs.size()) PrefetchEntry(TriangleCounts, TriangleIDs[Index + PrefetchAhead]);
            TriangleRefCounts.AllocateAt(TriangleIDs[Index]);
        }
    });
    Layers.Run([this, TriVertices] {
        const std::vector<uint32_t>& VertexCounts = VertexRefCounts.GetRawRefCounts();
        for (size_t Index = 0; Index < TriVertices.size(); ++Index)
        {
            if (Index + PrefetchAhead < TriVertices.size())
                for (int32_t J = 0; J < 3; ++J) PrefetchEntry(VertexCounts, TriVertices[Index + PrefetchAhead][J]);
            const FIndex3i& T = TriVertices[Index];
            VertexRefCounts.Increment(T.A);
            VertexRefCounts.Increment(T.B);
            VertexRefCounts.Increment(T.C);
        }
    });
    // New edges get their ids where a single insert would make them: at their first use, in input order.
    const std::vector<int32_t> NewRuns = KeptInOrder(
        HalfEdges.size(), [&](size_t Position) { return MakesEdge[Position] != 0; }, [&](size_t Position) { return RunOf[Position]; });
    std::vector<int32_t> NewEdgeIDs(NewRuns.size());
    int32_t MaxEdge = -1;
    for (int32_t& EdgeID : NewEdgeIDs)
    {
        EdgeID = EdgeRefCounts.Allocate();
        MaxEdge = std::max(MaxEdge, EdgeID);
    }
    if (Edges.size() <= size_t(MaxEdge)) Edges.resize(size_t(MaxEdge) + 1);
    // Each vertex's new edges, as (vertex, rank among the new edges): sorted, every list takes its values
    // in a row, in the order single inserts give them.
    const size_t NumEnds = NewRuns.size() * 2;
    TScratch<uint64_t> Ends = MakeScratch<uint64_t>(NumEnds);
    ParallelRange(NewRuns.size(), [&](size_t Rank) {
        const size_t Run = size_t(NewRuns[Rank]);
        RunEdge[Run] = NewEdgeIDs[Rank];
        const uint64_t Key = HalfEdges[Run].Key;
        const int32_t Lo = int32_t(Key >> 32), Hi = int32_t(Key & 0xffffffffu);
        const size_t Second = Run + 1;
        const bool bShared = Second < HalfEdges.size() && HalfEdges[Second].Key == Key;
        Edges[size_t(RunEdge[Run])] =
            FEdge{FIndex2i(Lo, Hi), FIndex2i(TriangleIDs[HalfEdges[Run].Position / 3], bShared ? TriangleIDs[HalfEdges[Second].Position / 3] : InvalidID)};
        Ends[Rank * 2] = (uint64_t(uint32_t(Lo)) << 32) | Rank;
        Ends[Rank * 2 + 1] = (uint64_t(uint32_t(Hi)) << 32) | Rank;
    }, RegionGrain);
    SortByVertexBuckets(Ends.get(), NumEnds, 32, MaxVertexID());
    // A list with a block that its new values fit in takes them in place, touching only its block, so
    // those lists fill in parallel; the others (new lists, or lists that overflow into the shared
    // pools) one by one.
    const auto VertexOf = [&](size_t Index) { return int32_t(Ends[Index] >> 32); };
    const auto InsertRun = [&](size_t Begin, size_t End) {
        for (size_t Index = Begin; Index < End; ++Index) VertexEdgeLists.Insert(VertexOf(Index), NewEdgeIDs[size_t(Ends[Index] & 0xffffffffu)]);
    };
    std::vector<uint8_t> Serial(NumEnds);
    ParallelRange(NumEnds, [&](size_t Begin) {
        Serial[Begin] = 0;
        if (Begin > 0 && VertexOf(Begin - 1) == VertexOf(Begin)) return;
        const int32_t Vertex = VertexOf(Begin);
        size_t End = Begin + 1;
        while (End < NumEnds && VertexOf(End) == Vertex) ++End;
        const bool bInPlace = VertexEdgeLists.IsAllocated(Vertex) && VertexEdgeLists.Count(Vertex) + int32_t(End - Begin) <= FSmallListSet::BlockSize;
        if (bInPlace) InsertRun(Begin, End);
        else Serial[Begin] = 1;
    }, RegionGrain);
    for (size_t Begin = 0; Begin < NumEnds; ++Begin)
    {
        if (!Serial[Begin]) continue;
        size_t End = Begin + 1;
        while (End < NumEnds && VertexOf(End) == VertexOf(Begin)) ++End;
        InsertRun(Begin, End);
    }
    // Marks the new edges' runs, so the uses below tell them from edges the mesh had.
    for (const int32_t Run : NewRuns) HalfEdges[size_t(Run)].Position |= 0x80000000u;
    ParallelRange(Count, [&](size_t Index) {
        const int32_t TriangleID = TriangleIDs[Index];
        Triangles[size_t(TriangleID)] = TriVertices[Index];
        FIndex3i TriEdges;
        for (int32_t J = 0; J < 3; ++J)
        {
            const size_t Run = size_t(RunOf[Index * 3 + size_t(J)]);
            TriEdges[J] = RunEdge[Run];
            // An edge the mesh had takes its one new triangle second.
            if (!(HalfEdges[Run].Position & 0x80000000u)) Edges[size_t(RunEdge[Run])].Tri.B = TriangleID;
        }
        TriangleEdges[size_t(TriangleID)] = TriEdges;
        if (bHasTriangleGroups) TriangleGroups[size_t(TriangleID)] = Groups.empty() ? 0 : Groups[Index];
    }, RegionGrain);
    if (bHasTriangleGroups)
    {
        int32_t MaxGroup = Groups.empty() ? 0 : std::numeric_limits<int32_t>::min();
        for (const int32_t Group : Groups) MaxGroup = std::max(MaxGroup, Group);
        if (MaxGroup >= GroupIDCounter) GroupIDCounter = GroupCounterPast(MaxGroup);
    }
    Layers.Wait();
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}
} // namespace UE::Geometry
