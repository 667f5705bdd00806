/*
 * Builds a binary tree of boxes over a sorted list of items and walks it to collect the ids whose
 * boxes meet a query box. Leaves come first in the node array and each level of parents follows
 * its children, so the root is the last node. Leaves refer to ranges of the sorted order, which in
 * turn indexes the ids and boxes. Build must finish before queries run.
 */
#include "Operations/Boolean/TriangleBoxTree.h"

#include "Async/ParallelFor.h"

#include <algorithm>

namespace UE::Geometry
{
namespace
{
constexpr int32_t LeafSize = 6;
}

namespace
{
// Spreads the low 10 bits of V so that two zero bits follow each.
uint32_t SpreadBits(uint32_t V)
{
    // Each step halves the groups of bits and moves them apart; for example, 3 (binary 11) becomes
    // 9 (binary 1001).
    V = (V | (V << 16)) & 0x030000FF;
    V = (V | (V << 8)) & 0x0300F00F;
    V = (V | (V << 4)) & 0x030C30C3;
    V = (V | (V << 2)) & 0x09249249;
    return V;
}
} // namespace

void FTriangleBoxTree::Build(std::vector<int32_t> Ids, std::vector<FAxisAlignedBox3d> Boxes)
{
    // Items sorted along a Morton curve of their centres, then grouped bottom-up: a build in a few
    // linear passes, good enough for box queries of similar-sized triangles.
    ItemIds = std::move(Ids);
    ItemBoxes = std::move(Boxes);
    const int32_t N = int32_t(ItemIds.size());
    Nodes.clear();
    Order.clear();
    Root = -1;
    // Root stays -1 here, which queries and Bounds read as an empty tree.
    if (N == 0) return;
    FAxisAlignedBox3d CentreBox = FAxisAlignedBox3d::Empty();
    for (const FAxisAlignedBox3d& Box : ItemBoxes) CentreBox.Contain(Box.Center());
    const FVector3d Extent = CentreBox.Max - CentreBox.Min;
    // Each axis maps to 0..1023 to fit ten bits; a flat axis gets scale 0, avoiding a division by
    // zero.
    const FVector3d Scale(Extent.X > 0 ? 1023.0 / Extent.X : 0.0, Extent.Y > 0 ? 1023.0 / Extent.Y : 0.0, Extent.Z > 0 ? 1023.0 / Extent.Z : 0.0);
    std::vector<std::pair<uint32_t, int32_t>> Keyed(static_cast<size_t>(N));
    ParallelFor("BooleanMortonCodes", N, 4096, [&](int32_t I) {
        const FVector3d C = ItemBoxes[size_t(I)].Center() - CentreBox.Min;
        const uint32_t X = uint32_t(C.X * Scale.X), Y = uint32_t(C.Y * Scale.Y), Z = uint32_t(C.Z * Scale.Z);
        Keyed[size_t(I)] = {SpreadBits(X) | (SpreadBits(Y) << 1) | (SpreadBits(Z) << 2), I};
    });
    // Equal codes fall back to the item index, so the order is repeatable.
    std::sort(Keyed.begin(), Keyed.end());
    Order.resize(size_t(N));
    for (int32_t I = 0; I < N; ++I) Order[size_t(I)] = Keyed[size_t(I)].second;

    // Rounds up: 13 items give 3 leaves, holding 6, 6 and 1.
    const int32_t NumLeaves = (N + LeafSize - 1) / LeafSize;
    Nodes.resize(size_t(NumLeaves));
    ParallelFor("BooleanTreeLeaves", NumLeaves, 256, [&](int32_t L) {
        FNode& Leaf = Nodes[size_t(L)];
        Leaf.First = L * LeafSize;
        Leaf.Count = std::min(N, Leaf.First + LeafSize) - Leaf.First;
        Leaf.Box = FAxisAlignedBox3d::Empty();
        for (int32_t I = Leaf.First; I < Leaf.First + Leaf.Count; ++I) Leaf.Box.Contain(ItemBoxes[size_t(Order[size_t(I)])]);
    });
    int32_t LevelBegin = 0, LevelEnd = NumLeaves;
    while (LevelEnd - LevelBegin > 1)
    {
        for (int32_t I = LevelBegin; I < LevelEnd; I += 2)
        {
            if (I + 1 == LevelEnd)
            {
                // The copy stays valid because First and Count hold absolute indices.
                Nodes.push_back(Nodes[size_t(I)]); // an odd one out moves up unchanged
                continue;
            }
            FNode Parent;
            Parent.Box = Nodes[size_t(I)].Box;
            Parent.Box.Contain(Nodes[size_t(I + 1)].Box);
            Parent.First = I;
            // The right child is at least 1, so the negated value can't be mistaken for a leaf
            // count.
            Parent.Count = -(I + 1);
            Nodes.push_back(Parent);
        }
        LevelBegin = LevelEnd;
        LevelEnd = int32_t(Nodes.size());
    }
    // With 3 leaves at 0..2, the next level is 3 and 4 and the root is 5.
    Root = LevelBegin;
}

void FTriangleBoxTree::FindOverlapping(const FAxisAlignedBox3d& Box, std::vector<int32_t>& Out) const
{
    if (Root < 0) return;
    int32_t Stack[128];
    int32_t Top = 0;
    Stack[Top++] = Root;
    while (Top > 0)
    {
        const FNode& Node = Nodes[size_t(Stack[--Top])];
        if (!Node.Box.Intersects(Box)) continue;
        if (Node.Count > 0)
        {
            // A leaf's box is a union, so each item's own box is tested too.
            for (int32_t I = Node.First; I < Node.First + Node.Count; ++I)
                if (ItemBoxes[size_t(Order[size_t(I)])].Intersects(Box)) Out.push_back(ItemIds[size_t(Order[size_t(I)])]);
            continue;
        }
        // Each level adds at most one pending node, and halving keeps the levels far below 128.
        if (Top + 2 > 128) continue;
        Stack[Top++] = Node.First;
        Stack[Top++] = -Node.Count;
    }
}
} // namespace UE::Geometry
