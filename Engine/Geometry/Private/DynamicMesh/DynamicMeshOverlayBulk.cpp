// The overlay's bulk loads: many elements and many triangles at once, for readers that bring a whole
// overlay (stored scenes, imports). All leave exactly the state the one-at-a-time calls leave (ids,
// parents, reference counts, free list behaviour). SetTriangles gives the result of SetTriangle called in
// order: the triangles are checked and written in parallel, and where one turns out to depend on another
// (rare: damaged input, triangles set already or named twice) that pass is undone and the calls are made
// one by one. SetElementsFromVertices, an element per vertex (computed vertex normals), has nothing to
// check and copies the mesh's own arrays. Small calls run serially and touch only what they change, so an
// edit of a few triangles never wakes the workers.

#include "DynamicMesh/DynamicMeshOverlay.h"

#include "BulkAppendParallel.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace UE::Geometry
{
namespace
{
using namespace BulkAppend;

// Below these sizes the serial forms are faster: the parallel ones pay for scratch arrays, extra passes and
// waking the workers, and win once fresh pages dominate. Measured on grids of 4k to 2M triangles (one
// element per vertex, 15 cores): SetTriangles breaks even near 45k triangles, AppendElements near 200k.
constexpr size_t TrianglesSerialBelow = size_t(3) << 14;
constexpr size_t ElementsSerialBelow = size_t(3) << 16;
// The parallel SetTriangles also makes three passes over every element (in parallel, but each a sweep
// of the element arrays, against about 12 ns per triangle set one by one): it pays only with a triangle
// per this many elements.
constexpr size_t ElementsPerTriangle = 8;

/** The raw counts of Counts grown to Total entries, the new ones 1: a dense id space rebuilt from these
    is the one AppendRange gives, filled without a serial pass over fresh pages. */
std::vector<uint32_t> GrownCounts(const FRefCountVector& Counts, size_t Total)
{
    const std::vector<uint32_t>& Raw = Counts.GetRawRefCounts();
    std::vector<uint32_t> Out;
    ResizeFaulted(Out, Total, 1u);
    ParallelChunks(std::min(Raw.size(), Total), [&](size_t Begin, size_t End) { std::copy(Raw.data() + Begin, Raw.data() + End, Out.data() + Begin); });
    return Out;
}
} // namespace

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElements(const void* PackedValues, int32_t Count)
{
    const size_t Added = size_t(std::max(Count, 0));
    const size_t First = size_t(MaxElementID()), Total = First + Added;
    // Ids past the largest int32 cannot be named: refuse the whole call rather than wrap.
    if (Total > size_t(std::numeric_limits<int32_t>::max())) return InvalidID;
    const auto CopyValues = [&](size_t Begin, size_t End) {
        std::memcpy(&Elements[(First + Begin) * ElementSize], static_cast<const char*>(PackedValues) + Begin * ElementSize * sizeof(RealType),
                    (End - Begin) * ElementSize * sizeof(RealType));
    };
    if (Added < ElementsSerialBelow)
    {
        ElementsRefCounts.AppendRange(int32_t(Added));
        ParentVertices.resize(Total, InvalidID);
        Elements.resize(Total * ElementSize);
        if (Added != 0) CopyValues(0, Added);
        return int32_t(First);
    }
    // A dense id space that at least doubles is rebuilt from counts filled in parallel: with no free id it
    // has no free list that Allocate would use, so rebuilding loses nothing. Otherwise the counts grow in
    // place, their free list untouched.
    const bool bRebuildCounts = ElementsRefCounts.IsDense() && Added >= First;
    std::vector<uint32_t> NewCounts;
    FSideWork Sizing;
    Sizing.Run([&] {
        if (bRebuildCounts) NewCounts = GrownCounts(ElementsRefCounts, Total);
        else ElementsRefCounts.AppendRange(int32_t(Added));
    });
    Sizing.Run([&] { ResizeFaulted(ParentVertices, Total, InvalidID); });
    Sizing.Run([&] {
        ResizeFaulted(Elements, Total * ElementSize);
        ParallelChunks(Added, CopyValues);
    });
    Sizing.Wait();
    if (bRebuildCounts) ElementsRefCounts.Rebuild(std::move(NewCounts));
    return int32_t(First);
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::SetTriangles(const std::vector<int32_t>& TriangleIDs, const std::vector<FIndex3i>& TriElements)
{
    const size_t Count = std::min(TriangleIDs.size(), TriElements.size());
    if (!ParentMesh || Count == 0) return 0;
    const auto SetInOrder = [&] {
        int32_t Set = 0;
        for (size_t I = 0; I < Count; ++I) Set += TriangleIDs[I] >= 0 && SetTriangle(TriangleIDs[I], TriElements[I], true) == EMeshResult::Ok ? 1 : 0;
        return Set;
    };
    const size_t MaxElement = size_t(MaxElementID());
    if (Count < TrianglesSerialBelow || Count * ElementsPerTriangle < MaxElement) return SetInOrder();

    // One parallel pass checks, claims and writes. Each element's vertex as the corners claim it goes into
    // ParentVertices encoded as -2 - vertex (below InvalidID): the first claim wins, a different one is a
    // conflict, and the encoding tells this call's claims from the parents set before. A triangle slot is
    // taken by exchanging its first entry from unset, so a triangle set before or named twice is noticed.
    // Any conflict makes the order matter: what the pass wrote is undone and the calls are made in order.
    // The pass adds the uses to a copy of the counts that a dense id space is then rebuilt from (it has no
    // free list to keep); with free ids they are tallied apart and added to the counts in place.
    const bool bRebuildCounts = ElementsRefCounts.IsDense();
    std::vector<uint32_t> NewCounts;
    TScratch<uint32_t> Uses;
    FSideWork Sizing;
    Sizing.Run([&] {
        const size_t Needed = size_t(ParentMesh->MaxTriangleID()) * 3;
        if (ElementTriangles.size() < Needed) ResizeFaulted(ElementTriangles, Needed, InvalidID);
    });
    if (bRebuildCounts) NewCounts = GrownCounts(ElementsRefCounts, MaxElement);
    else Uses = MakeZeroedScratch<uint32_t>(MaxElement);
    TScratch<uint8_t> Accepted = MakeScratch<uint8_t>(Count);
    Sizing.Wait();
    uint32_t* const Tally = bRebuildCounts ? NewCounts.data() : Uses.get();

    std::atomic<bool> bOrderMatters{false};
    std::atomic<size_t> NumAccepted{0};
    const auto OrderMatters = [&] {
        bOrderMatters.store(true, std::memory_order_relaxed);
        return false;
    };
    const auto Claim = [&](int32_t ElementID, int32_t VertexID) {
        std::atomic_ref<int32_t> Parent(ParentVertices[size_t(ElementID)]);
        const int32_t Mine = -2 - VertexID;
        int32_t Current = Parent.load(std::memory_order_relaxed);
        while (Current == InvalidID && !Parent.compare_exchange_weak(Current, Mine, std::memory_order_relaxed)) {}
        return Current == InvalidID || Current == Mine || Current == VertexID;
    };
    const auto SetOne = [&](size_t I) {
        const int32_t TriangleID = TriangleIDs[I];
        const FIndex3i& Tri = TriElements[I];
        if (TriangleID < 0 || !ParentMesh->IsTriangle(TriangleID)) return false;
        if (!IsElement(Tri.A) || !IsElement(Tri.B) || !IsElement(Tri.C) || Tri.A == Tri.B || Tri.B == Tri.C || Tri.C == Tri.A) return false;
        const FIndex3i& MeshTri = ParentMesh->GetTriangleRef(TriangleID);
        for (int32_t J = 0; J < 3; ++J)
        {
            if (!Claim(Tri[J], MeshTri[J])) return OrderMatters();
        }
        int32_t* const Slot = &ElementTriangles[size_t(TriangleID) * 3];
        int32_t Unset = InvalidID;
        if (!std::atomic_ref<int32_t>(Slot[0]).compare_exchange_strong(Unset, Tri.A, std::memory_order_relaxed)) return OrderMatters();
        Slot[1] = Tri.B;
        Slot[2] = Tri.C;
        for (int32_t J = 0; J < 3; ++J) std::atomic_ref<uint32_t>(Tally[size_t(Tri[J])]).fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    ParallelChunks(Count, [&](size_t Begin, size_t End) {
        size_t Local = 0;
        for (size_t I = Begin; I != End; ++I)
        {
            Accepted[I] = SetOne(I) ? 1 : 0;
            Local += Accepted[I];
        }
        NumAccepted.fetch_add(Local, std::memory_order_relaxed);
    });

    const bool bUndo = bOrderMatters.load();
    // This call's claims become parents, or are dropped when the pass is undone.
    ParallelChunks(MaxElement, [&](size_t Begin, size_t End) {
        for (size_t E = Begin; E != End; ++E)
        {
            if (ParentVertices[E] < InvalidID) ParentVertices[E] = bUndo ? InvalidID : -2 - ParentVertices[E];
        }
    });
    if (bUndo)
    {
        ParallelChunks(Count, [&](size_t Begin, size_t End) {
            for (size_t I = Begin; I != End; ++I)
            {
                if (Accepted[I]) std::fill_n(&ElementTriangles[size_t(TriangleIDs[I]) * 3], 3, InvalidID);
            }
        });
        return SetInOrder();
    }
    if (bRebuildCounts)
    {
        ElementsRefCounts.Rebuild(std::move(NewCounts));
    }
    else
    {
        // Adding to a live id's count touches that count alone (never the free list), so the elements
        // are tallied in parallel.
        ParallelChunks(MaxElement, [&](size_t Begin, size_t End) {
            for (size_t ElementID = Begin; ElementID != End; ++ElementID)
            {
                if (Uses[ElementID] != 0) ElementsRefCounts.Increment(int32_t(ElementID), Uses[ElementID]);
            }
        });
    }
    return int32_t(NumAccepted.load());
}

template <typename RealType, int ElementSize>
bool TDynamicMeshOverlay<RealType, ElementSize>::SetElementsFromVertices(const void* PackedValues)
{
    if (!ParentMesh || MaxElementID() != 0) return false;
    const FDynamicMesh3& Mesh = *ParentMesh;
    const size_t NumVertices = size_t(Mesh.MaxVertexID()), NumTriangles = size_t(Mesh.MaxTriangleID());
    if (NumTriangles < TrianglesSerialBelow)
    {
        AppendElements(PackedValues, int32_t(NumVertices));
        for (const int32_t TriangleID : Mesh.TriangleIndicesItr()) SetTriangle(TriangleID, Mesh.GetTriangle(TriangleID), true);
        return true;
    }
    // Every corner names the element of its own vertex, so no two corners can disagree about an element
    // and nothing needs claiming: each array is written straight from the mesh's. A live vertex counts
    // itself and its triangles, as its element counts itself and the corners using it; the element of a
    // free vertex id is used by nothing.
    const std::vector<uint32_t>& VertexCounts = Mesh.GetVerticesRefCounts().GetRawRefCounts();
    std::vector<uint32_t> NewCounts;
    FSideWork Work;
    Work.Run([&] {
        ResizeFaulted(NewCounts, NumVertices);
        ParallelChunks(NumVertices, [&](size_t Begin, size_t End) {
            for (size_t V = Begin; V < End; ++V) NewCounts[V] = std::max(VertexCounts[V], 1u);
        });
    });
    Work.Run([&] {
        ResizeFaulted(ParentVertices, NumVertices);
        ParallelChunks(NumVertices, [&](size_t Begin, size_t End) {
            for (size_t V = Begin; V < End; ++V) ParentVertices[V] = VertexCounts[V] > 1 ? int32_t(V) : InvalidID;
        });
    });
    Work.Run([&] {
        ResizeFaulted(Elements, NumVertices * ElementSize);
        constexpr size_t ValueBytes = ElementSize * sizeof(RealType);
        ParallelChunks(NumVertices, [&](size_t Begin, size_t End) {
            std::memcpy(&Elements[Begin * ElementSize], static_cast<const char*>(PackedValues) + Begin * ValueBytes, (End - Begin) * ValueBytes);
        });
    });
    Work.Run([&] {
        if (ElementTriangles.size() < NumTriangles * 3) ResizeFaulted(ElementTriangles, NumTriangles * 3);
        ParallelChunks(NumTriangles, [&](size_t Begin, size_t End) {
            for (size_t T = Begin; T < End; ++T)
            {
                const FIndex3i Tri = Mesh.IsTriangle(int32_t(T)) ? Mesh.GetTriangleRef(int32_t(T)) : FIndex3i::Invalid();
                ElementTriangles[3 * T] = Tri.A;
                ElementTriangles[3 * T + 1] = Tri.B;
                ElementTriangles[3 * T + 2] = Tri.C;
            }
        });
    });
    Work.Wait();
    ElementsRefCounts.Rebuild(std::move(NewCounts));
    return true;
}

#define QELMARK_OVERLAY_BULK(RealType, ElementSize)                                                                                    \
    template int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElements(const void*, int32_t);                             \
    template int32_t TDynamicMeshOverlay<RealType, ElementSize>::SetTriangles(const std::vector<int32_t>&, const std::vector<FIndex3i>&); \
    template bool TDynamicMeshOverlay<RealType, ElementSize>::SetElementsFromVertices(const void*);
QELMARK_OVERLAY_BULK(float, 2)
QELMARK_OVERLAY_BULK(float, 3)
QELMARK_OVERLAY_BULK(float, 4)
#undef QELMARK_OVERLAY_BULK
} // namespace UE::Geometry
