// FDynamicMeshAABBTree3::Refit: bringing a built tree up to date with a few changed triangles, in time
// that grows with them rather than with the mesh. A sculpted region moves as a whole, so every listed
// triangle first takes its new corners in its own slot and the boxes of its leaf and the nodes above
// follow. Then the triangles that went leave their leaves; those the tree lacks, and those of a leaf
// whose box came out more than twice as large (its triangles no longer lie together), are filed into
// the leaf of a neighbour across an edge (one that stayed, or was filed before them), or else into the
// leaf whose box they enlarge least, found down from the root. A leaf that outgrows its run of
// slots moves to fresh slots at the end of the arrays, under a new node of its own when it holds more
// than a leaf should, and the boxes are refreshed once more.
//
// Every step runs in parallel, and its outcome depends only on the tree and the list, never on the
// threads: the edits are sorted by leaf before they are applied, so the same edits give the same tree.
// Slots a leaf moves away from are abandoned (memory, not query time); the arrays keep spare capacity
// from the build so that growing them seldom moves them. The refit's own working arrays are kept by the
// tree from one refit to the next (AABBTreeRefitScratch.h), so a refit clears only what it set.

#include "Spatial/AABBTreeFloatBounds.h"
#include "Spatial/AABBTreeLeafSize.h"
#include "Spatial/AABBTreeRefitScratch.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UE::Geometry
{
namespace
{
// Slots of each leaf a refit makes: the build's largest regular leaf.
constexpr int32_t RefitLeafSlots = AABBTreeLeafSize::MaxLeafSize;
constexpr size_t Grain = 1024;
// Ancestors this near the root refresh their children's boxes on other threads.
constexpr int32_t ParallelRefreshDepth = 5;
// The queries' stacks hold 256 entries and a level adds at most three, so a tree deeper than this
// (after many refits that split leaves in one place) is built again.
constexpr int32_t MaxRefitNodeDepth = 64;

using FSlotBox = AABBTreeFloatBounds::FFloatBox;
using FLeafEdit = FAABBTreeLeafEdit;

// How a refit lays out a leaf of Count triangles: one leaf when they fit, else a node over up to four
// parts of near-equal size (leaves when that suffices). The counts below and the placement follow it.
int32_t PartCount(int32_t Count) { return Count <= 4 * RefitLeafSlots ? (Count + RefitLeafSlots - 1) / RefitLeafSlots : 4; }
int32_t PartSize(int32_t Count, int32_t Parts, int32_t Part) { return Count / Parts + (Part < Count % Parts ? 1 : 0); }
void CountLayout(int32_t Count, int32_t& Slots, int32_t& Nodes)
{
    if (Count <= RefitLeafSlots)
    {
        Slots += RefitLeafSlots;
        return;
    }
    ++Nodes;
    const int32_t Parts = PartCount(Count);
    for (int32_t Part = 0; Part < Parts; ++Part) CountLayout(PartSize(Count, Parts, Part), Slots, Nodes);
}
} // namespace

class FDynamicMeshAABBTreeRefitter
{
public:
    using FTree = FDynamicMeshAABBTree3;
    using FNode4 = FTree::FNode4;
    using FCorners = FTree::FTriangleCorners;

    FDynamicMeshAABBTreeRefitter(FTree& InTree, FTree::FRefitScratch& InScratch)
        : Tree(InTree), Positions(InTree.Mesh->GetVerticesBuffer()), Triangles(InTree.Mesh->GetTrianglesBuffer()), Mesh(*InTree.Mesh),
          Scratch(InScratch)
    {
    }

    // False when a triangle finds no leaf to go to (every leaf was emptied): the tree is to be built,
    // and the scratch flags (some left set) dropped with it.
    bool Run(const std::vector<int32_t>& Changed)
    {
        SizeFlags();
        ListUnique(Changed);
        // A sculpted region moves as a whole, leaves and all: first every triangle takes its new
        // corners where it is and the boxes follow them. Only then are the triangles that went, came,
        // or were carried far from their leaf's other triangles taken out and filed anew.
        RewriteInPlace();
        RefreshAncestors(true);
        const bool bFiled = ClassifyMoves();
        ClearSlotFlags();
        if (!bFiled) return false;
        if (Edits.empty()) return true;
        GroupEdits();
        ApplyGroupsInPlace();
        PlaceOverflowingGroups();
        RefreshAncestors(false);
        return true;
    }

private:
    // A triangle on its way to fresh slots, with the middle of its corners' extent (to float
    // precision: it only decides the order in which a leaf's triangles are parted).
    struct FPlaced
    {
        FCorners Corners;
        float Centre[3];
        int32_t TriangleID;
    };
    static FPlaced PlacedOf(const FCorners& C, int32_t TriangleID)
    {
        FPlaced Item{C, {}, TriangleID};
        const FVector3d B = C.V0 + C.Edge1, D = C.V0 + C.Edge2;
        for (int A = 0; A < 3; ++A) Item.Centre[A] = float(0.5 * (std::min({C.V0[A], B[A], D[A]}) + std::max({C.V0[A], B[A], D[A]})));
        return Item;
    }

    FCorners CornersOf(int32_t TriangleID) const
    {
        const FIndex3i& T = Triangles[size_t(TriangleID)];
        const FVector3d& A = Positions[size_t(T.A)];
        return FCorners{A, Positions[size_t(T.B)] - A, Positions[size_t(T.C)] - A};
    }
    // The box of the corners as the queries rebuild them (V0 + edge), rounded outward as the build rounds.
    static FSlotBox BoxOf(const FCorners& C)
    {
        const FVector3d B = C.V0 + C.Edge1, D = C.V0 + C.Edge2;
        FSlotBox Box;
        for (int A = 0; A < 3; ++A)
        {
            Box.Min[A] = AABBTreeFloatBounds::DownToFloat(std::min({C.V0[A], B[A], D[A]}));
            Box.Max[A] = AABBTreeFloatBounds::UpToFloat(std::max({C.V0[A], B[A], D[A]}));
        }
        return Box;
    }
    // The corners' box to float precision, without the outward rounding: for telling where a triangle
    // lies, never for bounding it.
    static FSlotBox NearBoxOf(const FCorners& C)
    {
        const FVector3d B = C.V0 + C.Edge1, D = C.V0 + C.Edge2;
        FSlotBox Box;
        for (int A = 0; A < 3; ++A)
        {
            Box.Min[A] = float(std::min({C.V0[A], B[A], D[A]}));
            Box.Max[A] = float(std::max({C.V0[A], B[A], D[A]}));
        }
        return Box;
    }
    static FSlotBox SlotBox(const FNode4& Node, int32_t K)
    {
        FSlotBox Box;
        for (int A = 0; A < 3; ++A)
        {
            Box.Min[A] = Node.Bounds[A][K];
            Box.Max[A] = Node.Bounds[A + 3][K];
        }
        return Box;
    }
    static void SetSlot(FNode4& Node, int32_t K, int32_t Child, int32_t Count, const FSlotBox& Box)
    {
        Node.Child[K] = Child;
        Node.Count[K] = Count;
        for (int A = 0; A < 3; ++A)
        {
            Node.Bounds[A][K] = Box.Min[A];
            Node.Bounds[A + 3][K] = Box.Max[A];
        }
    }
    // The box of a run of slots' triangles, with bSkipLeaving leaving out (before they are moved)
    // those about to leave it. The outward rounding only ever moves a bound the same way, so
    // rounding the run's extremes once gives the union of its triangles' boxes.
    FSlotBox SlotsBox(int32_t First, int32_t Count, bool bSkipLeaving) const
    {
        double Low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        double High[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
        bool bAny = false;
        for (int32_t S = First; S < First + Count; ++S)
        {
            if (bSkipLeaving && Leaving[size_t(S)]) continue;
            const FCorners& C = Tree.Corners[size_t(S)];
            const FVector3d B = C.V0 + C.Edge1, D = C.V0 + C.Edge2;
            for (int A = 0; A < 3; ++A)
            {
                Low[A] = std::min({Low[A], C.V0[A], B[A], D[A]});
                High[A] = std::max({High[A], C.V0[A], B[A], D[A]});
            }
            bAny = true;
        }
        FSlotBox Box;
        for (int A = 0; A < 3 && bAny; ++A)
        {
            Box.Min[A] = AABBTreeFloatBounds::DownToFloat(Low[A]);
            Box.Max[A] = AABBTreeFloatBounds::UpToFloat(High[A]);
        }
        return Box;
    }

    // In a leaf whose box came out more than twice as large as it was, the listed triangles lying far
    // from the middle of the others (a triangle id that remeshing freed and took again elsewhere)
    // are to leave it; a region that moved as a whole keeps its leaves.
    void FindStrays(int32_t First, int32_t Count, float OldExtent)
    {
        constexpr int32_t MaxMembers = 16;
        if (Count > MaxMembers) return;
        FSlotBox Boxes[MaxMembers];
        float Middle[3];
        for (int32_t I = 0; I < Count; ++I) Boxes[I] = NearBoxOf(Tree.Corners[size_t(First + I)]);
        for (int A = 0; A < 3; ++A)
        {
            float Centres[MaxMembers];
            for (int32_t I = 0; I < Count; ++I) Centres[I] = Boxes[I].Centre(A);
            std::nth_element(Centres, Centres + Count / 2, Centres + Count);
            Middle[A] = Centres[Count / 2];
        }
        for (int32_t I = 0; I < Count; ++I)
        {
            const size_t S = size_t(First + I);
            if (!Listed[S] || Leaving[S]) continue;
            const float Reach = 2.0f * OldExtent + Boxes[I].MaxExtent();
            for (int A = 0; A < 3; ++A)
            {
                if (std::fabs(Boxes[I].Centre(A) - Middle[A]) <= Reach) continue;
                Leaving[S] = 1;
                bAnyMoves = true;
                break;
            }
        }
    }

    // The flags grow (zeroed) with the mesh and the tree; they are zero between refits.
    void SizeFlags()
    {
        if (Tree.SlotOfTriangle.size() < size_t(Mesh.MaxTriangleID())) Tree.SlotOfTriangle.resize(size_t(Mesh.MaxTriangleID()), -1);
        const auto AtLeast = [](std::vector<uint8_t>& Flags, size_t Size) {
            if (Flags.size() < Size) Flags.resize(Size, 0);
        };
        AtLeast(Scratch.Seen, Tree.SlotOfTriangle.size());
        AtLeast(Marked, Tree.Nodes.size());
        AtLeast(TouchedLeaf, Tree.Nodes.size() * 4);
        AtLeast(Listed, Tree.TriangleIDs.size());
        AtLeast(Leaving, Tree.TriangleIDs.size());
    }

    // Seen is cleared again as the triangles are rewritten.
    void ListUnique(const std::vector<int32_t>& Changed)
    {
        const size_t IdLimit = Tree.SlotOfTriangle.size();
        std::vector<uint8_t>& Seen = Scratch.Seen;
        Unique.clear();
        Unique.reserve(Changed.size());
        for (const int32_t TriangleID : Changed)
        {
            if (TriangleID < 0 || size_t(TriangleID) >= IdLimit || Seen[size_t(TriangleID)]) continue;
            Seen[size_t(TriangleID)] = 1;
            Unique.push_back(TriangleID);
        }
    }

    // Rounds of filing a triangle into the leaf of a neighbour across an edge; those still without
    // one are searched for from the root.
    static constexpr int32_t NeighbourRounds = 4;

    // While triangles are filed, SlotOfTriangle holds FiledMark(Leaf) for those given a leaf so far:
    // their slots are handed out only once every edit is known.
    static int32_t FiledMark(int32_t Leaf) { return -2 - Leaf; }

    // The leaf of a triangle across one of the listed triangle I's edges that stays in the tree or was
    // filed in an earlier round, or -1. A new triangle lies against its neighbours, so their leaf takes
    // it with little growth, and finding it costs a few lookups where a search from the root walks the
    // whole depth. The neighbours were found once, before the first round.
    int32_t NeighbourLeaf(uint32_t I) const
    {
        const FIndex3i& Neighbours = Scratch.Neighbours[I];
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t Neighbour = Neighbours[J];
            if (Neighbour < 0 || size_t(Neighbour) >= Tree.SlotOfTriangle.size()) continue;
            // Triangles about to leave have had their slots taken away already.
            const int32_t Slot = Tree.SlotOfTriangle[size_t(Neighbour)];
            if (Slot >= 0) return Tree.SlotOwner[size_t(Slot)];
            if (Slot <= FiledMark(0)) return FiledMark(Slot); // the mark is its own inverse
        }
        return -1;
    }

    // Files the pending triangles (indices into Unique) that have a neighbour placed, round after
    // round, and leaves in Pending those that never found one. A round reads only what earlier rounds
    // filed, so the outcome does not depend on the threads.
    void FileBesideNeighbours(TAABBTreeArray<uint32_t>& Pending)
    {
        TAABBTreeArray<int32_t>& Found = Scratch.Found;
        for (int32_t Round = 0; Round < NeighbourRounds && !Pending.empty(); ++Round)
        {
            Found.resize(Pending.size());
            tbb::parallel_for(tbb::blocked_range<size_t>(0, Pending.size(), Grain), [&](const tbb::blocked_range<size_t>& R) {
                for (size_t J = R.begin(); J < R.end(); ++J) Found[J] = NeighbourLeaf(Pending[J]);
            });
            tbb::parallel_for(tbb::blocked_range<size_t>(0, Pending.size(), Grain), [&](const tbb::blocked_range<size_t>& R) {
                for (size_t J = R.begin(); J < R.end(); ++J)
                {
                    if (Found[J] < 0) continue;
                    const uint32_t I = Pending[J];
                    TouchLeaf(Found[J]);
                    Edits[2 * I + 1] = FLeafEdit::Make(Found[J], FLeafEdit::Insert, int32_t(I));
                    Tree.SlotOfTriangle[size_t(Unique[I])] = FiledMark(Found[J]);
                }
            });
            size_t Kept = 0;
            for (size_t J = 0; J < Pending.size(); ++J)
            {
                if (Found[J] < 0) Pending[Kept++] = Pending[J];
            }
            if (Kept == Pending.size()) break;
            Pending.resize(Kept);
        }
    }

    // The leaf whose box grows least to take Box (the smaller one on a tie), down from the root.
    int32_t ChooseLeaf(const FSlotBox& Box) const
    {
        int32_t NodeIndex = 0;
        for (;;)
        {
            const FNode4& Node = Tree.Nodes[size_t(NodeIndex)];
            float Area[4], Growth[4];
            SlotAreas(Node, Box, Area, Growth);
            int32_t Best = -1;
            for (int32_t K = 0; K < 4; ++K)
            {
                // Empty slots, and nodes whose triangles have all gone, take nothing.
                if (Node.Count[K] < 0 || Node.Bounds[0][K] > Node.Bounds[3][K]) continue;
                if (Best < 0 || Growth[K] < Growth[Best] || (Growth[K] == Growth[Best] && Area[K] < Area[Best])) Best = K;
            }
            if (Best < 0) return -1;
            if (Node.Count[Best] > 0) return NodeIndex * 4 + Best;
            NodeIndex = Node.Child[Best];
        }
    }

    // Each slot's half area, and how much it grows to take Box; the four slots at once where SSE is.
    static void SlotAreas(const FNode4& Node, const FSlotBox& Box, float Area[4], float Growth[4])
    {
#if defined(__SSE2__)
        __m128 Extent[3], Grown[3];
        for (int A = 0; A < 3; ++A)
        {
            const __m128 Low = _mm_load_ps(Node.Bounds[A]), High = _mm_load_ps(Node.Bounds[A + 3]);
            Extent[A] = _mm_sub_ps(High, Low);
            Grown[A] = _mm_sub_ps(_mm_max_ps(High, _mm_set1_ps(Box.Max[A])), _mm_min_ps(Low, _mm_set1_ps(Box.Min[A])));
        }
        const auto HalfArea = [](const __m128 E[3]) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(E[0], E[1]), _mm_mul_ps(E[1], E[2])), _mm_mul_ps(E[2], E[0]));
        };
        const __m128 Before = HalfArea(Extent);
        _mm_storeu_ps(Area, Before);
        _mm_storeu_ps(Growth, _mm_sub_ps(HalfArea(Grown), Before));
