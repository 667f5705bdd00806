// The weld's point clustering and the boundary-edge weld built on it.
//
// ClusterCoincidentPoints names every point by the first point of its cluster. It runs in two steps:
// exact copies of a point (the usual case in a triangle soup, where each corner repeats in every
// facet around it) are joined by their bits in cache-sized hash buckets, then a tolerance search over
// a grid of cells joins the distinct points that lie close. Every pass runs in parallel, and the large
// scratch arrays are left unfilled until the pass that writes them, so that no serial fill of fresh
// memory sits on the critical path.
// FMergeCoincidentMeshEdges::Apply then pairs the boundary edges whose clustered ends match.

#include "Operations/MergeCoincidentMeshEdges.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Util/UnfilledArray.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace UE::Geometry
{
namespace
{
// ---- scratch arrays and parallel helpers ---------------------------------------------------------

template <typename T> using TScratch = TUnfilledArray<T>;
/** Count values, not filled: the caller writes every entry it reads. */
template <typename T> TScratch<T> MakeScratch(size_t Count) { return MakeUnfilledArray<T>(Count); }

/** Resizes Out to Count entries, advising large pages before its zero fill touches them. */
void ResizeOutput(std::vector<int32_t>& Out, size_t Count)
{
    Out.clear();
    Out.reserve(Count);
    AdviseHugePages(Out.data(), Count * sizeof(int32_t));
    Out.resize(Count);
}

constexpr size_t ChunkSize = 65536;

size_t NumChunksOf(size_t Count) { return (Count + ChunkSize - 1) / ChunkSize; }

/** Body(Chunk, Begin, End) for the chunks of [0, Count), in parallel. */
template <typename BodyType> void ForEachChunk(size_t Count, BodyType&& Body)
{
    tbb::parallel_for(size_t(0), NumChunksOf(Count), [&](size_t C) { Body(C, C * ChunkSize, std::min(Count, (C + 1) * ChunkSize)); });
}

/** The indices I in [0, Count) with Keep(I), in increasing order, into Out (room for Count); returns how many. */
template <typename KeepType> size_t SelectInOrder(size_t Count, KeepType&& Keep, int32_t* Out)
{
    const size_t NumChunks = NumChunksOf(Count);
    std::vector<size_t> Before(NumChunks + 1, 0);
    ForEachChunk(Count, [&](size_t C, size_t Begin, size_t End) {
        size_t Kept = 0;
        for (size_t I = Begin; I < End; ++I) Kept += Keep(I) ? 1 : 0;
        Before[C + 1] = Kept;
    });
    for (size_t C = 0; C < NumChunks; ++C) Before[C + 1] += Before[C];
    ForEachChunk(Count, [&](size_t C, size_t Begin, size_t End) {
        size_t Next = Before[C];
        for (size_t I = Begin; I < End; ++I)
        {
            if (Keep(I)) Out[Next++] = int32_t(I);
        }
    });
    return Before[NumChunks];
}

bool IsFinitePoint(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

/** A bucket index that skips the item. */
constexpr size_t NoBucket = ~size_t(0);

/** Buckets of about two thousand items, so that each bucket's work stays in a core's cache. */
int32_t BucketBitsFor(size_t Count) { return std::min<int32_t>(12, int32_t(std::bit_width(Count / 2048))); }

size_t HighBits(uint64_t Hash, int32_t Bits) { return Bits == 0 ? size_t(0) : size_t(Hash >> (64 - Bits)); }

/** Spreads the items I in [0, Count) over 2^Bits buckets by BucketOf(I) (NoBucket skips one), keeping
    input order within each bucket: Allocate(Total) is called once with the number of items kept, then
    Emit(I, Slot) once per kept item with its place in the bucket-major order. Returns where each
    bucket begins (2^Bits + 1 entries). BucketOf is called twice per item. */
template <typename BucketOfType, typename AllocateType, typename EmitType>
std::vector<size_t> ScatterToBuckets(size_t Count, int32_t Bits, BucketOfType&& BucketOf, AllocateType&& Allocate, EmitType&& Emit)
{
    // At most 256 chunks, so that the counts stay small however many items there are.
    const size_t Chunk = std::max(ChunkSize, (Count + 255) / 256);
    const size_t NumChunks = (Count + Chunk - 1) / Chunk;
    const size_t NumBuckets = size_t(1) << Bits;
    const auto ForEachCountChunk = [&](auto&& Body) {
        tbb::parallel_for(size_t(0), NumChunks, [&](size_t C) { Body(C, C * Chunk, std::min(Count, (C + 1) * Chunk)); });
    };
    // Slots[C * NumBuckets + B]: the items of chunk C in bucket B, then where chunk C writes in bucket B.
    std::vector<size_t> Slots(NumChunks * NumBuckets, 0);
    ForEachCountChunk([&](size_t C, size_t Begin, size_t End) {
        size_t* Row = Slots.data() + C * NumBuckets;
        for (size_t I = Begin; I < End; ++I)
        {
            const size_t B = BucketOf(I);
            if (B != NoBucket) ++Row[B];
        }
    });
    // Bucket sizes, their running total, then each chunk's place in each bucket: every pass a column.
    std::vector<size_t> BucketBegin(NumBuckets + 1, 0);
    tbb::parallel_for(size_t(0), NumBuckets, [&](size_t B) {
        for (size_t C = 0; C < NumChunks; ++C) BucketBegin[B + 1] += Slots[C * NumBuckets + B];
    });
    for (size_t B = 0; B < NumBuckets; ++B) BucketBegin[B + 1] += BucketBegin[B];
    tbb::parallel_for(size_t(0), NumBuckets, [&](size_t B) {
        size_t Next = BucketBegin[B];
        for (size_t C = 0; C < NumChunks; ++C) Next += std::exchange(Slots[C * NumBuckets + B], Next);
    });
    Allocate(BucketBegin[NumBuckets]);
    ForEachCountChunk([&](size_t C, size_t Begin, size_t End) {
        size_t* Row = Slots.data() + C * NumBuckets;
        for (size_t I = Begin; I < End; ++I)
        {
            const size_t B = BucketOf(I);
            if (B != NoBucket) Emit(I, Row[B]++);
        }
    });
    return BucketBegin;
}

// ---- exact copies ----------------------------------------------------------------------------------

uint64_t MixBits(uint64_t X, uint64_t Y, uint64_t Z)
{
    uint64_t H = X * 0x9E3779B97F4A7C15ull;
    H = (H ^ (H >> 29) ^ Y) * 0xC2B2AE3D27D4EB4Full;
    H = (H ^ (H >> 32) ^ Z) * 0x165667B19E3779F9ull;
    return H ^ (H >> 29);
}

/** A point's coordinate bits and its input index: what the bucket pass needs, in one cache line or less. */
template <typename PointType> struct TBitsEntry
{
    using FBits = std::conditional_t<sizeof(typename PointType::FReal) == 4, uint32_t, uint64_t>;
    FBits X, Y, Z;
    int32_t Index;

    static TBitsEntry Of(const PointType& P, int32_t Index)
    {
        return TBitsEntry{std::bit_cast<FBits>(P.X), std::bit_cast<FBits>(P.Y), std::bit_cast<FBits>(P.Z), Index};
    }
    uint64_t Hash() const { return MixBits(X, Y, Z); }
    bool SameBits(const TBitsEntry& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
};

/** FirstOut[i]: the first point (input order) with exactly the bits of point i; a point for which
    IsAlone holds (a non-finite one) is its own. Points are spread over hash buckets of a few thousand,
    keeping their input order within a bucket; each bucket is then a small table that stays in cache,
    and the first copy met in it is the first in the input. */
template <typename PointType, typename AloneType>
void FindFirstExactCopies(std::span<const PointType> Points, AloneType&& IsAlone, int32_t* FirstOut)
{
    using FEntry = TBitsEntry<PointType>;
    const size_t Count = Points.size();
    const int32_t BucketBits = BucketBitsFor(Count);
    TScratch<FEntry> Entries;
    // A lone point is named its own first copy here, where it is met in both passes.
    const auto BucketOrAlone = [&](size_t I) {
        if (!IsAlone(I)) return HighBits(FEntry::Of(Points[I], 0).Hash(), BucketBits);
        FirstOut[I] = int32_t(I);
        return NoBucket;
    };
    const std::vector<size_t> BucketBegin = ScatterToBuckets(
        Count, BucketBits, BucketOrAlone, [&](size_t Total) { Entries = MakeScratch<FEntry>(Total); },
        [&](size_t I, size_t Slot) { Entries[Slot] = FEntry::Of(Points[I], int32_t(I)); });
    const size_t NumBuckets = BucketBegin.size() - 1;
    // Slots hold an entry's place in its bucket + 1; 0 is empty.
    tbb::enumerable_thread_specific<std::vector<uint32_t>> Tables;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, NumBuckets, 4), [&](const tbb::blocked_range<size_t>& Range) {
        std::vector<uint32_t>& Table = Tables.local();
        for (size_t B = Range.begin(); B != Range.end(); ++B)
        {
            const FEntry* Bucket = Entries.get() + BucketBegin[B];
            const size_t Size = BucketBegin[B + 1] - BucketBegin[B];
            const size_t Mask = std::bit_ceil(std::max<size_t>(2 * Size, 16)) - 1;
            Table.assign(Mask + 1, 0);
            for (size_t K = 0; K < Size; ++K)
            {
                const FEntry& Entry = Bucket[K];
                for (size_t Slot = Entry.Hash() & Mask;; Slot = (Slot + 1) & Mask)
                {
                    const uint32_t Held = Table[Slot];
                    if (Held == 0)
                    {
                        Table[Slot] = uint32_t(K + 1);
                        FirstOut[size_t(Entry.Index)] = Entry.Index;
                        break;
                    }
                    if (Bucket[Held - 1].SameBits(Entry))
                    {
                        FirstOut[size_t(Entry.Index)] = Bucket[Held - 1].Index;
                        break;
                    }
                }
            }
        }
    });
}

/** The points that are the first of their copies (First[i] == i), in input order: their indices,
    their positions made by PointOf, and for each of them its place in that list (LocalOf; other
    entries are left unwritten). Returns how many. */
template <typename PointOfType>
size_t GatherFirstCopies(const int32_t* First, size_t Count, PointOfType&& PointOf, TScratch<int32_t>& Distinct,
                         TScratch<FVector3d>& DistinctPoints, TScratch<int32_t>& LocalOf)
{
    Distinct = MakeScratch<int32_t>(Count);
    const size_t NumDistinct = SelectInOrder(Count, [First](size_t I) { return First[I] == int32_t(I); }, Distinct.get());
    DistinctPoints = MakeScratch<FVector3d>(NumDistinct);
    LocalOf = MakeScratch<int32_t>(Count);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, NumDistinct, 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t K = Range.begin(); K != Range.end(); ++K)
        {
            const size_t I = size_t(Distinct[K]);
            LocalOf[I] = int32_t(K);
            DistinctPoints[K] = PointOf(I);
        }
    });
    return NumDistinct;
}

