/*
 * Builds a bounding volume hierarchy over a mesh's triangles and answers ray, nearest-triangle and
 * box queries on it. Build gathers the live triangles, lets the builder form a binary tree while
 * reordering its items, collapses that tree into nodes with up to four children, then stores IDs
 * and corners in leaf order. A leaf is thus just a first slot and a count into those parallel
 * arrays. Ray and nearest queries walk the wide nodes with a fixed stack and a shrinking limit,
 * after CanQuery has compared the mesh's change stamp with the one saved by Build. Large builds
 * and box queries share work through TBB.
 */
#include "Spatial/DynamicMeshAABBTree3.h"

#include "Spatial/AABBTreeFloatBounds.h"
#include "Spatial/AABBTreeLeafSize.h"
#include "Spatial/AABBTreeRefitScratch.h"

#include "Distance/DistPoint3Triangle3.h"
#include "Intersection/IntrRay3Triangle3.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UE::Geometry
{
namespace
{
using AABBTreeFloatBounds::DownToFloat;
using AABBTreeFloatBounds::UpToFloat;

using AABBTreeLeafSize::MaxLeafSize;
// Sixteen bins give fifteen candidate split planes per node, since both sides of a split must own
// at least one bin.
constexpr int32_t BinCount = 16;
// Ranges at least this big split their work across threads.
constexpr int32_t ParallelThreshold = 32768;
// Box queries hand the subtrees they reach at this depth to other threads.
constexpr int32_t ParallelBoxDepth = 5;
// Below this depth the SAH chooses splits; deeper down, median splits keep the tree (and query stacks) shallow.
constexpr int32_t MaxSAHDepth = 48;

using FBoxF = AABBTreeFloatBounds::FFloatBox;

// Per-bin totals for one axis. Two results merge by adding counts and growing boxes, neither of
// which depends on order, so a parallel pass gives the same totals however TBB cuts the range.
struct FBinResult
{
    FBoxF Bounds[BinCount];
    // Box around the item centroids, kept apart from the item bounds because a child picks its own
    // split axis and bin scale from it.
    FBoxF CentroidBounds[BinCount];
    int32_t Counts[BinCount] = {};
};
} // namespace

// Top-down binned-SAH builder. Items are positions into the triangle arrays; subtrees of large ranges
// are built on other threads, each taking node pairs from one atomic counter.
class FDynamicMeshAABBTreeBuilder
{
public:
    using FNode = FDynamicMeshAABBTree3::FNode;

    // Items carry their own bounds so that partitioning keeps each node's data contiguous in memory.
    struct FItem
    {
        FBoxF Bounds;
        int32_t Index; // position in the tree's triangle list

        // Derived rather than stored: a smaller item means fewer cache lines for binning and partitioning to touch.
        float Centroid(int32_t Axis) const { return 0.5f * (Bounds.Min[Axis] + Bounds.Max[Axis]); }
        void CentroidPoint(float P[3]) const
        {
            for (int32_t A = 0; A < 3; ++A) P[A] = Centroid(A);
        }
    };
    // Reordered in place while building. Each node owns one contiguous range, and sibling ranges
    // are disjoint, so tasks can partition them at the same time without locks.
    TAABBTreeArray<FItem> Items;
    // Borrowed from the caller, who must size it for the whole tree before BuildNode runs. Tasks
    // hold references into it, so it must not grow until they have finished.
    TAABBTreeArray<FNode>* Nodes = nullptr;
    // Next free node index. Build starts it at 1 because the root takes slot 0.
    std::atomic<int32_t> NodeCounter{0};
    // Holds the left subtrees handed off by BuildNode. The caller has to wait on it before reading
    // the nodes, the items or the counter.
    tbb::task_group Tasks;

    // Returns the box around the items in the range and, through CentroidBounds, the box around
    // their centroids. Both come from a single pass, and only nodes without bounds from their
    // parent need it.
    FBoxF RangeBounds(int32_t Begin, int32_t End, FBoxF& CentroidBounds) const
    {
        const auto Accumulate = [this](int32_t B, int32_t E, std::pair<FBoxF, FBoxF> Acc) {
            for (int32_t I = B; I < E; ++I)
            {
                const FItem& Item = Items[size_t(I)];
                Acc.first.Grow(Item.Bounds);
                float C[3];
                Item.CentroidPoint(C);
                Acc.second.Grow(C);
            }
            return Acc;
        };
        // Default boxes serve as the starting value here and as the identity in the reduction, so
        // growing one by another box must yield that other box.
        std::pair<FBoxF, FBoxF> Result;
        if (End - Begin < ParallelThreshold)
        {
            Result = Accumulate(Begin, End, Result);
        }
        else
        {
            Result = tbb::parallel_reduce(
                tbb::blocked_range<int32_t>(Begin, End, 8192), std::pair<FBoxF, FBoxF>(),
                [&](const tbb::blocked_range<int32_t>& R, std::pair<FBoxF, FBoxF> Acc) { return Accumulate(R.begin(), R.end(), Acc); },
                [](std::pair<FBoxF, FBoxF> A, const std::pair<FBoxF, FBoxF>& B) {
                    A.first.Grow(B.first);
                    A.second.Grow(B.second);
                    return A;
                });
        }
        CentroidBounds = Result.second;
        return Result.first;
    }

    // Sorts the range's items into bins by centroid along Axis without moving them. BuildNode
    // later partitions with the same formula, which is what makes these counts and boxes valid for
    // the children.
    FBinResult BinRange(int32_t Begin, int32_t End, int32_t Axis, float Origin, float Scale) const
    {
        const auto Accumulate = [&](int32_t B, int32_t E, FBinResult Acc) {
            for (int32_t I = B; I < E; ++I)
            {
                const FItem& Item = Items[size_t(I)];
                // The min guards the top bin against rounding. With Origin 2 and Extent 8, Scale
                // is about 1.99998: a centroid at 6 gives 7.9999 and bin 7, and one at 10 gives
                // 15.9998 and bin 15.
                const int32_t Bin = std::min(BinCount - 1, int32_t((Item.Centroid(Axis) - Origin) * Scale));
                ++Acc.Counts[Bin];
                Acc.Bounds[Bin].Grow(Item.Bounds);
                float C[3];
                Item.CentroidPoint(C);
                Acc.CentroidBounds[Bin].Grow(C);
            }
            return Acc;
        };
        if (End - Begin < ParallelThreshold) return Accumulate(Begin, End, FBinResult());
        return tbb::parallel_reduce(
            tbb::blocked_range<int32_t>(Begin, End, 8192), FBinResult(),
            [&](const tbb::blocked_range<int32_t>& R, FBinResult Acc) { return Accumulate(R.begin(), R.end(), Acc); },
            [](FBinResult A, const FBinResult& B) {
                for (int32_t K = 0; K < BinCount; ++K)
                {
                    A.Counts[K] += B.Counts[K];
                    A.Bounds[K].Grow(B.Bounds[K]);
                    A.CentroidBounds[K].Grow(B.CentroidBounds[K]);
                }
                return A;
            });
    }

    static void SetBounds(FNode& Node, const FBoxF& Box)
    {
        for (int A = 0; A < 3; ++A)
        {
            Node.Min[A] = Box.Min[A];
            Node.Max[A] = Box.Max[A];
        }
    }

    // Known bounds come from the parent's bins, which saves a pass over the range.
    void BuildNode(int32_t NodeIndex, int32_t Begin, int32_t End, int32_t Depth, const FBoxF* KnownBounds = nullptr,
                   const FBoxF* KnownCentroidBounds = nullptr)
    {
        // Bounds are settled first because a leaf needs them as much as an inner node does. The
        // centroid box only steers the choice of split and is not stored in the node.
        FBoxF CentroidBounds;
        FBoxF Bounds;
        if (KnownBounds && KnownCentroidBounds)
        {
            Bounds = *KnownBounds;
            CentroidBounds = *KnownCentroidBounds;
        }
        else
        {
            Bounds = RangeBounds(Begin, End, CentroidBounds);
        }
        // This reference stays good across the recursion below because the node array was sized up
        // front and is not resized while building.
        FNode& Node = (*Nodes)[size_t(NodeIndex)];
        SetBounds(Node, Bounds);
        const int32_t Count = End - Begin;
        if (Count <= MaxLeafSize)
        {
            MakeLeaf(NodeIndex, Begin, Count);
            return;
        }
        // Split along the axis where the centroids spread furthest. Equal extents keep the lower
        // axis, as only a strictly larger one replaces it.
        int32_t Axis = 0;
        float Extent = CentroidBounds.Max[0] - CentroidBounds.Min[0];
        for (int A = 1; A < 3; ++A)
        {
            const float E = CentroidBounds.Max[A] - CentroidBounds.Min[A];
            if (E > Extent)
            {
                Extent = E;
                Axis = A;
            }
        }
        // Used as it stands when all centroids coincide: the range is halved by position with no
        // reordering, so the recursion still ends.
        int32_t Mid = Begin + Count / 2;
        // Child bounds as the bins saw them (valid only when the binned split is taken).
        FBoxF ChildBounds[2], ChildCentroids[2];
        bool bChildBoundsKnown = false;
        if (Extent <= 0.0f || Depth > MaxSAHDepth)
        {
            // Coincident centroids, or a deep chain of lopsided splits: take the median.
            if (Extent > 0.0f) SplitAtMedian(Begin, End, Mid, Axis);
        }
        else
        {
            const float Origin = CentroidBounds.Min[Axis];
            // The factor just under one keeps the largest centroid from landing exactly on bin 16,
            // which does not exist.
            const float Scale = float(BinCount) / Extent * 0.99999f;
            const FBinResult Bins = BinRange(Begin, End, Axis, Origin, Scale);
            // Sweep the bins from both sides for the cheapest split.
            float RightArea[BinCount];
            // RightCount[K] and RightArea[K] cover bins K to 15, the right side of a split at K.
            // Entry 0 is never filled, because a split there would leave the left side empty.
            int32_t RightCount[BinCount];
            FBoxF Acc;
            int32_t N = 0;
            for (int32_t K = BinCount - 1; K > 0; --K)
            {
                Acc.Grow(Bins.Bounds[K]);
                N += Bins.Counts[K];
                RightArea[K] = Acc.HalfArea();
                RightCount[K] = N;
            }
            Acc = FBoxF();
            N = 0;
            // Stays at the maximum if no split has items on both sides. BestSplit then stays at -1
            // and the median fallback takes over, unless the range is small enough to become a
            // leaf.
            float BestCost = std::numeric_limits<float>::max();
            int32_t BestSplit = -1;
            for (int32_t K = 1; K < BinCount; ++K)
            {
                Acc.Grow(Bins.Bounds[K - 1]);
                N += Bins.Counts[K - 1];
                // A split with an empty side separates nothing. Skipping it also keeps the area of
                // a box that was never grown out of the cost.
                if (N == 0 || RightCount[K] == 0) continue;
                // Expected work is area times item count, summed over both sides. Half areas will
                // do, since costs are only compared with each other and with LeafCost.
                const float Cost = Acc.HalfArea() * float(N) + RightArea[K] * float(RightCount[K]);
                if (Cost < BestCost)
                {
                    BestCost = Cost;
                    BestSplit = K;
                }
            }
            const float LeafCost = Bounds.HalfArea() * float(Count);
            // A range somewhat above the normal leaf size may stay whole when no split beats
            // testing all its items, but never beyond eight items.
            if (Count <= MaxLeafSize * 2 && BestCost >= LeafCost && Count <= 8)
            {
                MakeLeaf(NodeIndex, Begin, Count);
                return;
            }
            if (BestSplit > 0)
            {
                const auto Split = std::partition(Items.begin() + Begin, Items.begin() + End, [&](const FItem& Item) {
                    // This must match the expression in BinRange exactly. If an item fell on the
                    // other side here, the child boxes merged from the bins would not enclose it
                    // and queries could miss it.
                    return std::min(BinCount - 1, int32_t((Item.Centroid(Axis) - Origin) * Scale)) < BestSplit;
                });
                Mid = int32_t(Split - Items.begin());
                for (int32_t K = 0; K < BinCount; ++K)
                {
                    // Merging whole bins gives each child's bounds without another pass over its
                    // items.
                    ChildBounds[K < BestSplit ? 0 : 1].Grow(Bins.Bounds[K]);
                    ChildCentroids[K < BestSplit ? 0 : 1].Grow(Bins.CentroidBounds[K]);
                }
                bChildBoundsKnown = true;
            }
            // Binning could not separate them: split by the median along the axis.
            if (Mid == Begin || Mid == End)
            {
                SplitAtMedian(Begin, End, Mid, Axis);
                // The median split ignores bin borders, so the merged boxes no longer describe the
                // children, which must measure their own ranges.
                bChildBoundsKnown = false;
            }
        }
        // Reserving two slots at once keeps siblings adjacent. The parent stores only the left
        // index, and GatherWideMembers finds the right child at that index plus one.
        const int32_t Left = NodeCounter.fetch_add(2);
        Node.FirstOrChild = Left;
        // A count of zero marks an inner node. Leaves have a positive count, and that decides how
        // FirstOrChild is read.
        Node.Count = 0;
        const FBoxF* LB = bChildBoundsKnown ? &ChildBounds[0] : nullptr;
        const FBoxF* LC = bChildBoundsKnown ? &ChildCentroids[0] : nullptr;
        const FBoxF* RB = bChildBoundsKnown ? &ChildBounds[1] : nullptr;
        const FBoxF* RC = bChildBoundsKnown ? &ChildCentroids[1] : nullptr;
        if (Count >= ParallelThreshold)
        {
            // The task outlives this frame's locals, so it takes copies of the bounds.
            const FBoxF LeftBounds = ChildBounds[0], LeftCentroids = ChildCentroids[0];
            Tasks.run([this, Left, Begin, Mid, Depth, bChildBoundsKnown, LeftBounds, LeftCentroids] {
                BuildNode(Left, Begin, Mid, Depth + 1, bChildBoundsKnown ? &LeftBounds : nullptr, bChildBoundsKnown ? &LeftCentroids : nullptr);
            });
            // The right half is built on this thread, so it can use pointers into this frame,
            // which lives until the call returns.
            BuildNode(Left + 1, Mid, End, Depth + 1, RB, RC);
        }
        else
        {
            BuildNode(Left, Begin, Mid, Depth + 1, LB, LC);
            BuildNode(Left + 1, Mid, End, Depth + 1, RB, RC);
        }
    }

    // Halves the range by count: items before Mid have centroids no greater than the one at Mid,
    // and those after it no smaller. For Begin 10 and End 17, Mid is 13, giving halves of 3 and 4
    // items. The halves are not sorted inside, which costs less than a full sort.
    void SplitAtMedian(int32_t Begin, int32_t End, int32_t& Mid, int32_t Axis)
    {
        Mid = Begin + (End - Begin) / 2;
        std::nth_element(Items.begin() + Begin, Items.begin() + Mid, Items.begin() + End,
                         [Axis](const FItem& A, const FItem& B) { return A.Centroid(Axis) < B.Centroid(Axis); });
    }

    // In a leaf, FirstOrChild is a position in Items. Build lays out the triangle arrays in the
    // final item order, so the same number later addresses TriangleIDs and Corners.
    void MakeLeaf(int32_t NodeIndex, int32_t Begin, int32_t Count)
    {
        FNode& Node = (*Nodes)[size_t(NodeIndex)];
        Node.FirstOrChild = Begin;
        Node.Count = Count;
    }
};

FDynamicMeshAABBTree3::FDynamicMeshAABBTree3(const FDynamicMesh3* InMesh, bool bAutoBuild) { SetMesh(InMesh, bAutoBuild); }
FDynamicMeshAABBTree3::FDynamicMeshAABBTree3(FDynamicMeshAABBTree3&&) noexcept = default;
FDynamicMeshAABBTree3& FDynamicMeshAABBTree3::operator=(FDynamicMeshAABBTree3&&) noexcept = default;
FDynamicMeshAABBTree3::~FDynamicMeshAABBTree3() = default;

// Drops the old tree before anything else, so without a build the queries find nothing instead of
// using data from the previous mesh. The pointer is kept and read again later, so the mesh must
// outlive its use by this tree.
void FDynamicMeshAABBTree3::SetMesh(const FDynamicMesh3* InMesh, bool bAutoBuild)
{
    Mesh = InMesh;
    bBuilt = false;
    Nodes.clear();
    TriangleIDs.clear();
    Corners.clear();
    LiveTriangleCount = 0;
    if (Mesh && bAutoBuild) Build();
}

// One counter serves all trees in the process. The atomic add gives concurrent builds different
// numbers, and the first one handed out is 1.
uint64_t FDynamicMeshAABBTree3::TakeBuildSerial()
{
    static std::atomic<uint64_t> NextBuildSerial{1};
    return NextBuildSerial.fetch_add(1);
}

void FDynamicMeshAABBTree3::Build()
{
    // Taken ahead of the null check, so a call without a mesh also changes the serial.
    BuildSerial = TakeBuildSerial();
    bBuilt = false;
    Nodes.clear();
    TriangleIDs.clear();
    Corners.clear();
    LiveTriangleCount = 0;
    if (!Mesh) return;

    const int32_t MaxTID = Mesh->MaxTriangleID();
    const FRefCountVector& TriRefs = Mesh->GetTrianglesRefCounts();
    TriangleIDs.reserve(size_t(Mesh->TriangleCount()));
    for (int32_t Tid = 0; Tid < MaxTID; ++Tid)
    {
        // Triangle IDs can have gaps, so the live ones are packed together. With only 0, 2 and 5
        // live, the list is {0, 2, 5}, and items refer to positions 0 to 2 in it.
        if (TriRefs.IsValidUnsafe(Tid)) TriangleIDs.push_back(Tid);
    }
    const int32_t N = int32_t(TriangleIDs.size());

    FDynamicMeshAABBTreeBuilder Builder;
    Builder.Items.resize(size_t(N));
    const std::vector<FVector3d>& Positions = Mesh->GetVerticesBuffer();
    const std::vector<FIndex3i>& Tris = Mesh->GetTrianglesBuffer();
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, N, 4096), [&](const tbb::blocked_range<int32_t>& R) {
        for (int32_t I = R.begin(); I < R.end(); ++I)
        {
            const FIndex3i& T = Tris[size_t(TriangleIDs[size_t(I)])];
            const FVector3d& A = Positions[size_t(T.A)];
            const FVector3d& B = Positions[size_t(T.B)];
            const FVector3d& C = Positions[size_t(T.C)];
            FDynamicMeshAABBTreeBuilder::FItem& Item = Builder.Items[size_t(I)];
            for (int Axis = 0; Axis < 3; ++Axis)
            {
                // Rounding minima down and maxima up makes the float box enclose the
                // double-precision triangle. Rounding to nearest could cut off a corner and let a
                // query skip the triangle.
                Item.Bounds.Min[Axis] = DownToFloat(std::min({A[Axis], B[Axis], C[Axis]}));
                Item.Bounds.Max[Axis] = UpToFloat(std::max({A[Axis], B[Axis], C[Axis]}));
            }
            Item.Index = I;
        }
    });

    TAABBTreeArray<FNode> BinaryNodes;
    if (N > 0)
    {
        // A binary tree with leaves of at least one item has fewer than 2N nodes.
        BinaryNodes.resize(size_t(2 * N));
        Builder.Nodes = &BinaryNodes;
        Builder.NodeCounter = 1;
        Builder.BuildNode(0, 0, N, 0);
        // Subtrees may still be running when the root call returns. Trimming the array or reading
        // the counter before this wait would race with them.
        Builder.Tasks.wait();
        BinaryNodes.resize(size_t(Builder.NodeCounter.load()));
        CollapseToWideNodes(BinaryNodes);
    }

    // Store triangles in leaf order so a leaf's triangles sit together in memory.
    // Room to spare (address space only, until used) for the leaves a refit moves to fresh slots.
    const size_t SlotCapacity = SlotCapacityFor(size_t(N));
    // A separate array is needed because the loop below still reads TriangleIDs in its packed
    // order while writing the leaf order.
    TAABBTreeArray<int32_t> LeafOrderIDs;
    LeafOrderIDs.reserve(SlotCapacity);
    LeafOrderIDs.resize(size_t(N));
    Corners.reserve(SlotCapacity);
    Corners.resize(size_t(N));
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, N, 4096), [&](const tbb::blocked_range<int32_t>& R) {
        for (int32_t I = R.begin(); I < R.end(); ++I)
        {
            const int32_t Tid = TriangleIDs[size_t(Builder.Items[size_t(I)].Index)];
            LeafOrderIDs[size_t(I)] = Tid;
            const FIndex3i& T = Tris[size_t(Tid)];
            const FVector3d& A = Positions[size_t(T.A)];
            // Stored as one corner and two edges, the form the ray test takes, so a ray query need
            // not touch the mesh's buffers.
            Corners[size_t(I)] = FTriangleCorners{A, Positions[size_t(T.B)] - A, Positions[size_t(T.C)] - A};
        }
    });
    TriangleIDs = std::move(LeafOrderIDs);
    LiveTriangleCount = N;
    IndexForRefit();
    // Remembers the mesh state the tree was built from. IsValid reports false once the mesh's
    // stamp differs, unless the caller accepts a modified mesh.
    BuildChangeStamp = Mesh->GetChangeStamp();
    bBuilt = true;
}

