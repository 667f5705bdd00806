// A corner's element is that of the earliest corner at its vertex with the same file value. Most files
// give each vertex one value: then that earliest corner is the vertex's earliest corner, found by one
// atomic minimum per corner. A file with seams has its corners bucketed by vertex instead (a counting
// sort, as vertices are dense ids), each bucket put in corner order and searched for first twins.
// Elements are then numbered by their first corners in corner order: per chunk a count, then each
// chunk numbers from its running total.

#include "Tools/ImportMesh/OBJCornerElements.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace
{
constexpr size_t CornerChunk = 65536;
/** Buckets up to this size find a corner's first twin by looking back; larger ones sort. */
constexpr size_t ShortBucket = 32;

/** Body(Begin, End) over consecutive chunks of [0, Count). */
template <typename BodyType> void ForChunks(size_t Count, BodyType&& Body)
{
    ParallelFor(int32((Count + CornerChunk - 1) / CornerChunk), [&](int32 C) { Body(size_t(C) * CornerChunk, std::min(Count, (size_t(C) + 1) * CornerChunk)); });
}

/** Writes FirstOf[C] for each corner C of one bucket (in corner order): the earliest corner there with C's value. */
void FindFirstTwins(const int32* Bucket, size_t Size, const TOBJCornerList<int32>& CornerValue, TOBJCornerList<int32>& FirstOf)
{
    if (Size <= ShortBucket)
    {
        for (size_t I = 0; I < Size; ++I)
        {
            size_t First = I;
            for (size_t J = 0; J < I && First == I; ++J)
            {
                if (CornerValue[size_t(Bucket[J])] == CornerValue[size_t(Bucket[I])]) First = J;
            }
            FirstOf[size_t(Bucket[I])] = Bucket[First];
        }
        return;
    }
    std::vector<std::pair<int32, int32>> ByValue(Size); // (value, corner)
    for (size_t I = 0; I < Size; ++I) ByValue[I] = {CornerValue[size_t(Bucket[I])], Bucket[I]};
    std::sort(ByValue.begin(), ByValue.end());
    for (size_t I = 0, RunStart = 0; I < Size; ++I)
    {
        if (ByValue[I].first != ByValue[RunStart].first) RunStart = I;
        FirstOf[size_t(ByValue[I].second)] = ByValue[RunStart].second;
    }
}

/** Writes FirstOf[C] for every corner: the earliest taking corner at its vertex, or -1 for a corner
    that takes none. False when some corner's value differs from that corner's (the vertex has a seam):
    FirstOf then holds only the -1 entries right. */
bool FindFirstCornersWithoutSeams(size_t NumVertices, const TOBJCornerList<int32>& CornerVertex, const TOBJCornerList<int32>& CornerValue,
                                  const TOBJCornerList<uint8>& Takes, TOBJCornerList<int32>& FirstOf)
{
    const size_t NumCorners = CornerVertex.size();
    std::vector<int32> Earliest(NumVertices, std::numeric_limits<int32>::max());
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        for (size_t C = Begin; C < End; ++C)
        {
            if (!Takes[C]) continue;
            std::atomic_ref<int32> Slot(Earliest[size_t(CornerVertex[C])]);
            for (int32 Seen = Slot.load(std::memory_order_relaxed); int32(C) < Seen && !Slot.compare_exchange_weak(Seen, int32(C), std::memory_order_relaxed);)
            {
            }
        }
    });
    std::atomic<bool> bSeam = false;
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        bool bChunkSeam = false;
        for (size_t C = Begin; C < End; ++C)
        {
            if (!Takes[C])
            {
                FirstOf[C] = -1;
                continue;
            }
            const int32 First = Earliest[size_t(CornerVertex[C])];
            bChunkSeam = bChunkSeam || CornerValue[size_t(First)] != CornerValue[C];
            FirstOf[C] = First;
        }
        if (bChunkSeam) bSeam.store(true, std::memory_order_relaxed);
    });
    return !bSeam.load();
}