/** InOut[i] holds the first copy of point i on entry and the representative the clustering of the first
    copies gave it on return. */
void MapToFirstCopies(const int32_t* Distinct, const int32_t* LocalOf, const int32_t* DistinctRepresentative, std::span<int32_t> InOut)
{
    tbb::parallel_for(tbb::blocked_range<size_t>(0, InOut.size(), 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t I = Range.begin(); I != Range.end(); ++I) InOut[I] = Distinct[size_t(DistinctRepresentative[size_t(LocalOf[size_t(InOut[I])])])];
    });
}

// ---- tolerance search ------------------------------------------------------------------------------

/** A point's cell, hashed: points of one cell always share a key (other cells rarely do, which
    costs only a comparison). */
struct FCellEntry
{
    uint64_t Key;
    int32_t Index;
    bool operator<(const FCellEntry& O) const { return Key != O.Key ? Key < O.Key : Index < O.Index; }
};

uint64_t HashCell(int64_t X, int64_t Y, int64_t Z)
{
    uint64_t H = uint64_t(X) * 0x9E3779B97F4A7C15ull;
    H ^= uint64_t(Y) * 0xC2B2AE3D27D4EB4Full + (H << 6) + (H >> 2);
    H ^= uint64_t(Z) * 0x165667B19E3779F9ull + (H << 6) + (H >> 2);
    return H ^ (H >> 31);
}