bool FDynamicMeshAABBTree3::IsValid(bool bAllowUnsafeModifiedMeshQueries) const
{
    if (!bBuilt || !Mesh) return false;
    return bAllowUnsafeModifiedMeshQueries || Mesh->GetChangeStamp() == BuildChangeStamp;
}

// An empty mesh still yields a built, valid tree, but one with no nodes. The extra check keeps the
// queries from reading a root that is not there.
bool FDynamicMeshAABBTree3::CanQuery(const IMeshSpatial::FQueryOptions& Options) const
{
    return IsValid(Options.bAllowUnsafeModifiedMeshQueries) && !Nodes.empty();
}

namespace
{
// Wide nodes this near the root collapse their children's subtrees on other threads.
constexpr int32_t ParallelCollapseDepth = 4;

// Half the surface area, enough for ranking boxes by size. A 2 by 3 by 4 box gives 6 + 12 + 8 =
// 26.
template <typename NodeType> float NodeHalfArea(const NodeType& Node)
{
    const float DX = Node.Max[0] - Node.Min[0], DY = Node.Max[1] - Node.Min[1], DZ = Node.Max[2] - Node.Min[2];
    return DX * DY + DY * DZ + DZ * DX;
}
} // namespace

// Turns the binary tree into four-way nodes, starting at the root. Each wide node gathers up to
// four binary descendants, and those that are inner nodes become wide nodes of their own.
void FDynamicMeshAABBTree3::CollapseToWideNodes(const TAABBTreeArray<FNode>& BinaryNodes)
{
    // Each wide node uses up at least one inner binary node, so there are no more wide nodes than those.
    const size_t InnerCount = (BinaryNodes.size() - 1) / 2;
    Nodes.clear();
    // Sized once to the upper bound, so the references held by concurrent tasks stay good; the
    // unused tail is cut off at the end. A tree that is a single leaf has no inner node but still
    // needs one wide node to hold it.
    Nodes.resize(std::max<size_t>(1, InnerCount));
    const FNode& Root = BinaryNodes[0];
    RootBounds = FAxisAlignedBox3d(FVector3d(Root.Min[0], Root.Min[1], Root.Min[2]), FVector3d(Root.Max[0], Root.Max[1], Root.Max[2]));
    std::atomic<int32_t> WideCounter{1};
    tbb::task_group Tasks;
    // Wide indices are handed out in depth-first order as far as one thread's work goes, which keeps a
    // subtree's nodes together in memory; the tree's shape, and so every query, does not depend on them.
    const std::function<void(int32_t, int32_t, int32_t)> Collapse = [&](int32_t BinaryIndex, int32_t WideIndex, int32_t Depth) {
        int32_t Members[4];
        const int32_t MemberCount = GatherWideMembers(BinaryNodes, BinaryIndex, Members);
        FNode4& Wide = Nodes[size_t(WideIndex)];
        FillWideNode(BinaryNodes, Members, MemberCount, Wide);
        const bool bParallel = Depth < ParallelCollapseDepth;
        int32_t ChildWide[4];
        for (int32_t K = 0; K < MemberCount; ++K)
        {
            // Leaves get no wide node. FillWideNode has already stored their triangle slot and
            // count in the parent.
            if (BinaryNodes[size_t(Members[K])].Count != 0) continue;
            if (bParallel)
            {
                // Near the root, all child indices are handed out and linked before any task
                // starts, so the tasks never need to write to their parent.
                ChildWide[K] = WideCounter.fetch_add(1);
                Wide.Child[K] = ChildWide[K];
                continue;
            }
            const int32_t ChildIndex = WideCounter.fetch_add(1);
            Wide.Child[K] = ChildIndex;
            Collapse(Members[K], ChildIndex, Depth + 1);
        }
        if (!bParallel) return;
        for (int32_t K = 0; K < MemberCount; ++K)
        {
            if (BinaryNodes[size_t(Members[K])].Count != 0) continue;
            const int32_t Member = Members[K], Child = ChildWide[K];
            // Members and ChildWide belong to this call and are gone when the task runs, so the
            // task copies the values it needs. Collapse itself can be captured by reference
            // because the wait below comes before it goes out of scope.
            Tasks.run([&Collapse, Member, Child, Depth] { Collapse(Member, Child, Depth + 1); });
        }
    };
    Collapse(0, 0, 0);
    Tasks.wait();
    Nodes.resize(size_t(WideCounter.load()));
}