#else
        for (int32_t K = 0; K < 4; ++K)
        {
            FSlotBox Slot = SlotBox(Node, K);
            Area[K] = Slot.HalfArea();
            Slot.Grow(Box);
            Growth[K] = Slot.HalfArea() - Area[K];
        }
#endif
    }

    // Marks a leaf whose box is to be recomputed, and the nodes above it up to one marked already.
    void TouchLeaf(int32_t Leaf)
    {
        if (std::atomic_ref<uint8_t>(TouchedLeaf[size_t(Leaf)]).exchange(1, std::memory_order_relaxed)) return;
        int32_t NodeIndex = Leaf >> 2;
        while (NodeIndex >= 0 && !std::atomic_ref<uint8_t>(Marked[size_t(NodeIndex)]).exchange(1, std::memory_order_relaxed))
        {
            const int32_t Parent = Tree.ParentSlot[size_t(NodeIndex)];
            NodeIndex = Parent < 0 ? -1 : Parent >> 2;
        }
    }

    // Listed triangles the tree holds take their current corners in their slots; those that went
    // are marked to leave.
    void RewriteInPlace()
    {
        Scratch.ListedSlot.resize(Unique.size());
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Unique.size(), Grain), [&](const tbb::blocked_range<size_t>& R) {
            for (size_t I = R.begin(); I < R.end(); ++I)
            {
                const int32_t TriangleID = Unique[I];
                Scratch.Seen[size_t(TriangleID)] = 0;
                const int32_t Slot = Tree.SlotOfTriangle[size_t(TriangleID)];
                Scratch.ListedSlot[I] = Slot;
                const bool bAlive = Mesh.IsTriangle(TriangleID);
                if (Slot < 0)
                {
                    if (bAlive) bAnyMoves = true;
                    continue;
                }
                Listed[size_t(Slot)] = 1;
                TouchLeaf(Tree.SlotOwner[size_t(Slot)]);
                if (bAlive)
                {
                    Tree.Corners[size_t(Slot)] = CornersOf(TriangleID);
                    continue;
                }
                Leaving[size_t(Slot)] = 1;
                bAnyMoves = true;
            }
        });
    }

    // The slot flags the listed triangles set (Listed, and Leaving, which strays set only among
    // them) are cleared through the slots they had.
    void ClearSlotFlags()
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Unique.size(), Grain), [&](const tbb::blocked_range<size_t>& R) {
            for (size_t I = R.begin(); I < R.end(); ++I)
            {
                const int32_t Slot = Scratch.ListedSlot[I];
                if (Slot < 0) continue;
                Listed[size_t(Slot)] = 0;
                Leaving[size_t(Slot)] = 0;
            }
        });
    }

    // Triangles marked to leave go from their leaves, and those still alive come back, with those
    // the tree lacks, into the leaf whose (refreshed) box they enlarge least. Only the tree's boxes
    // are read while the edits are chosen, so all are chosen at once. The refresh before has
    // cleared every mark.
    bool ClassifyMoves()
    {
        Edits.clear();
        if (!bAnyMoves) return true;
        TAABBTreeArray<uint64_t>& Keys = Scratch.Keys;
        TAABBTreeArray<FSlotBox>& Boxes = Scratch.Boxes;
        Edits.resize(2 * Unique.size());
        Keys.resize(Unique.size());
        Boxes.resize(Unique.size());
        Scratch.Corners.resize(Unique.size());
        Scratch.Neighbours.resize(Unique.size());
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Unique.size(), Grain), [&](const tbb::blocked_range<size_t>& R) {
            for (size_t I = R.begin(); I < R.end(); ++I)
            {
                Edits[2 * I] = Edits[2 * I + 1] = FLeafEdit();
                Keys[I] = NoKey;
                const int32_t TriangleID = Unique[I];
                const int32_t Slot = Tree.SlotOfTriangle[size_t(TriangleID)];
                if (Slot >= 0)
                {
                    if (!Leaving[size_t(Slot)]) continue;
                    const int32_t Owner = Tree.SlotOwner[size_t(Slot)];
                    TouchLeaf(Owner);
                    Edits[2 * I] = FLeafEdit::Make(Owner, FLeafEdit::Remove, Slot);
                    Tree.SlotOfTriangle[size_t(TriangleID)] = -1;
                }
                if (!Mesh.IsTriangle(TriangleID)) continue;
                // A stray's corners were rewritten in its slot already.
                Scratch.Corners[I] = Slot >= 0 ? Tree.Corners[size_t(Slot)] : CornersOf(TriangleID);
                Scratch.Neighbours[I] = Mesh.GetTriNeighbourTris(TriangleID);
                Boxes[I] = BoxOf(Scratch.Corners[I]);
                Keys[I] = MortonKey(Boxes[I]);
            }
        });
        TAABBTreeArray<uint32_t>& Pending = Scratch.Pending;
        Pending.clear();
        for (size_t I = 0; I < Unique.size(); ++I)
        {
            if (Keys[I] != NoKey) Pending.push_back(uint32_t(I));
        }
        FileBesideNeighbours(Pending);
        // The rest are filed in the order of a curve through space, so those filed one after another
        // walk mostly the same nodes down from the root, which then stay in cache.
        std::vector<std::pair<uint64_t, uint32_t>> Order;
        Order.reserve(Pending.size());
        for (const uint32_t I : Pending) Order.emplace_back(Keys[I], I);
        tbb::parallel_sort(Order.begin(), Order.end());
        std::atomic<bool> bNoLeaf{false};
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Order.size(), 256), [&](const tbb::blocked_range<size_t>& R) {
            for (size_t J = R.begin(); J < R.end(); ++J)
            {
                const size_t I = Order[J].second;
                const int32_t Leaf = ChooseLeaf(Boxes[I]);
                if (Leaf < 0)
                {
                    bNoLeaf = true;
                    continue;
                }
                TouchLeaf(Leaf);
                Edits[2 * I + 1] = FLeafEdit::Make(Leaf, FLeafEdit::Insert, int32_t(I));
            }
        });
        if (bNoLeaf) return false;
        std::erase_if(Edits, [](const FLeafEdit& Edit) { return !Edit.IsEdit(); });
        tbb::parallel_sort(Edits.begin(), Edits.end());
        return true;
    }

    static constexpr uint64_t NoKey = ~uint64_t(0);
    // The box centre's place on a Morton curve over the tree's bounds, 21 bits an axis.
    uint64_t MortonKey(const FSlotBox& Box) const
    {
        uint64_t Key = 0;
        for (int A = 0; A < 3; ++A)
        {
            const double Low = Tree.RootBounds.Min[A], Span = std::max(Tree.RootBounds.Max[A] - Low, 1e-30);
            const double Unit = std::clamp((double(Box.Centre(A)) - Low) / Span, 0.0, 1.0);
            uint64_t Cell = uint64_t(Unit * double((1 << 21) - 1));
            // Spread the 21 bits three apart.
            Cell = (Cell | Cell << 32) & 0x1f00000000ffffULL;
            Cell = (Cell | Cell << 16) & 0x1f0000ff0000ffULL;
            Cell = (Cell | Cell << 8) & 0x100f00f00f00f00fULL;
            Cell = (Cell | Cell << 4) & 0x10c30c30c30c30c3ULL;
            Cell = (Cell | Cell << 2) & 0x1249249249249249ULL;
            Key |= Cell << A;
        }
        return Key;
    }

    void GroupEdits()
    {
        for (size_t I = 0; I < Edits.size(); ++I)
        {
            if (I == 0 || Edits[I].Leaf() != Edits[I - 1].Leaf()) GroupStart.push_back(I);
        }
        GroupStart.push_back(Edits.size());
        const size_t Groups = GroupStart.size() - 1;
        GroupCount.assign(Groups, 0);
        GroupCapacity.assign(Groups, 0);
    }
    size_t GroupNum() const { return GroupStart.size() - 1; }

    // The triangles a group's leaf keeps, in slot order (its removals are sorted by slot), then those
    // it takes; Visit(Corners, TriangleID, FromSlot) with FromSlot -1 for a triangle taken.
    template <typename VisitorType> void ForEachResident(size_t Group, VisitorType&& Visit) const
    {
        const FLeafEdit* Edit = &Edits[GroupStart[Group]];
        const FLeafEdit* End = &Edits[0] + GroupStart[Group + 1];
        const int32_t Leaf = Edit->Leaf();
        const FNode4& Node = Tree.Nodes[size_t(Leaf >> 2)];
        const int32_t First = Node.Child[Leaf & 3], Count = Node.Count[Leaf & 3];
        for (int32_t S = First; S < First + Count; ++S)
        {
            while (Edit != End && Edit->Kind() == FLeafEdit::Remove && Edit->Value() < S) ++Edit;
            if (Edit != End && Edit->Kind() == FLeafEdit::Remove && Edit->Value() == S) continue;
            Visit(Tree.Corners[size_t(S)], Tree.TriangleIDs[size_t(S)], S);
        }
        for (; Edit != End; ++Edit)
        {
            if (Edit->Kind() == FLeafEdit::Insert) Visit(Scratch.Corners[size_t(Edit->Value())], Unique[size_t(Edit->Value())], -1);
        }
    }

    // Leaves whose triangles still fit their run are rewritten there (residents slide to the front);
    // the others are only measured, for fresh slots.
    void ApplyGroupsInPlace()
    {
        std::vector<int64_t> Delta(GroupNum(), 0);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, GroupNum(), 64), [&](const tbb::blocked_range<size_t>& R) {
            for (size_t Group = R.begin(); Group < R.end(); ++Group)
            {
                const int32_t Leaf = Edits[GroupStart[Group]].Leaf();
                FNode4& Node = Tree.Nodes[size_t(Leaf >> 2)];
                const int32_t K = Leaf & 3, First = Node.Child[K], OldCount = Node.Count[K];
                int32_t Capacity = OldCount;
                while (size_t(First + Capacity) < Tree.SlotOwner.size() && Tree.SlotOwner[size_t(First + Capacity)] == Leaf) ++Capacity;
                int32_t Count = 0;
                ForEachResident(Group, [&](const FCorners&, int32_t, int32_t) { ++Count; });
                GroupCount[Group] = Count;
                GroupCapacity[Group] = Capacity;
                Delta[Group] = Count - OldCount;
                if (Count > Capacity) continue;
                int32_t Write = First;
                ForEachResident(Group, [&](const FCorners& Corners, int32_t TriangleID, int32_t FromSlot) {
                    if (FromSlot != Write)
                    {
                        Tree.Corners[size_t(Write)] = Corners;
                        Tree.TriangleIDs[size_t(Write)] = TriangleID;
                        Tree.SlotOfTriangle[size_t(TriangleID)] = Write;
                    }
                    ++Write;
                });
                for (int32_t S = Write; S < First + OldCount; ++S) Tree.TriangleIDs[size_t(S)] = -1;
                if (Count == 0)
                {
                    for (int32_t S = First; S < First + Capacity; ++S) Tree.SlotOwner[size_t(S)] = -1;
                    SetSlot(Node, K, -1, -1, FSlotBox());
                    continue;
                }
                Node.Count[K] = Count; // the box follows with the ancestors'
            }
        });
        for (const int64_t D : Delta) Tree.LiveTriangleCount += int32_t(D);
    }

    template <typename ArrayType> static void GrowTo(ArrayType& Array, size_t Size)
    {
        // The build leaves room to spare; past it the array grows by half at once, not per refit.
        if (Size > Array.capacity()) Array.reserve(std::max(Size, Array.size() + Array.size() / 2));
        Array.resize(Size);
    }

    // Leaves that outgrew their runs: fresh slots (and nodes) are handed out in group order, then
    // each group fills its own part of them.
    void PlaceOverflowingGroups()
    {
        std::vector<size_t> Overflowing;
        std::vector<int32_t> SlotBase, NodeBase;
        int32_t NextSlot = int32_t(Tree.TriangleIDs.size()), NextNode = int32_t(Tree.Nodes.size());
        for (size_t Group = 0; Group < GroupNum(); ++Group)
        {
            if (GroupCount[Group] <= GroupCapacity[Group]) continue;
            Overflowing.push_back(Group);
            SlotBase.push_back(NextSlot);
            NodeBase.push_back(NextNode);
            CountLayout(GroupCount[Group], NextSlot, NextNode);
        }
        if (Overflowing.empty()) return;
        GrowTo(Tree.TriangleIDs, size_t(NextSlot));
        GrowTo(Tree.Corners, size_t(NextSlot));
        GrowTo(Tree.SlotOwner, size_t(NextSlot));
        GrowTo(Tree.Nodes, size_t(NextNode));
        GrowTo(Tree.ParentSlot, size_t(NextNode));
        GrowTo(Tree.NodeDepth, size_t(NextNode));
        tbb::parallel_for(tbb::blocked_range<size_t>(0, Overflowing.size(), 16), [&](const tbb::blocked_range<size_t>& R) {
            std::vector<FPlaced> Placed;
            for (size_t I = R.begin(); I < R.end(); ++I)
            {
                const size_t Group = Overflowing[I];
                const int32_t Leaf = Edits[GroupStart[Group]].Leaf();
                Placed.clear();
                ForEachResident(Group, [&](const FCorners& Corners, int32_t TriangleID, int32_t) {
                    Placed.push_back(PlacedOf(Corners, TriangleID));
                });
                const int32_t First = Tree.Nodes[size_t(Leaf >> 2)].Child[Leaf & 3];
                for (int32_t S = First; S < First + GroupCapacity[Group]; ++S)
                {
                    Tree.SlotOwner[size_t(S)] = -1;
                    Tree.TriangleIDs[size_t(S)] = -1;
                }
                int32_t Slot = SlotBase[I], Node = NodeBase[I];
                Place(Placed.data(), int32_t(Placed.size()), Leaf, Slot, Node);
            }
        });
    }

    // Puts Count triangles under the child slot Code (Node * 4 + K), as CountLayout counts them.
    FSlotBox Place(FPlaced* Items, int32_t Count, int32_t Code, int32_t& NextSlot, int32_t& NextNode)
    {
        FNode4& Parent = Tree.Nodes[size_t(Code >> 2)];
        FSlotBox Box;
        if (Count <= RefitLeafSlots)
        {
            const int32_t First = NextSlot;
            NextSlot += RefitLeafSlots;
            for (int32_t I = 0; I < RefitLeafSlots; ++I)
            {
                const size_t S = size_t(First + I);
                Tree.SlotOwner[S] = Code;
                Tree.TriangleIDs[S] = I < Count ? Items[I].TriangleID : -1;
                if (I >= Count) continue;
                Tree.Corners[S] = Items[I].Corners;
                Tree.SlotOfTriangle[size_t(Items[I].TriangleID)] = int32_t(S);
            }
            Box = SlotsBox(First, Count, false);
            SetSlot(Parent, Code & 3, First, Count, Box);
            return Box;
        }
        const int32_t NodeIndex = NextNode++;
        Tree.ParentSlot[size_t(NodeIndex)] = Code;
        const int32_t Depth = Tree.NodeDepth[size_t(Code >> 2)] + 1;
        Tree.NodeDepth[size_t(NodeIndex)] = Depth;
        for (int32_t Deepest = DeepestMade.load(std::memory_order_relaxed); Depth > Deepest;)
            DeepestMade.compare_exchange_weak(Deepest, Depth, std::memory_order_relaxed);
        FNode4& Node = Tree.Nodes[size_t(NodeIndex)];
        for (int32_t K = 0; K < 4; ++K) SetSlot(Node, K, -1, -1, FSlotBox());
        // Parts along the longest spread of the box centres, so neighbours share a leaf.
        FSlotBox Centres;
        for (int32_t I = 0; I < Count; ++I)
        {
            for (int A = 0; A < 3; ++A)
            {
                Centres.Min[A] = std::min(Centres.Min[A], Items[I].Centre[A]);
                Centres.Max[A] = std::max(Centres.Max[A], Items[I].Centre[A]);
            }
        }
        int Axis = 0;
        for (int A = 1; A < 3; ++A)
        {
            if (Centres.Max[A] - Centres.Min[A] > Centres.Max[Axis] - Centres.Min[Axis]) Axis = A;
        }
        std::sort(Items, Items + Count, [Axis](const FPlaced& L, const FPlaced& R) {
            return L.Centre[Axis] < R.Centre[Axis] || (L.Centre[Axis] == R.Centre[Axis] && L.TriangleID < R.TriangleID);
        });
        const int32_t Parts = PartCount(Count);
        FPlaced* PartBegin = Items;
        for (int32_t Part = 0; Part < Parts; ++Part)
        {
            const int32_t Size = PartSize(Count, Parts, Part);
            Box.Grow(Place(PartBegin, Size, NodeIndex * 4 + Part, NextSlot, NextNode));
            PartBegin += Size;
        }
        SetSlot(Parent, Code & 3, NodeIndex, 0, Box);
        return Box;
    }

    // Recomputes the boxes of the touched leaves and of the nodes above them, from the root down,
    // children first. Nodes a refit made hold their boxes already, and are never marked. With
    // bFindStrays, the triangles of grown leaves that are to leave are found (and left out of the boxes).
    void RefreshAncestors(bool bFindStrays)
    {
        bStrayPass = bFindStrays;
        const FSlotBox Root = Refresh(0, 0);
        Tree.RootBounds = Root.IsEmpty() ? FAxisAlignedBox3d::Empty()
                                         : FAxisAlignedBox3d(FVector3d(Root.Min[0], Root.Min[1], Root.Min[2]), FVector3d(Root.Max[0], Root.Max[1], Root.Max[2]));
    }

    // Every marked node and touched leaf is met on the way, and its mark cleared.
    FSlotBox Refresh(int32_t NodeIndex, int32_t Depth)
    {
        Marked[size_t(NodeIndex)] = 0;
        FNode4& Node = Tree.Nodes[size_t(NodeIndex)];
        const auto RefreshChild = [&](int32_t K) {
            const FSlotBox Box = Refresh(Node.Child[K], Depth + 1);
            // A node whose triangles have all gone leaves an empty slot, which no query or refit enters.
            if (Box.IsEmpty()) SetSlot(Node, K, -1, -1, Box);
            else SetSlot(Node, K, Node.Child[K], 0, Box);
        };
        // Only the nodes near the root pay for a task group.
        std::optional<tbb::task_group> Tasks;
        if (Depth < ParallelRefreshDepth) Tasks.emplace();
        for (int32_t K = 0; K < 4; ++K)
        {
            const size_t Code = size_t(NodeIndex) * 4 + size_t(K);
            const bool bTouched = TouchedLeaf[Code];
            TouchedLeaf[Code] = 0;
            if (Node.Count[K] > 0 && bTouched)
            {
                FSlotBox Box = SlotsBox(Node.Child[K], Node.Count[K], bStrayPass);
                const float OldExtent = SlotBox(Node, K).MaxExtent();
                if (bStrayPass && Box.MaxExtent() > 2.0f * OldExtent)
                {
                    FindStrays(Node.Child[K], Node.Count[K], OldExtent);
                    Box = SlotsBox(Node.Child[K], Node.Count[K], bStrayPass);
                }
                SetSlot(Node, K, Node.Child[K], Node.Count[K], Box);
                continue;
            }
            if (Node.Count[K] != 0 || Node.Child[K] < 0 || size_t(Node.Child[K]) >= Marked.size() || !Marked[size_t(Node.Child[K])]) continue;
            if (Tasks) Tasks->run([&RefreshChild, K] { RefreshChild(K); });
            else RefreshChild(K);
        }
        if (Tasks) Tasks->wait();
        FSlotBox Box;
        for (int32_t K = 0; K < 4; ++K)
        {
            if (Node.Count[K] >= 0) Box.Grow(SlotBox(Node, K));
        }
        return Box;
    }

    FTree& Tree;
    const std::vector<FVector3d>& Positions;
    const std::vector<FIndex3i>& Triangles;
    const FDynamicMesh3& Mesh;
    FTree::FRefitScratch& Scratch;
    TAABBTreeArray<int32_t>& Unique = Scratch.Unique;
    TAABBTreeArray<FLeafEdit>& Edits = Scratch.Edits;
    std::vector<size_t> GroupStart; // group G's edits are Edits[GroupStart[G], GroupStart[G + 1])
    std::vector<int32_t> GroupCount;    // triangles the group's leaf holds afterwards
    std::vector<int32_t> GroupCapacity; // slots its run has
    std::vector<uint8_t>& Marked = Scratch.Marked;
    std::vector<uint8_t>& TouchedLeaf = Scratch.TouchedLeaf;
    std::vector<uint8_t>& Listed = Scratch.Listed;
    std::vector<uint8_t>& Leaving = Scratch.Leaving;
    std::atomic<bool> bAnyMoves{false}; // a triangle is to leave or join a leaf