int32_t FindRoot(int32_t* Parent, int32_t I)
{
    while (Parent[size_t(I)] != I)
    {
        Parent[size_t(I)] = Parent[size_t(Parent[size_t(I)])];
        I = Parent[size_t(I)];
    }
    return I;
}

// Parent links run over sorted positions (so that the sweep touches memory in order); the root of a
// cluster is the entry with the smallest input index, so every cluster is named by its first point.
void Unite(int32_t* Parent, const FCellEntry* Entries, int32_t A, int32_t B)
{
    A = FindRoot(Parent, A);
    B = FindRoot(Parent, B);
    if (A == B) return;
    if (Entries[size_t(A)].Index < Entries[size_t(B)].Index) Parent[size_t(B)] = A;
    else Parent[size_t(A)] = B;
}

bool IsClose(const FVector3d& A, const FVector3d& B, double Tolerance)
{
    return std::abs(A.X - B.X) <= Tolerance && std::abs(A.Y - B.Y) <= Tolerance && std::abs(A.Z - B.Z) <= Tolerance;
}

// The tolerance search over points that are all distinct: see ClusterCoincidentPoints. A point with a
// non-finite coordinate is never close to another one, so it stays out of the search: many of them
// would otherwise share one cell and be compared pairwise.
void ClusterDistinctPoints(std::span<const FVector3d> Points, double Tolerance, int32_t* RepresentativeOut)
{
    const size_t Count = Points.size();
    const double Tol = std::max(Tolerance, 0.0);
    // Cells much wider than the tolerance: a point's partners lie in its own cell or in the cells next
    // to it across the faces it sits within the tolerance of, which few points do. Cells start at an
    // odd fraction of their size, so that points on round coordinates (the usual case) sit inside one.
    const double Cell = std::max(64.0 * Tol, 1e-12);
    const double Origin = 0.3183098861837907 * Cell;
    // A coordinate too large for its cell number lands in cell 0.
    const auto CellOf = [Cell, Origin](double V) {
        const double C = (V - Origin) / Cell;
        return std::isfinite(C) ? int64_t(std::floor(std::clamp(C, -4.0e18, 4.0e18))) : int64_t(0);
    };

    TScratch<int32_t> Searched = MakeScratch<int32_t>(Count);
    const size_t NumSearched = SelectInOrder(Count, [&](size_t I) { return IsFinitePoint(Points[I]); }, Searched.get());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t I = Range.begin(); I != Range.end(); ++I) RepresentativeOut[I] = int32_t(I);
    });
    // Sorted by cell key, and by index within a key: spread over buckets by the key's high bits (in
    // index order), then each bucket sorted on its own, in cache.
    TScratch<uint64_t> Keys = MakeScratch<uint64_t>(NumSearched);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, NumSearched, 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t K = Range.begin(); K != Range.end(); ++K)
        {
            const FVector3d& P = Points[size_t(Searched[K])];
            Keys[K] = HashCell(CellOf(P.X), CellOf(P.Y), CellOf(P.Z));
        }
    });
    const int32_t BucketBits = BucketBitsFor(NumSearched);
    TScratch<FCellEntry> EntryList;
    const std::vector<size_t> BucketBegin = ScatterToBuckets(
        NumSearched, BucketBits, [&](size_t K) { return HighBits(Keys[K], BucketBits); },
        [&](size_t Total) { EntryList = MakeScratch<FCellEntry>(Total); },
        [&](size_t K, size_t Slot) { EntryList[Slot] = FCellEntry{Keys[K], Searched[K]}; });
    Keys.reset();
    Searched.reset();
    tbb::parallel_for(size_t(0), BucketBegin.size() - 1,
                      [&](size_t B) { std::sort(EntryList.get() + BucketBegin[B], EntryList.get() + BucketBegin[B + 1]); });
    const FCellEntry* Entries = EntryList.get();
    // The sweep below reads points in sorted order; gathering them first keeps it in cache.
    TScratch<FVector3d> Sorted = MakeScratch<FVector3d>(NumSearched);
    TScratch<int32_t> Parent = MakeScratch<int32_t>(NumSearched);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, NumSearched, 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t I = Range.begin(); I != Range.end(); ++I)
        {
            Sorted[I] = Points[size_t(Entries[I].Index)];
            Parent[I] = int32_t(I);
        }
    });

    // The close pairs are found in parallel and joined afterwards: pairs of distinct points within the
    // tolerance are rare, and the clusters do not depend on the order of the joins (each is named by
    // its first point).
    tbb::enumerable_thread_specific<std::vector<std::pair<int32_t, int32_t>>> ClosePairs;
    const auto CompareRun = [&](size_t At, uint64_t Key, std::vector<std::pair<int32_t, int32_t>>& Found) {
        const FCellEntry* It = std::lower_bound(Entries, Entries + NumSearched, FCellEntry{Key, -1});
        for (; It != Entries + NumSearched && It->Key == Key; ++It)
        {
            const size_t J = size_t(It - Entries);
            if (J != At && IsClose(Sorted[At], Sorted[J], Tol)) Found.emplace_back(int32_t(At), int32_t(J));
        }
    };
    tbb::parallel_for(tbb::blocked_range<size_t>(0, NumSearched, 4096), [&](const tbb::blocked_range<size_t>& R) {
        std::vector<std::pair<int32_t, int32_t>>& Found = ClosePairs.local();
        for (size_t I = R.begin(); I != R.end(); ++I)
        {
            const FVector3d& P = Sorted[I];
            for (size_t J = I + 1; J < NumSearched && Entries[J].Key == Entries[I].Key; ++J)
            {
                if (IsClose(P, Sorted[J], Tol)) Found.emplace_back(int32_t(I), int32_t(J));
            }
            // Partners in other cells lie in the cells across the faces that P is within Tol of.
            const int64_t C[3] = {CellOf(P.X), CellOf(P.Y), CellOf(P.Z)};
            int32_t Steps[3][3];
            int32_t NumSteps[3];
            bool bAnyNear = false;
            for (int32_t Axis = 0; Axis < 3; ++Axis)
            {
                const double Local = P[Axis] - Origin - double(C[Axis]) * Cell;
                NumSteps[Axis] = 0;
                Steps[Axis][NumSteps[Axis]++] = 0;
                if (Local <= Tol) Steps[Axis][NumSteps[Axis]++] = -1;
                if (Cell - Local <= Tol) Steps[Axis][NumSteps[Axis]++] = 1;
                bAnyNear = bAnyNear || NumSteps[Axis] > 1;
            }
            if (!bAnyNear) continue;
            for (int32_t SX = 0; SX < NumSteps[0]; ++SX)
            {
                for (int32_t SY = 0; SY < NumSteps[1]; ++SY)
                {
                    for (int32_t SZ = 0; SZ < NumSteps[2]; ++SZ)
                    {
                        if (SX == 0 && SY == 0 && SZ == 0) continue;
                        CompareRun(I, HashCell(C[0] + Steps[0][SX], C[1] + Steps[1][SY], C[2] + Steps[2][SZ]), Found);
                    }
                }
            }
        }
    });
    for (const std::vector<std::pair<int32_t, int32_t>>& Found : ClosePairs)
    {
        for (const auto& [A, B] : Found) Unite(Parent.get(), Entries, A, B);
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, NumSearched, 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t I = Range.begin(); I != Range.end(); ++I)
        {
            // Roots are final here; reading the chain without compressing it is safe in parallel.
            int32_t R = int32_t(I);
            while (Parent[size_t(R)] != R) R = Parent[size_t(R)];
            RepresentativeOut[size_t(Entries[I].Index)] = Entries[size_t(R)].Index;
        }
    });
}

