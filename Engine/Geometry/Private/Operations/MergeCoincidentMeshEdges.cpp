#include "Operations/MergeCoincidentMeshEdges.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <tbb/parallel_for.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_sort.h>

#include <tbb/blocked_range.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>

namespace UE::Geometry
{
namespace
{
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

int32_t FindRoot(std::vector<int32_t>& Parent, int32_t I)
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
void Unite(std::vector<int32_t>& Parent, const std::vector<FCellEntry>& Entries, int32_t A, int32_t B)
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

bool IsFinitePoint(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

bool SameBits(const FVector3d& A, const FVector3d& B)
{
    return std::bit_cast<uint64_t>(A.X) == std::bit_cast<uint64_t>(B.X) && std::bit_cast<uint64_t>(A.Y) == std::bit_cast<uint64_t>(B.Y) &&
           std::bit_cast<uint64_t>(A.Z) == std::bit_cast<uint64_t>(B.Z);
}

uint64_t MixBits(uint64_t X, uint64_t Y, uint64_t Z)
{
    uint64_t H = X * 0x9E3779B97F4A7C15ull;
    H = (H ^ (H >> 29) ^ Y) * 0xC2B2AE3D27D4EB4Full;
    H = (H ^ (H >> 32) ^ Z) * 0x165667B19E3779F9ull;
    return H ^ (H >> 29);
}

uint64_t HashBits(const FVector3d& P) { return MixBits(std::bit_cast<uint64_t>(P.X), std::bit_cast<uint64_t>(P.Y), std::bit_cast<uint64_t>(P.Z)); }

bool SameBits(const FVector3f& A, const FVector3f& B)
{
    return std::bit_cast<uint32_t>(A.X) == std::bit_cast<uint32_t>(B.X) && std::bit_cast<uint32_t>(A.Y) == std::bit_cast<uint32_t>(B.Y) &&
           std::bit_cast<uint32_t>(A.Z) == std::bit_cast<uint32_t>(B.Z);
}

uint64_t HashBits(const FVector3f& P) { return MixBits(std::bit_cast<uint32_t>(P.X), std::bit_cast<uint32_t>(P.Y), std::bit_cast<uint32_t>(P.Z)); }

/** FirstOut[i]: the first point (input order) with exactly the bits of point i; a point for which
    IsAlone holds (a non-finite one) is its own. A lock-free open-addressing table whose slots keep the smallest
    index of their bit pattern (stored + 1; 0 is empty). */
template <typename PointType, typename AloneType>
void FindFirstExactCopies(std::span<const PointType> Points, AloneType&& IsAlone, std::vector<int32_t>& FirstOut)
{
    const size_t Count = Points.size();
    // At most four entries in five slots even when no point repeats.
    const size_t TableSize = std::bit_ceil(std::max<size_t>(Count + Count / 4, 1024));
    const size_t Mask = TableSize - 1;
    std::vector<std::atomic<int32_t>> Table(TableSize);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 8192), [&](const tbb::blocked_range<size_t>& R) {
        for (size_t I = R.begin(); I != R.end(); ++I)
        {
            const PointType& P = Points[I];
            if (IsAlone(I)) continue;
            const int32_t Mine = int32_t(I) + 1;
            for (size_t Slot = HashBits(P) & Mask;; Slot = (Slot + 1) & Mask)
            {
                int32_t Held = Table[Slot].load(std::memory_order_acquire);
                if (Held == 0 && Table[Slot].compare_exchange_strong(Held, Mine, std::memory_order_acq_rel)) break;
                if (Held == 0 || !SameBits(Points[size_t(Held) - 1], P)) continue;
                // Only copies of P ever land in this slot now: keep the smallest index.
                while (Held > Mine && !Table[Slot].compare_exchange_weak(Held, Mine, std::memory_order_acq_rel)) {}
                break;
            }
        }
    });
    FirstOut.resize(Count);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 8192), [&](const tbb::blocked_range<size_t>& R) {
        for (size_t I = R.begin(); I != R.end(); ++I)
        {
            const PointType& P = Points[I];
            FirstOut[I] = int32_t(I);
            if (IsAlone(I)) continue;
            for (size_t Slot = HashBits(P) & Mask;; Slot = (Slot + 1) & Mask)
            {
                const int32_t Held = Table[Slot].load(std::memory_order_relaxed);
                if (SameBits(Points[size_t(Held) - 1], P))
                {
                    FirstOut[I] = Held - 1;
                    break;
                }
            }
        }
    });
}