public:
    std::atomic<int32_t> DeepestMade{0}; // the depth of the deepest node this refit made
    bool bStrayPass = false;
};

void FDynamicMeshAABBTree3::Refit(const std::vector<int32_t>& ChangedTriangles)
{
    // Once the slots in use (abandoned ones among them) outgrow the room the last build left, a build
    // compacts them again rather than letting memory grow stroke after stroke.
    if (!bBuilt || !Mesh || Nodes.empty() || TriangleIDs.size() > SlotCapacityFor(size_t(LiveTriangleCount)) || MaxNodeDepth > MaxRefitNodeDepth)
    {
        Build();
        return;
    }
    if (ChangedTriangles.empty())
    {
        BuildChangeStamp = Mesh->GetChangeStamp();
        return;
    }
    if (!RefitScratch) RefitScratch = std::make_unique<FRefitScratch>();
    FDynamicMeshAABBTreeRefitter Refitter(*this, *RefitScratch);
    if (!Refitter.Run(ChangedTriangles))
    {
        RefitScratch.reset();
        Build();
        return;
    }
    MaxNodeDepth = std::max(MaxNodeDepth, Refitter.DeepestMade.load());
    // Caches kept on this tree's layout (the winding-number tree) see it as a new build.
    BuildSerial = TakeBuildSerial();
    BuildChangeStamp = Mesh->GetChangeStamp();
}