/** Writes FirstOf[C] for every taking corner through buckets of corners per vertex. */
void FindFirstCornersByBuckets(size_t NumVertices, const TOBJCornerList<int32>& CornerVertex, const TOBJCornerList<int32>& CornerValue,
                               const TOBJCornerList<uint8>& Takes, TOBJCornerList<int32>& FirstOf)
{
    const size_t NumCorners = CornerVertex.size();
    // Bucket starts: counts per vertex, then their running totals.
    std::vector<int32> Start(NumVertices + 1, 0);
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        for (size_t C = Begin; C < End; ++C)
        {
            if (Takes[C]) std::atomic_ref<int32>(Start[size_t(CornerVertex[C]) + 1]).fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (size_t V = 0; V < NumVertices; ++V) Start[V + 1] += Start[V];
    std::vector<int32> Cursor(Start.begin(), Start.end() - 1), Bucketed(static_cast<size_t>(Start[NumVertices]));
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        for (size_t C = Begin; C < End; ++C)
        {
            if (!Takes[C]) continue;
            Bucketed[size_t(std::atomic_ref<int32>(Cursor[size_t(CornerVertex[C])]).fetch_add(1, std::memory_order_relaxed))] = int32(C);
        }
    });
    ForChunks(NumVertices, [&](size_t Begin, size_t End) {
        for (size_t V = Begin; V < End; ++V)
        {
            int32* const Bucket = Bucketed.data() + Start[V];
            const size_t Size = size_t(Start[V + 1] - Start[V]);
            std::sort(Bucket, Bucket + Size);
            FindFirstTwins(Bucket, Size, CornerValue, FirstOf);
        }
    });
}
} // namespace

void NumberOBJCornerElements(size_t NumVertices, const TOBJCornerList<int32>& CornerVertex, const TOBJCornerList<int32>& CornerValue,
                             const TOBJCornerList<uint8>& Takes, FOBJCornerElements& Out)
{
    const size_t NumCorners = CornerVertex.size();
    TOBJCornerList<int32> FirstOf(NumCorners);
    // The buckets rewrite every taking corner's entry that the seamless search left.
    if (!FindFirstCornersWithoutSeams(NumVertices, CornerVertex, CornerValue, Takes, FirstOf))
    {
        FindFirstCornersByBuckets(NumVertices, CornerVertex, CornerValue, Takes, FirstOf);
    }
    // Element ids by first corner, in corner order; every corner's entry is written below.
    Out.ElementOfCorner.resize(NumCorners);
    const size_t NumChunks = (NumCorners + CornerChunk - 1) / CornerChunk;
    std::vector<int32> Before(NumChunks + 1, 0);
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        int32 Firsts = 0;
        for (size_t C = Begin; C < End; ++C) Firsts += FirstOf[C] == int32(C) ? 1 : 0;
        Before[Begin / CornerChunk + 1] = Firsts;
    });
    for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk) Before[Chunk + 1] += Before[Chunk];
    Out.FirstCornerOfElement.resize(size_t(Before[NumChunks]));
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        int32 Next = Before[Begin / CornerChunk];
        for (size_t C = Begin; C < End; ++C)
        {
            if (FirstOf[C] != int32(C)) continue;
            Out.FirstCornerOfElement[size_t(Next)] = int32(C);
            Out.ElementOfCorner[C] = Next++;
        }
    });
    // A first corner's id is set: the twins copy it, and corners without elements say so.
    ForChunks(NumCorners, [&](size_t Begin, size_t End) {
        for (size_t C = Begin; C < End; ++C)
        {
            if (FirstOf[C] < 0) Out.ElementOfCorner[C] = -1;
            else if (FirstOf[C] != int32(C)) Out.ElementOfCorner[C] = Out.ElementOfCorner[size_t(FirstOf[C])];
        }
    });
}