// The tolerance search over points that are all distinct: see ClusterCoincidentPoints.
void ClusterDistinctPoints(const std::vector<FVector3d>& Points, double Tolerance, std::vector<int32_t>& RepresentativeOut)
{
    const size_t Count = Points.size();
    RepresentativeOut.resize(Count);
    const double Tol = std::max(Tolerance, 0.0);
    // Cells much wider than the tolerance: a point's partners lie in its own cell or in the cells next
    // to it across the faces it sits within the tolerance of, which few points do. Cells start at an
    // odd fraction of their size, so that points on round coordinates (the usual case) sit inside one.
    const double Cell = std::max(64.0 * Tol, 1e-12);
    const double Origin = 0.3183098861837907 * Cell;
    // Non-finite coordinates all land in cell 0, where no comparison ever finds them close.
    const auto CellOf = [Cell, Origin](double V) {
        const double C = (V - Origin) / Cell;
        return std::isfinite(C) ? int64_t(std::floor(std::clamp(C, -4.0e18, 4.0e18))) : int64_t(0);
    };

    std::vector<FCellEntry> Entries(Count);
    tbb::parallel_for(size_t(0), Count, [&](size_t I) {
        const FVector3d& P = Points[I];
        Entries[I] = FCellEntry{HashCell(CellOf(P.X), CellOf(P.Y), CellOf(P.Z)), int32_t(I)};
    });
    tbb::parallel_sort(Entries.begin(), Entries.end());
    // The sweep below reads points in sorted order; gathering them first keeps it in cache.
    std::vector<FVector3d> Sorted(Count);
    tbb::parallel_for(size_t(0), Count, [&](size_t I) { Sorted[I] = Points[size_t(Entries[I].Index)]; });

    std::vector<int32_t> Parent(Count);
    for (size_t I = 0; I < Count; ++I) Parent[I] = int32_t(I);

    // The close pairs are found in parallel and joined afterwards: pairs of distinct points within the
    // tolerance are rare, and the clusters do not depend on the order of the joins (each is named by
    // its first point).
    tbb::enumerable_thread_specific<std::vector<std::pair<int32_t, int32_t>>> ClosePairs;
    const auto CompareRun = [&](size_t At, uint64_t Key, std::vector<std::pair<int32_t, int32_t>>& Found) {
        auto It = std::lower_bound(Entries.begin(), Entries.end(), FCellEntry{Key, -1});
        for (; It != Entries.end() && It->Key == Key; ++It)
        {
            const size_t J = size_t(It - Entries.begin());
            if (J != At && IsClose(Sorted[At], Sorted[J], Tol)) Found.emplace_back(int32_t(At), int32_t(J));
        }
    };
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 4096), [&](const tbb::blocked_range<size_t>& R) {
        std::vector<std::pair<int32_t, int32_t>>& Found = ClosePairs.local();
        for (size_t I = R.begin(); I != R.end(); ++I)
        {
            const FVector3d& P = Sorted[I];
            for (size_t J = I + 1; J < Count && Entries[J].Key == Entries[I].Key; ++J)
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
        for (const auto& [A, B] : Found) Unite(Parent, Entries, A, B);
    }
    tbb::parallel_for(size_t(0), Count, [&](size_t I) {
        // Roots are final here; reading the chain without compressing it is safe in parallel.
        int32_t R = int32_t(I);
        while (Parent[size_t(R)] != R) R = Parent[size_t(R)];
        RepresentativeOut[size_t(Entries[I].Index)] = Entries[size_t(R)].Index;
    });
}
} // namespace

