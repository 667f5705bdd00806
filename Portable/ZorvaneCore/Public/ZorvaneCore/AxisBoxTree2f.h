#pragma once

#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector2.h"

#include <cstdint>

namespace ZV
{

// One result of a k-nearest query of AxisBoxTree2f.
struct NearestItem2f
{
    std::int32_t ItemID = -1;
    float DistanceSquared = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
};

// Flat bounding-box tree over 2D float points, built once and then queried for the k nearest points.
class AxisBoxTree2f
{
public:
    struct Item
    {
        float X;
        float Y;
        std::int32_t ID;
    };
    // Child references as in AxisBoxTree2d: index in the upper 28 bits, leaf item count (1 to 4) or 0
    // for an inner node in the low 4 bits.
    struct Node
    {
        std::uint32_t Children[2];
        AxisBox2f ChildBoxes[2];
    };

    // Gives the point of item `index` and returns whether the item takes part.
    using ItemCallback = FunctionRef<bool(std::int32_t index, Vector2f& outPoint)>;

    // Rebuilds the tree over the accepted items of [0, itemCount). `reserveHint` sizes the item list
    // (itemCount when below 1). More than 2^28 - 1 accepted items leave the tree empty.
    void Build(std::int32_t itemCount, ItemCallback itemCallback, std::int32_t reserveHint = 0);

    // Writes up to k items whose squared distance to `point` is at most radius^2 into outItems, nearest
    // first (equal distances in visiting order), and returns how many. Returns 0 for k < 1, a null
    // output or an empty tree.
    std::int32_t FindNearestItems(const Vector2f& point, std::int32_t k, NearestItem2f* outItems, float radius) const;

    bool IsEmpty() const { return m_items.empty(); }
    std::uint32_t RootReference() const { return m_root; }
    const AxisBox2f& RootBox() const { return m_rootBox; }
    const unsafe_vector<Node>& Nodes() const { return m_nodes; }
    const unsafe_vector<Item>& Items() const { return m_items; }

private:
    std::uint32_t m_root = 0;
    AxisBox2f m_rootBox;
    unsafe_vector<Node> m_nodes;
    unsafe_vector<Item> m_items;
};

} // namespace ZV