// Picks the binary nodes that fill one wide node and returns how many there are. Replacing a
// member by its two children keeps the same set of triangles covered.
int32_t FDynamicMeshAABBTree3::GatherWideMembers(const TAABBTreeArray<FNode>& BinaryNodes, int32_t BinaryIndex, int32_t Members[4])
{
    int32_t MemberCount = 0;
    const FNode& Top = BinaryNodes[size_t(BinaryIndex)];
    // Only the root can be a leaf here, in a tree small enough to need no split, since Collapse
    // descends only into inner nodes.
    if (Top.Count > 0)
    {
        Members[MemberCount++] = BinaryIndex;
        return MemberCount;
    }
    Members[MemberCount++] = Top.FirstOrChild;
    Members[MemberCount++] = Top.FirstOrChild + 1;
    // Open the largest inner member first, until there are four.
    while (MemberCount < 4)
    {
        int32_t Open = -1;
        // Starts below zero so that an inner node with a flat box of zero area can still be
        // opened.
        float OpenArea = -1.0f;
        for (int32_t K = 0; K < MemberCount; ++K)
        {
            const FNode& Candidate = BinaryNodes[size_t(Members[K])];
            if (Candidate.Count == 0 && NodeHalfArea(Candidate) > OpenArea)
            {
                Open = K;
                OpenArea = NodeHalfArea(Candidate);
            }
        }
        if (Open < 0) break;
        const int32_t First = BinaryNodes[size_t(Members[Open])].FirstOrChild;
        // The left child takes the opened slot and the right child goes to the end. From members
        // {1, 2}, opening 1 whose children are 3 and 4 gives {3, 2, 4}.
        Members[Open] = First;
        Members[MemberCount++] = First + 1;
    }
    return MemberCount;
}