void FDynamicMeshAABBTree3::IndexForRefit()
{
    const size_t SlotCount = TriangleIDs.size();
    SlotOwner.clear();
    SlotOwner.reserve(SlotCapacityFor(SlotCount));
    SlotOwner.resize(SlotCount);
    ParentSlot.clear();
    ParentSlot.resize(Nodes.size());
    SlotOfTriangle.clear();
    const size_t IdCount = size_t(Mesh->MaxTriangleID());
    SlotOfTriangle.reserve(SlotCapacityFor(IdCount));
    SlotOfTriangle.resize(IdCount);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, IdCount, 16384), [&](const tbb::blocked_range<size_t>& R) {
        std::fill(SlotOfTriangle.begin() + std::ptrdiff_t(R.begin()), SlotOfTriangle.begin() + std::ptrdiff_t(R.end()), -1);
    });
    if (!Nodes.empty()) ParentSlot[0] = -1;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Nodes.size(), 1024), [&](const tbb::blocked_range<size_t>& R) {
        for (size_t NodeIndex = R.begin(); NodeIndex < R.end(); ++NodeIndex)
        {
            const FNode4& Node = Nodes[NodeIndex];
            for (int32_t K = 0; K < 4; ++K)
            {
                const int32_t Code = int32_t(NodeIndex) * 4 + K;
                if (Node.Count[K] == 0) ParentSlot[size_t(Node.Child[K])] = Code;
                for (int32_t S = Node.Child[K]; S < Node.Child[K] + std::max(Node.Count[K], 0); ++S)
                {
                    SlotOwner[size_t(S)] = Code;
                    SlotOfTriangle[size_t(TriangleIDs[size_t(S)])] = S;
                }
            }
        }
    });
    // A node is always made after its parent, so one pass in index order sees every parent first.
    NodeDepth.resize(Nodes.size());
    MaxNodeDepth = 0;
    if (!Nodes.empty()) NodeDepth[0] = 0;
    for (size_t NodeIndex = 1; NodeIndex < Nodes.size(); ++NodeIndex)
    {
        NodeDepth[NodeIndex] = NodeDepth[size_t(ParentSlot[NodeIndex] >> 2)] + 1;
        MaxNodeDepth = std::max(MaxNodeDepth, NodeDepth[NodeIndex]);
    }
}
} // namespace UE::Geometry