namespace
{
/** The points that are the first of their copies, in input order (their positions made by PointOf),
    and for each of those its place in that list (LocalOf; other entries are left unwritten). */
template <typename PointOfType>
void GatherFirstCopies(const std::vector<int32_t>& First, PointOfType&& PointOf, std::vector<int32_t>& Distinct,
                       std::vector<FVector3d>& DistinctPoints, std::unique_ptr<int32_t[]>& LocalOf)
{
    const size_t Count = First.size();
    // Counted per chunk, then each chunk writes from its running total.
    constexpr size_t Chunk = 65536;
    const size_t NumChunks = (Count + Chunk - 1) / Chunk;
    std::vector<size_t> Before(NumChunks + 1, 0);
    const auto ChunkEnd = [Count](size_t C) { return std::min(Count, (C + 1) * Chunk); };
    tbb::parallel_for(size_t(0), NumChunks, [&](size_t C) {
        size_t Firsts = 0;
        for (size_t I = C * Chunk; I < ChunkEnd(C); ++I) Firsts += First[I] == int32_t(I) ? 1 : 0;
        Before[C + 1] = Firsts;
    });
    for (size_t C = 0; C < NumChunks; ++C) Before[C + 1] += Before[C];
    Distinct.resize(Before[NumChunks]);
    DistinctPoints.resize(Distinct.size());
    LocalOf.reset(new int32_t[Count]);
    tbb::parallel_for(size_t(0), NumChunks, [&](size_t C) {
        size_t Next = Before[C];
        for (size_t I = C * Chunk; I < ChunkEnd(C); ++I)
        {
            if (First[I] != int32_t(I)) continue;
            LocalOf[I] = int32_t(Next);
            Distinct[Next] = int32_t(I);
            DistinctPoints[Next] = PointOf(I);
            ++Next;
        }
    });
}

/** RepresentativeOut[i]: the input index that the clustering of the first copies gave point i's copy. */
void MapToFirstCopies(const std::vector<int32_t>& First, const std::vector<int32_t>& Distinct, const int32_t* LocalOf,
                      const std::vector<int32_t>& DistinctRepresentative, std::vector<int32_t>& RepresentativeOut)
{
    RepresentativeOut.resize(First.size());
    tbb::parallel_for(size_t(0), First.size(), [&](size_t I) {
        RepresentativeOut[I] = Distinct[size_t(DistinctRepresentative[size_t(LocalOf[size_t(First[I])])])];
    });
}
} // namespace

// Copies of one point (the usual case in a triangle soup) are joined by their exact bits first; the
// tolerance search then runs over one point per bit pattern. Copies are always within the tolerance of
// each other, so this gives the clusters of the search over all points, named by the same first points.
void ClusterCoincidentPoints(std::span<const FVector3d> Points, double Tolerance, std::vector<int32_t>& RepresentativeOut)
{
    std::vector<int32_t> First;
    FindFirstExactCopies(Points, [&](size_t I) { return !IsFinitePoint(Points[I]); }, First);
    std::vector<int32_t> Distinct, DistinctRepresentative;
    std::vector<FVector3d> DistinctPoints;
    std::unique_ptr<int32_t[]> LocalOf;
    GatherFirstCopies(First, [&](size_t I) { return Points[I]; }, Distinct, DistinctPoints, LocalOf);
    ClusterDistinctPoints(DistinctPoints, Tolerance, DistinctRepresentative);
    MapToFirstCopies(First, Distinct, LocalOf.get(), DistinctRepresentative, RepresentativeOut);
}

// Equal float points scale to equal doubles, so joining them by their float bits first (half the bytes
// to hash) only does early what the search over the scaled points would do. A point whose scaled
// position is not finite stays alone, as it would there.
void ClusterCoincidentPoints(std::span<const FVector3f> Points, double Scale, double Tolerance, std::vector<int32_t>& RepresentativeOut)
{
    const auto Scaled = [&](size_t I) { return FVector3d(Points[I].X, Points[I].Y, Points[I].Z) * Scale; };
    std::vector<int32_t> First;
    FindFirstExactCopies(Points, [&](size_t I) { return !IsFinitePoint(Scaled(I)); }, First);
    std::vector<int32_t> Distinct, DistinctRepresentative;
    std::vector<FVector3d> DistinctPoints;
    std::unique_ptr<int32_t[]> LocalOf;
    GatherFirstCopies(First, Scaled, Distinct, DistinctPoints, LocalOf);
    // Distinct floats may still scale to equal doubles (underflow, a zero scale): the search over
    // doubles joins those by their bits again before it compares positions.
    ClusterCoincidentPoints(std::span<const FVector3d>(DistinctPoints), Tolerance, DistinctRepresentative);
    MapToFirstCopies(First, Distinct, LocalOf.get(), DistinctRepresentative, RepresentativeOut);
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