// Bounds are laid out by plane: rows 0 to 2 hold the minima and rows 3 to 5 the maxima, with one
// column per child. The ray test can then load one plane of all four boxes at once.
void FDynamicMeshAABBTree3::FillWideNode(const TAABBTreeArray<FNode>& BinaryNodes, const int32_t Members[4], int32_t MemberCount, FNode4& Wide)
{
    for (int32_t K = 0; K < 4; ++K)
    {
        if (K >= MemberCount)
        {
            for (int A = 0; A < 3; ++A)
            {
                // An unused slot gets an inverted box, which fails the ray test without a branch.
                // The walks that do not use that test look for the count of -1 instead.
                Wide.Bounds[A][K] = std::numeric_limits<float>::max();
                Wide.Bounds[A + 3][K] = -std::numeric_limits<float>::max();
            }
            Wide.Child[K] = -1;
            Wide.Count[K] = -1;
            continue;
        }
        const FNode& Member = BinaryNodes[size_t(Members[K])];
        for (int A = 0; A < 3; ++A)
        {
            Wide.Bounds[A][K] = Member.Min[A];
            Wide.Bounds[A + 3][K] = Member.Max[A];
        }
        Wide.Count[K] = Member.Count;
        // The -1 for an inner member is a placeholder that Collapse replaces once the child has an
        // index.
        Wide.Child[K] = Member.Count > 0 ? Member.FirstOrChild : -1;
    }
}