/** True when distinct floats always scale by Scale to distinct doubles: no product overflows or falls
    below the normal doubles, where rounding could merge neighbours (float spacing is 2^29 times wider
    than double rounding). */
bool ScaleKeepsFloatsApart(double Scale)
{
    const double Magnitude = std::abs(Scale);
    return Magnitude >= 1e-250 && Magnitude <= 1e250;
}
} // namespace

// Copies of one point (the usual case in a triangle soup) are joined by their exact bits first; the
// tolerance search then runs over one point per bit pattern. Copies are always within the tolerance of
// each other, so this gives the clusters of the search over all points, named by the same first points.
void ClusterCoincidentPoints(std::span<const FVector3d> Points, double Tolerance, std::vector<int32_t>& RepresentativeOut)
{
    const size_t Count = Points.size();
    // The output first holds each point's first exact copy, then is mapped in place.
    ResizeOutput(RepresentativeOut, Count);
    FindFirstExactCopies(Points, [&](size_t I) { return !IsFinitePoint(Points[I]); }, RepresentativeOut.data());
    TScratch<int32_t> Distinct, LocalOf;
    TScratch<FVector3d> DistinctPoints;
    const size_t NumDistinct = GatherFirstCopies(RepresentativeOut.data(), Count, [&](size_t I) { return Points[I]; }, Distinct, DistinctPoints, LocalOf);
    TScratch<int32_t> DistinctRepresentative = MakeScratch<int32_t>(NumDistinct);
    ClusterDistinctPoints(std::span<const FVector3d>(DistinctPoints.get(), NumDistinct), Tolerance, DistinctRepresentative.get());
    DistinctPoints.reset();
    MapToFirstCopies(Distinct.get(), LocalOf.get(), DistinctRepresentative.get(), RepresentativeOut);
}

