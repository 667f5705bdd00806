#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/MathConstants.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector2.h"

#include <cstdint>

namespace ZV
{

// Result of a nearest-item query: the item, its squared distance to the query point, and the point
// of the item nearest to the query point as the item distance callback reports it.
struct NearestItem2d
{
    std::int32_t ItemID = -1;
    double DistanceSquared = InfiniteDistanceSquared;
    Vector2d NearestPoint;
};

// Flat bounding-box tree over 2D boxes, built once and then queried for the nearest item.
// Nodes store both child boxes, so a query reads each parent once and prunes both children.
class AxisBoxTree2d
{
public:
    struct Item
    {
        AxisBox2d Box;
        std::int32_t ID;
    };
    // A child reference packs an index (upper 28 bits) and an item count (low 4 bits): a count of 1 to 4
    // is a leaf of that many consecutive items starting at the index, 0 an inner node record.
    struct Node
    {
        std::uint32_t Children[2];
        AxisBox2d ChildBoxes[2];
    };

    // Gives the box of item `index` and returns whether the item takes part.
    using ItemCallback = FunctionRef<bool(std::int32_t index, AxisBox2d& outBox)>;
    // Returns the distance record of item `itemId` to `point` (ItemID and DistanceSquared set).
    using ItemDistanceCallback = FunctionRef<NearestItem2d(std::int32_t itemId, const Vector2d& point)>;

    // Rebuilds the tree over the accepted items of [0, itemCount). `reserveHint` sizes the item list
    // (itemCount when below 1). More than 2^28 - 1 accepted items cannot be referenced and leave the
    // tree empty.
    void Build(std::int32_t itemCount, ItemCallback itemCallback, std::int32_t reserveHint = 0);

    // The record with the smallest squared distance below maxDistance^2 among the items whose box is
    // nearer than that, as the callback reports it; a record with ItemID -1 when there is none.
    NearestItem2d FindNearest(const Vector2d& point, double maxDistance, ItemDistanceCallback distance) const;

    bool IsEmpty() const { return m_items.empty(); }
    std::uint32_t RootReference() const { return m_root; }
    const AxisBox2d& RootBox() const { return m_rootBox; }
    const unsafe_vector<Node>& Nodes() const { return m_nodes; }
    const unsafe_vector<Item>& Items() const { return m_items; }

private:
    std::uint32_t m_root = 0;
    AxisBox2d m_rootBox;
    unsafe_vector<Node> m_nodes;
    unsafe_vector<Item> m_items;
};

} // namespace ZV