// RootBounds is not reset when the tree is emptied, so the node list decides whether it still
// means anything.
FAxisAlignedBox3d FDynamicMeshAABBTree3::GetBoundingBox() const { return Nodes.empty() ? FAxisAlignedBox3d::Empty() : RootBounds; }

namespace
{
// Float rounding of the ray and the boxes can cut a box's slab by a few ulps; widen the limit a little.
float SlackLimit(double T) { return T >= double(std::numeric_limits<float>::max()) ? std::numeric_limits<float>::max() : float(T) * 1.0001f + 1e-4f; }

// One ray against the four boxes of a wide node. The near and far planes are chosen by the sign of the
// direction, so an inverted (empty) box can never pass.
struct FRayBox4
{
    float Origin[3];
    float InvDir[3];
    // Rows of the node's Bounds holding the plane the ray meets first and last on each axis. A
    // positive X direction uses row 0 as near and row 3 as far; a negative one swaps them.
    int32_t Near[3];
    int32_t Far[3];

    explicit FRayBox4(const FRay3d& Ray)
    {
        for (int A = 0; A < 3; ++A)
        {
            Origin[A] = float(Ray.Origin[A]);
            // A zero component gets a huge finite reciprocal so the slab test never meets 0 * inf.
            const double D = Ray.Direction[A];
            // The sign of a zero is kept so that the reciprocal and the near and far choice agree.
            // The limit of 1e-30 gives 1e30, which still fits in a float.
            const double SafeD = std::fabs(D) < 1e-30 ? (std::signbit(D) ? -1e-30 : 1e-30) : D;
            InvDir[A] = float(1.0 / SafeD);
            Near[A] = InvDir[A] >= 0 ? A : A + 3;
            Far[A] = InvDir[A] >= 0 ? A + 3 : A;
        }
    }