// Equal float points scale to equal doubles, so joining them by their float bits first (half the bytes
// to hash) only does early what the search over the scaled points would do. A point whose scaled
// position is not finite stays alone, as it would there.
void ClusterCoincidentPoints(std::span<const FVector3f> Points, double Scale, double Tolerance, std::vector<int32_t>& RepresentativeOut)
{
    const size_t Count = Points.size();
    const auto Scaled = [&](size_t I) { return FVector3d(Points[I].X, Points[I].Y, Points[I].Z) * Scale; };
    ResizeOutput(RepresentativeOut, Count);
    FindFirstExactCopies(Points, [&](size_t I) { return !IsFinitePoint(Scaled(I)); }, RepresentativeOut.data());
    TScratch<int32_t> Distinct, LocalOf;
    TScratch<FVector3d> DistinctPoints;
    const size_t NumDistinct = GatherFirstCopies(RepresentativeOut.data(), Count, Scaled, Distinct, DistinctPoints, LocalOf);
    const std::span<const FVector3d> DistinctSpan(DistinctPoints.get(), NumDistinct);
    TScratch<int32_t> DistinctRepresentative = MakeScratch<int32_t>(NumDistinct);
    if (ScaleKeepsFloatsApart(Scale))
    {
        ClusterDistinctPoints(DistinctSpan, Tolerance, DistinctRepresentative.get());
    }
    else
    {
        // Distinct floats may scale to equal doubles (underflow, a zero scale): the search over
        // doubles joins those by their bits again before it compares positions.
        std::vector<int32_t> Joined;
        ClusterCoincidentPoints(DistinctSpan, Tolerance, Joined);
        std::copy(Joined.begin(), Joined.end(), DistinctRepresentative.get());
    }
    DistinctPoints.reset();
    MapToFirstCopies(Distinct.get(), LocalOf.get(), DistinctRepresentative.get(), RepresentativeOut);
}

