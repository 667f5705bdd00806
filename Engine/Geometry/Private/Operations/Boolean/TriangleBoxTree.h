// FTriangleBoxTree: a light AABB tree over the boxes of a chosen set of triangles, for the boolean's
// overlap search. Only the triangles that can meet the other mesh (those whose boxes overlap its
// bounds) go in, so on two meshes that overlap in part the tree is built over that part only; the
// nodes are one flat array built bottom-up along a Morton order; queries are const and thread-safe.
#pragma once

#include "Math/AxisAlignedBox.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FTriangleBoxTree
{
public:
    // Ids and Boxes run in step; the tree keeps its own copies.
    void Build(std::vector<int32_t> Ids, std::vector<FAxisAlignedBox3d> Boxes);
    FAxisAlignedBox3d Bounds() const { return Root < 0 ? FAxisAlignedBox3d::Empty() : Nodes[size_t(Root)].Box; }
    // Appends the ids whose boxes overlap Box.
    void FindOverlapping(const FAxisAlignedBox3d& Box, std::vector<int32_t>& Out) const;

private:
    struct FNode
    {
        FAxisAlignedBox3d Box;
        int32_t First = 0; // first item of a leaf, or the left child of an inner node
        int32_t Count = 0; // items in a leaf, or minus the right child of an inner node
    };

    std::vector<FNode> Nodes;
    std::vector<int32_t> Order;
    std::vector<int32_t> ItemIds;
    std::vector<FAxisAlignedBox3d> ItemBoxes;
    int32_t Root = -1;
};
} // namespace UE::Geometry