    // Bit k set when box k is entered within [0, MaxT]; TNear[k] receives its entry parameter.
    template <typename NodeType> int32_t Test(const NodeType& Node, float MaxT, float TNear[4]) const
    {
#if defined(__SSE2__)
        // Starting Enter at zero gives a box that contains the origin an entry of 0, and rejects a
        // box behind the ray, whose Leave is negative.
        __m128 Enter = _mm_setzero_ps(), Leave = _mm_set1_ps(MaxT);
        for (int A = 0; A < 3; ++A)
        {
            const __m128 O = _mm_set1_ps(Origin[A]), Inv = _mm_set1_ps(InvDir[A]);
            // The aligned load needs each row of Bounds to start on a 16-byte boundary, so the
            // node type must keep that alignment.
            Enter = _mm_max_ps(Enter, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(Node.Bounds[Near[A]]), O), Inv));
            Leave = _mm_min_ps(Leave, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(Node.Bounds[Far[A]]), O), Inv));
        }
        _mm_storeu_ps(TNear, Enter);
        return _mm_movemask_ps(_mm_cmple_ps(Enter, Leave));
#else
        int32_t Mask = 0;
        for (int K = 0; K < 4; ++K)
        {
            float Enter = 0.0f, Leave = MaxT;
            for (int A = 0; A < 3; ++A)
            {
                Enter = std::max(Enter, (Node.Bounds[Near[A]][K] - Origin[A]) * InvDir[A]);
                Leave = std::min(Leave, (Node.Bounds[Far[A]][K] - Origin[A]) * InvDir[A]);
            }
            TNear[K] = Enter;
            Mask |= Enter <= Leave ? (1 << K) : 0;
        }
        return Mask;
#endif
    }
};

struct FStackEntry
{
    int32_t Index;  // wide node, or first triangle of a leaf
    int32_t Count;  // 0 for a wide node
    float TNear;    // entry parameter or squared distance, for culling when popped
};
constexpr int32_t StackCapacity = 256;
} // namespace

// Shared by the public ray queries. HitIndex is a slot in leaf order, not a triangle ID, and
// NearestT, HitU and HitV mean something only when true is returned.
bool FDynamicMeshAABBTree3::RayCast(const FRay3d& Ray, const IMeshSpatial::FQueryOptions& Options, bool bAnyHit, double& NearestT,
                                    int32_t& HitIndex, double& HitU, double& HitV) const
{
    HitIndex = InvalidID;
    if (!CanQuery(Options)) return false;
    const FRayBox4 Tester(Ray);
    double BestT = Options.MaxDistance;
    const bool bFilter = bool(Options.TriangleFilterF);

    FStackEntry Stack[StackCapacity];
    int32_t StackSize = 0;
    // Node 0 is the root and always a wide node, even if the whole tree is one leaf.
    Stack[StackSize++] = FStackEntry{0, 0, 0.0f};
    while (StackSize > 0)
    {
        const FStackEntry Entry = Stack[--StackSize];
        const float Limit = SlackLimit(BestT);
        // The limit may have shrunk since this entry was pushed, so a later and closer hit can
        // discard whole subtrees here.
        if (Entry.TNear > Limit) continue;
        if (Entry.Count > 0)
        {
            for (int32_t I = Entry.Index, End = Entry.Index + Entry.Count; I < End; ++I)
            {
                const FTriangleCorners& C = Corners[size_t(I)];
                double T, U, V;
                if (!FIntrRay3Triangle3d::Intersect(Ray.Origin, Ray.Direction, C.V0, C.Edge1, C.Edge2, T, U, V) || T > BestT) continue;
                // The filter runs only on triangles that would become the new best. A refused one
                // leaves BestT alone, so it cannot hide an accepted triangle behind it.
                if (bFilter && !Options.TriangleFilterF(TriangleIDs[size_t(I)])) continue;
                BestT = T;
                HitIndex = I;
                HitU = U;
                HitV = V;
                // Stops at the first accepted hit, which need not be the nearest one.
                if (bAnyHit)
                {
                    NearestT = T;
                    return true;
                }
            }
            continue;
        }
        const FNode4& Node = Nodes[size_t(Entry.Index)];
        float TNear[4];
        int32_t Mask = Tester.Test(Node, Limit, TNear);
        // Push the hit children farthest first, so the nearest is searched next; start fetching them now.
        FStackEntry Hits[4];
        int32_t HitCount = 0;
        // Clears the lowest set bit each round. A mask of binary 1010 visits child 1, then child
        // 3.
        for (; Mask != 0; Mask &= Mask - 1)
        {
            const int32_t K = __builtin_ctz(unsigned(Mask));
            const FStackEntry Child{Node.Child[K], Node.Count[K], TNear[K]};
            if (Child.Count > 0) __builtin_prefetch(&Corners[size_t(Child.Index)]);
            else __builtin_prefetch(&Nodes[size_t(Child.Index)]);
            int32_t Slot = HitCount++;
            // Insertion sort by falling entry: values 3, 1, 5 end up as 5, 3, 1, so the nearest is
            // pushed last and popped first.
            while (Slot > 0 && Hits[Slot - 1].TNear < Child.TNear)
            {
                Hits[Slot] = Hits[Slot - 1];
                --Slot;
            }
            Hits[Slot] = Child;
        }
        for (int32_t H = 0; H < HitCount && StackSize < StackCapacity; ++H) Stack[StackSize++] = Hits[H];
    }
    if (HitIndex == InvalidID) return false;
    NearestT = BestT;
    return true;
}

int32_t FDynamicMeshAABBTree3::FindNearestHitTriangle(const FRay3d& Ray, const IMeshSpatial::FQueryOptions& Options) const
{
    double T, U, V;
    int32_t Index;
    return RayCast(Ray, Options, false, T, Index, U, V) ? TriangleIDs[size_t(Index)] : InvalidID;
}