namespace
{
struct FBoundaryEdgeKey
{
    int32_t Low, High, EdgeID;
    bool bForward; // the edge runs from Low to High in its triangle
    bool operator<(const FBoundaryEdgeKey& O) const
    {
        return Low != O.Low ? Low < O.Low : (High != O.High ? High < O.High : EdgeID < O.EdgeID);
    }
};

template <typename OverlayType>
void JoinEqualElements(OverlayType& Overlay, int32_t TriA, int32_t TriB, int32_t VertexID, std::vector<int32_t>& Scratch)
{
    const int32_t Keep = Overlay.GetElementIDAtVertex(TriA, VertexID);
    const int32_t Drop = Overlay.GetElementIDAtVertex(TriB, VertexID);
    if (Keep < 0 || Drop < 0 || Keep == Drop) return;
    constexpr int32_t Size = sizeof(typename std::remove_reference_t<decltype(Overlay.GetElement(0))>) / sizeof(float);
    const float* KeepData = Overlay.GetElementData(Keep);
    const float* DropData = Overlay.GetElementData(Drop);
    for (int32_t I = 0; I < Size; ++I)
    {
        if (std::abs(KeepData[I] - DropData[I]) > 1e-6f) return;
    }
    Overlay.GetElementTriangles(Drop, Scratch);
    for (int32_t Tid : Scratch)
    {
        FIndex3i Elements = Overlay.GetTriangle(Tid);
        for (int32_t J = 0; J < 3; ++J)
        {
            if (Elements[J] == Drop) Elements[J] = Keep;
        }
        Overlay.SetTriangle(Tid, Elements);
    }
}
} // namespace

