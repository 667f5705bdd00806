#pragma once

#include "ZorvaneCore/UnsafeVector.h"

#include <cstdint>
#include <utility>

namespace ZV::Detail
{

// A packed child reference of the flat 2D box trees: low 4 bits item count (1 to 4: a leaf of that
// many consecutive items; 0: an inner node), upper 28 bits the item or node index.
inline constexpr std::uint32_t BoxTreeLeafSize = 4;
inline constexpr std::uint32_t BoxTreeMaxIndex = (1u << 28) - 1;

constexpr std::uint32_t MakeBoxTreeReference(std::uint32_t index, std::uint32_t count) { return (index << 4) | count; }
constexpr std::uint32_t BoxTreeReferenceIndex(std::uint32_t reference) { return reference >> 4; }
constexpr std::uint32_t BoxTreeReferenceCount(std::uint32_t reference) { return reference & 0xFu; }

// Builds the node records of a flat box tree over `items` (the accepted items, with their `bounds`)
// and reorders `items` so that every leaf's items are consecutive. ItemT and NodeT are the tree's
// records; `itemBox` gives an item's box (a point is a zero-size box).
//
// Nodes are split at the centre of their box along its longer side (x on ties); a split that leaves
// one side empty falls back to splitting by position. Inner nodes are numbered, and leaves laid out,
// in the order their work nodes were created; the second child is split first.
template <typename ItemT, typename NodeT, typename BoxT, typename ItemBoxFn>
class BoxTreeBuilder
{
    using Scalar = decltype(BoxT().Min.x);

    struct WorkNode
    {
        BoxT Box;
        std::uint32_t First;
        std::uint32_t End;
        std::int32_t Children[2];
        std::uint32_t Number; // inner node number, or first item of the leaf in the final list
    };

public:
    BoxTreeBuilder(unsafe_vector<ItemT>& items, ItemBoxFn itemBox) : m_items(items), m_itemBox(std::move(itemBox)) {}

    // Returns the root reference; `outNodes` receives the node records in inner-node number order.
    std::uint32_t Build(const BoxT& bounds, unsafe_vector<NodeT>& outNodes)
    {
        outNodes.clear();
        const std::uint32_t count = static_cast<std::uint32_t>(m_items.size());
        if (count <= BoxTreeLeafSize)
            return MakeBoxTreeReference(0, count);
        SplitAll(bounds);
        LayOutLeaves();
        EmitNodes(outNodes);
        return MakeBoxTreeReference(0, 0);
    }

private:
    Scalar Centre(const ItemT& item, int axis) const
    {
        const BoxT box = m_itemBox(item);
        return (box.Min[axis] + box.Max[axis]) / Scalar(2);
    }

    BoxT UnionOf(std::uint32_t first, std::uint32_t end) const
    {
        BoxT box;
        for (std::uint32_t i = first; i < end; ++i)
            box.Contain(m_itemBox(m_items[i]));
        return box;
    }

    // Moves the items whose centre is above `split` behind the others; returns the first of them.
    std::uint32_t Partition(std::uint32_t first, std::uint32_t end, int axis, Scalar split)
    {
        std::uint32_t low = first;
        std::uint32_t high = end - 1;
        while (low <= high)
        {
            if (Centre(m_items[low], axis) <= split)
            {
                ++low;
                continue;
            }
            while (high > low && Centre(m_items[high], axis) > split)
                --high;
            if (high == low)
                break;
            std::swap(m_items[low], m_items[high]);
            ++low;
            --high;
        }
        return low;
    }

    void SplitAll(const BoxT& bounds)
    {
        m_work.clear();
        m_work.push_back(WorkNode{bounds, 0, static_cast<std::uint32_t>(m_items.size()), {-1, -1}, 0});
        unsafe_vector<std::uint32_t> stack;
        stack.push_back(0);
        while (!stack.empty())
        {
            const std::uint32_t w = stack.back();
            stack.resize(stack.size() - 1);
            const WorkNode node = m_work[w];
            const std::uint32_t count = node.End - node.First;
            if (count <= BoxTreeLeafSize)
                continue;
            const int axis = (node.Box.Max.x - node.Box.Min.x) >= (node.Box.Max.y - node.Box.Min.y) ? 0 : 1;
            const Scalar split = (node.Box.Min[axis] + node.Box.Max[axis]) / Scalar(2);
            std::uint32_t middle = Partition(node.First, node.End, axis, split);
            if (middle == node.First || middle == node.End)
                middle = node.First + count / 2 + 1;
            for (int side = 0; side < 2; ++side)
            {
                const std::uint32_t first = side == 0 ? node.First : middle;
                const std::uint32_t end = side == 0 ? middle : node.End;
                const std::uint32_t child = static_cast<std::uint32_t>(m_work.size());
                m_work.push_back(WorkNode{UnionOf(first, end), first, end, {-1, -1}, 0});
                m_work[w].Children[side] = static_cast<std::int32_t>(child);
                stack.push_back(child);
            }
        }
    }

    static bool IsInner(const WorkNode& node) { return node.Children[0] >= 0; }

    void LayOutLeaves()
    {
        unsafe_vector<ItemT> ordered;
        ordered.reserve(m_items.size());
        std::uint32_t innerCount = 0;
        for (WorkNode& node : m_work)
        {
            if (IsInner(node))
            {
                node.Number = innerCount++;
                continue;
            }
            node.Number = static_cast<std::uint32_t>(ordered.size());
            for (std::uint32_t i = node.First; i < node.End; ++i)
                ordered.push_back(m_items[i]);
        }
        m_items = std::move(ordered);
    }

    std::uint32_t ReferenceOf(const WorkNode& node) const
    {
        return IsInner(node) ? MakeBoxTreeReference(node.Number, 0) : MakeBoxTreeReference(node.Number, node.End - node.First);
    }

    void EmitNodes(unsafe_vector<NodeT>& outNodes) const
    {
        for (const WorkNode& node : m_work)
        {
            if (!IsInner(node))
                continue;
            const WorkNode& first = m_work[static_cast<std::size_t>(node.Children[0])];
            const WorkNode& second = m_work[static_cast<std::size_t>(node.Children[1])];
            NodeT record;
            record.Children[0] = ReferenceOf(first);
            record.Children[1] = ReferenceOf(second);
            record.ChildBoxes[0] = first.Box;
            record.ChildBoxes[1] = second.Box;
            outNodes.push_back(record);
        }
    }

    unsafe_vector<ItemT>& m_items;
    ItemBoxFn m_itemBox;
    unsafe_vector<WorkNode> m_work;
};

} // namespace ZV::Detail