// On a miss TriangleID is InvalidID, while NearestT and BaryCoords keep whatever the caller put
// there.
bool FDynamicMeshAABBTree3::FindNearestHitTriangle(const FRay3d& Ray, double& NearestT, int32_t& TriangleID, FVector3d& BaryCoords,
                                                   const IMeshSpatial::FQueryOptions& Options) const
{
    double U = 0, V = 0;
    int32_t Index;
    TriangleID = InvalidID;
    if (!RayCast(Ray, Options, false, NearestT, Index, U, V)) return false;
    TriangleID = TriangleIDs[size_t(Index)];
    // U and V weigh the ends of Edge1 and Edge2, and the first corner takes the rest. U 0.2 and V
    // 0.3 give (0.5, 0.2, 0.3).
    BaryCoords = FVector3d(1.0 - U - V, U, V);
    return true;
}

bool FDynamicMeshAABBTree3::FindNearestHitTriangle(const FRay3d& Ray, double& NearestT, int32_t& TriangleID,
                                                   const IMeshSpatial::FQueryOptions& Options) const
{
    FVector3d Bary;
    return FindNearestHitTriangle(Ray, NearestT, TriangleID, Bary, Options);
}

bool FDynamicMeshAABBTree3::TestAnyHitTriangle(const FRay3d& Ray, const IMeshSpatial::FQueryOptions& Options) const
{
    double T, U, V;
    int32_t Index;
    return RayCast(Ray, Options, true, T, Index, U, V);
}

// Walks the tree nearest box first, with the best squared distance found so far as the limit. If
// nothing lies within MaxDistance, it returns InvalidID and leaves NearestDistSqr at the largest
// double.
int32_t FDynamicMeshAABBTree3::FindNearestTriangle(const FVector3d& P, double& NearestDistSqr, const IMeshSpatial::FQueryOptions& Options) const
{
    NearestDistSqr = std::numeric_limits<double>::max();
    if (!CanQuery(Options)) return InvalidID;
    const double MaxDist = Options.MaxDistance;
    // Squaring a very large limit would overflow to infinity, so such limits become the largest
    // double, which excludes no finite distance.
    double BestSqr = MaxDist >= std::sqrt(std::numeric_limits<double>::max()) ? std::numeric_limits<double>::max() : MaxDist * MaxDist;
    int32_t BestIndex = InvalidID;
    const bool bFilter = bool(Options.TriangleFilterF);

    FStackEntry Stack[StackCapacity];
    // Kept in double beside the entries, whose float TNear stays 0 here. A distance rounded up to
    // float could exceed BestSqr and drop a subtree that holds the answer.
    double StackDist[StackCapacity];
    int32_t StackSize = 0;
    Stack[StackSize] = FStackEntry{0, 0, 0.0f};
    StackDist[StackSize++] = 0.0;
    while (StackSize > 0)
    {
        --StackSize;
        const FStackEntry Entry = Stack[StackSize];
        if (StackDist[StackSize] > BestSqr) continue;
        if (Entry.Count > 0)
        {
            for (int32_t I = Entry.Index, End = Entry.Index + Entry.Count; I < End; ++I)
            {
                const FTriangleCorners& C = Corners[size_t(I)];
                FVector3d Bary;
                const FVector3d Closest = FDistPoint3Triangle3d::ClosestPoint(P, C.V0, C.V0 + C.Edge1, C.V0 + C.Edge2, Bary);
                const double DistSqr = (Closest - P).SizeSquared();
                // A triangle exactly at the distance limit is accepted while nothing has been
                // found. After that an equal distance does not replace the first one met.
                if (DistSqr > BestSqr || (DistSqr == BestSqr && BestIndex != InvalidID)) continue;
                if (bFilter && !Options.TriangleFilterF(TriangleIDs[size_t(I)])) continue;
                BestSqr = DistSqr;
                BestIndex = I;
            }
            continue;
        }
        const FNode4& Node = Nodes[size_t(Entry.Index)];
        FStackEntry Hits[4];
        double HitDist[4];
        int32_t HitCount = 0;
        for (int32_t K = 0; K < 4; ++K)
        {
            if (Node.Count[K] < 0) continue;
            double D = 0;
            for (int A = 0; A < 3; ++A)
            {
                const double Lo = double(Node.Bounds[A][K]) - P[A], Hi = P[A] - double(Node.Bounds[A + 3][K]);
                // Gap between the point and the box on one axis, zero when the point lies within
                // its span. For a span of 2 to 5, a point at 0 gives 2, one at 7 also gives 2, and
                // one at 4 gives 0.
                const double G = Lo > 0 ? Lo : (Hi > 0 ? Hi : 0);
                D += G * G;
            }
            if (D > BestSqr) continue;
            int32_t Slot = HitCount++;
            while (Slot > 0 && HitDist[Slot - 1] < D)
            {
                Hits[Slot] = Hits[Slot - 1];
                HitDist[Slot] = HitDist[Slot - 1];
                --Slot;
            }
            Hits[Slot] = FStackEntry{Node.Child[K], Node.Count[K], 0.0f};
            HitDist[Slot] = D;
        }
        for (int32_t H = 0; H < HitCount && StackSize < StackCapacity; ++H)
        {
            Stack[StackSize] = Hits[H];
            StackDist[StackSize++] = HitDist[H];
        }
    }
    if (BestIndex == InvalidID) return InvalidID;
    NearestDistSqr = BestSqr;
    return TriangleIDs[size_t(BestIndex)];
}

// Returns P itself when no triangle is found, so a caller that must tell this from a point on the
// surface should use FindNearestTriangle. The corners come from the mesh and not from the tree's
// own copy.
FVector3d FDynamicMeshAABBTree3::FindNearestPoint(const FVector3d& P, const IMeshSpatial::FQueryOptions& Options) const
{
    double DistSqr;
    const int32_t Tid = FindNearestTriangle(P, DistSqr, Options);
    if (Tid == InvalidID) return P;
    FVector3d A, B, C, Bary;
    Mesh->GetTriVertices(Tid, A, B, C);
    return FDistPoint3Triangle3d::ClosestPoint(P, A, B, C, Bary);
}