void FMergeCoincidentMeshEdges::WeldAttributesAcross(int32_t EdgeID)
{
    FDynamicMeshAttributeSet* Attributes = Mesh->Attributes();
    if (!Attributes || !Mesh->IsEdge(EdgeID)) return;
    const FIndex2i Tris = Mesh->GetEdgeT(EdgeID);
    const FIndex2i Verts = Mesh->GetEdgeV(EdgeID);
    if (Tris.B < 0) return;
    std::vector<int32_t> Scratch;
    for (int32_t V : {Verts.A, Verts.B})
    {
        for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L) JoinEqualElements(*Attributes->GetUVLayer(L), Tris.A, Tris.B, V, Scratch);
        for (int32_t L = 0; L < Attributes->NumNormalLayers(); ++L) JoinEqualElements(*Attributes->GetNormalLayer(L), Tris.A, Tris.B, V, Scratch);
        if (Attributes->PrimaryColors()) JoinEqualElements(*Attributes->PrimaryColors(), Tris.A, Tris.B, V, Scratch);
    }
}

bool FMergeCoincidentMeshEdges::Apply()
{
    MergedEdgesCount = 0;
    std::vector<int32_t> BoundaryEdges;
    for (int32_t Eid : Mesh->EdgeIndicesItr())
    {
        if (Mesh->IsBoundaryEdge(Eid)) BoundaryEdges.push_back(Eid);
    }
    if (BoundaryEdges.size() < 2) return true;

    std::vector<int32_t> LocalOfVertex(size_t(Mesh->MaxVertexID()), -1);
    std::vector<int32_t> BoundaryVertices;
    std::vector<FVector3d> Points;
    for (int32_t Eid : BoundaryEdges)
    {
        const FIndex2i V = Mesh->GetEdgeV(Eid);
        for (int32_t Vid : {V.A, V.B})
        {
            if (LocalOfVertex[size_t(Vid)] >= 0) continue;
            LocalOfVertex[size_t(Vid)] = int32_t(BoundaryVertices.size());
            BoundaryVertices.push_back(Vid);
            Points.push_back(Mesh->GetVertex(Vid));
        }
    }
    std::vector<int32_t> Cluster;
    const double Tolerance = MergeSearchTolerance > 0 ? std::min(MergeVertexTolerance, MergeSearchTolerance) : MergeVertexTolerance;
    ClusterCoincidentPoints(Points, Tolerance, Cluster);

    std::vector<FBoundaryEdgeKey> Keys;
    Keys.reserve(BoundaryEdges.size());
    for (int32_t Eid : BoundaryEdges)
    {
        const FIndex2i V = Mesh->GetOrientedBoundaryEdgeV(Eid);
        const int32_t CA = Cluster[size_t(LocalOfVertex[size_t(V.A)])];
        const int32_t CB = Cluster[size_t(LocalOfVertex[size_t(V.B)])];
        if (CA == CB) continue;
        Keys.push_back(FBoundaryEdgeKey{std::min(CA, CB), std::max(CA, CB), Eid, CA < CB});
    }
    std::sort(Keys.begin(), Keys.end());

    std::vector<std::pair<int32_t, int32_t>> Pairs;
    std::vector<bool> Used(Keys.size(), false);
    for (size_t Begin = 0; Begin < Keys.size();)
    {
        size_t End = Begin + 1;
        while (End < Keys.size() && Keys[End].Low == Keys[Begin].Low && Keys[End].High == Keys[Begin].High) ++End;
        if (!OnlyUniquePairs || End - Begin == 2)
        {
            for (size_t I = Begin; I < End; ++I)
            {
                for (size_t J = I + 1; J < End && !Used[I]; ++J)
                {
                    if (Used[J] || Keys[J].bForward == Keys[I].bForward) continue;
                    Used[I] = Used[J] = true;
                    Pairs.emplace_back(Keys[I].EdgeID, Keys[J].EdgeID);
                }
            }
        }
        Begin = End;
    }

    for (const auto& [Keep, Remove] : Pairs)
    {
        // An earlier weld may have closed this pair already (the ends of a zipper) or used one side.
        if (!Mesh->IsEdge(Keep) || !Mesh->IsEdge(Remove) || !Mesh->IsBoundaryEdge(Keep) || !Mesh->IsBoundaryEdge(Remove)) continue;
        FMergeEdgesInfo Info;
        if (Mesh->MergeEdges(Keep, Remove, Info) != EMeshResult::Ok) continue;
        ++MergedEdgesCount;
        if (bWeldAttrsOnMergedEdges)
        {
            WeldAttributesAcross(Info.KeptEdge);
            for (int32_t J = 0; J < 2; ++J)
            {
                if (Info.ExtraKeptEdges[J] >= 0) WeldAttributesAcross(Info.ExtraKeptEdges[J]);
            }
        }
    }
    return true;
}
} // namespace UE::Geometry