void FDynamicMeshAABBTree3::FindTrianglesInBox(const FAxisAlignedBox3d& Box, std::vector<int32_t>& TrianglesOut) const
{
    TrianglesOut.clear();
    if (Nodes.empty() || Box.IsEmpty()) return;
    // A node whose box lies inside the query box holds only triangles that overlap it, so below it the
    // tests are skipped. The margin covers the rounding of a corner rebuilt as V0 + edge, so a triangle
    // the per-triangle test would refuse is never let through.
    double Largest = 0.0;
    for (int A = 0; A < 3; ++A) Largest = std::max({Largest, std::fabs(RootBounds.Min[A]), std::fabs(RootBounds.Max[A])});
    // Scales with the largest root coordinate, because rounding error grows with magnitude. For
    // coordinates up to 1000 it is about 1.8e-12.
    const double Margin = 8.0 * std::numeric_limits<double>::epsilon() * Largest;
    // The top of the tree is walked here; the subtrees the box reaches below it are walked on other
    // threads when there are enough of them, and their triangles are spliced in where the walk met
    // them, so the order is that of one depth-first walk however the work was shared.
    std::vector<FBoxSubtree> Subtrees;
    WalkBox(Box, Margin, {0, 0, false}, ParallelBoxDepth, TrianglesOut, &Subtrees);
    if (Subtrees.empty()) return;
    // One list per subtree, so no two threads append to the same vector.
    std::vector<std::vector<int32_t>> Found(Subtrees.size());
    // A split depth of -1 matches no entry, so this walk goes all the way down to the leaves.
    const auto WalkSubtree = [&](size_t Index) { WalkBox(Box, Margin, Subtrees[Index].Entry, -1, Found[Index], nullptr); };
    if (Subtrees.size() < 4)
    {
        for (size_t Index = 0; Index < Subtrees.size(); ++Index) WalkSubtree(Index);
    }
    else
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Subtrees.size(), 1), [&](const tbb::blocked_range<size_t>& R) {
            for (size_t Index = R.begin(); Index < R.end(); ++Index) WalkSubtree(Index);
        });
    }
    size_t Total = TrianglesOut.size();
    for (const std::vector<int32_t>& Part : Found) Total += Part.size();
    std::vector<int32_t> Merged;
    Merged.reserve(Total);
    size_t Taken = 0;
    for (size_t Index = 0; Index < Subtrees.size(); ++Index)
    {
        // Position is how many triangles the top walk had found when it reached the subtree. With
        // three found and two subtrees both at position 2, the result is the first two, both
        // subtree lists in turn, then the third.
        Merged.insert(Merged.end(), TrianglesOut.begin() + std::ptrdiff_t(Taken), TrianglesOut.begin() + std::ptrdiff_t(Subtrees[Index].Position));
        Taken = Subtrees[Index].Position;
        Merged.insert(Merged.end(), Found[Index].begin(), Found[Index].end());
    }
    Merged.insert(Merged.end(), TrianglesOut.begin() + std::ptrdiff_t(Taken), TrianglesOut.end());
    TrianglesOut.swap(Merged);
}

// Walks down from Start, appending matches to TrianglesOut. When Subtrees is given, nodes at
// SplitDepth are recorded there with the current output size instead of being entered.
void FDynamicMeshAABBTree3::WalkBox(const FAxisAlignedBox3d& Box, double Margin, FBoxEntry Start, int32_t SplitDepth,
                                    std::vector<int32_t>& TrianglesOut, std::vector<FBoxSubtree>* Subtrees) const
{
    const auto Inside = [&](const FNode4& Node, int32_t K) {
        for (int A = 0; A < 3; ++A)
        {
            if (double(Node.Bounds[A][K]) - Margin < Box.Min[A] || double(Node.Bounds[A + 3][K]) + Margin > Box.Max[A]) return false;
        }
        return true;
    };
    std::vector<FBoxEntry> Pending{Start};
    while (!Pending.empty())
    {
        const FBoxEntry Top = Pending.back();
        Pending.pop_back();
        // Recording the output size marks where this subtree's triangles belong, which
        // FindTrianglesInBox needs to restore the order.
        if (Top.Depth == SplitDepth && Subtrees)
        {
            Subtrees->push_back({Top, TrianglesOut.size()});
            continue;
        }
        const FNode4& Node = Nodes[size_t(Top.Node)];
        for (int32_t K = 0; K < 4; ++K)
        {
            if (Node.Count[K] < 0) continue;
            bool bOverlap = true;
            // Once an ancestor lay inside the query box, its descendants do too, so the
            // comparisons are skipped. Boxes that merely touch count as overlapping.
            for (int A = 0; A < 3 && bOverlap && !Top.bInside; ++A)
            {
                bOverlap = double(Node.Bounds[A][K]) <= Box.Max[A] && double(Node.Bounds[A + 3][K]) >= Box.Min[A];
            }
            if (!bOverlap) continue;
            const bool bInside = Top.bInside || Inside(Node, K);
            if (Node.Count[K] == 0)
            {
                Pending.push_back({Node.Child[K], Top.Depth + 1, bInside});
                continue;
            }
            const int32_t First = Node.Child[K], End = Node.Child[K] + Node.Count[K];
            if (bInside)
            {
                // Leaf order makes this a single block copy, with no need to read the corners.
                TrianglesOut.insert(TrianglesOut.end(), TriangleIDs.begin() + First, TriangleIDs.begin() + End);
                continue;
            }
            for (int32_t I = First; I < End; ++I)
            {
                const FTriangleCorners& C = Corners[size_t(I)];
                FAxisAlignedBox3d TriBox;
                TriBox.Contain(C.V0);
                TriBox.Contain(C.V0 + C.Edge1);
                TriBox.Contain(C.V0 + C.Edge2);
                // Compares the triangle's bounding box and not its surface, so a slanted triangle
                // can be reported even though it passes beside the query box.
                if (TriBox.Intersects(Box)) TrianglesOut.push_back(TriangleIDs[size_t(I)]);
            }
        }
    }
}
} // namespace UE::Geometry
