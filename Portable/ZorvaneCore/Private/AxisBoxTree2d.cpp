/*
 * Builds a flat tree over item boxes and finds the single item nearest to a point. Build gathers
 * the accepted items and lets BoxTreeBuilder reorder them and emit the nodes. FindNearest then
 * walks packed references from the root, tightening its search bound as better items turn up.
 */
#include "ZorvaneCore/AxisBoxTree2d.h"

#include "BoxTreeBuilder.h"
#include "BoxTreeStack.h"

namespace ZV
{
namespace
{
struct StackEntry
{
    std::uint32_t Reference;
    AxisBox2d Box;
};

AxisBox2d BoxOf(const AxisBoxTree2d::Item& item)
{
    return item.Box;
}
} // namespace

void AxisBoxTree2d::Build(std::int32_t itemCount, ItemCallback itemCallback, std::int32_t reserveHint)
{
    m_items.clear();
    m_nodes.clear();
    m_root = 0;
    m_rootBox = AxisBox2d();
    // A hint below 1 falls back to itemCount, with negatives cut to 0 because the cast to size_t
    // would make them huge.
    m_items.reserve(static_cast<std::size_t>(reserveHint < 1 ? (itemCount < 0 ? 0 : itemCount) : reserveHint));

    AxisBox2d bounds;
    for (std::int32_t i = 0; i < itemCount; ++i)
    {
        AxisBox2d box;
        if (!itemCallback(i, box))
            continue;
        // The ID keeps the callback index, since skipped items and the builder's reordering both
        // change positions in m_items.
        m_items.push_back(Item{box, i});
        bounds.Contain(box);
    }
    if (m_items.size() > Detail::BoxTreeMaxIndex)
    {
        m_items.clear();
        return;
    }
    Detail::BoxTreeBuilder<Item, Node, AxisBox2d, decltype(&BoxOf)> builder(m_items, &BoxOf);
    m_root = builder.Build(bounds, m_nodes);
    m_rootBox = bounds;
}

NearestItem2d AxisBoxTree2d::FindNearest(const Vector2d& point, double maxDistance, ItemDistanceCallback distance) const
{
    NearestItem2d result;
    double best = maxDistance * maxDistance;
    // The empty test matters: an empty build leaves root reference 0, which the loop would read as
    // inner node 0.
    if (m_items.empty() || DistanceSquared(point, m_rootBox) > best)
        return result;

    Detail::BoxTreeStack<StackEntry> stack;
    stack.Push(StackEntry{m_root, m_rootBox});
    while (!stack.Empty())
    {
        const StackEntry entry = stack.Pop();
        // The bound may have shrunk since this entry was pushed, so its box is tested again.
        if (DistanceSquared(point, entry.Box) > best)
            continue;
        const std::uint32_t count = Detail::BoxTreeReferenceCount(entry.Reference);
        const std::uint32_t index = Detail::BoxTreeReferenceIndex(entry.Reference);
        if (count != 0)
        {
            for (std::uint32_t i = index; i < index + count; ++i)
            {
                const Item& item = m_items[i];
                // The callback must not return less than the box distance, or a nearer item could
                // be skipped here. The strict test leaves out an item exactly at maxDistance.
                if (!(DistanceSquared(point, item.Box) < best))
                    continue;
                const NearestItem2d candidate = distance(item.ID, point);
                if (candidate.DistanceSquared < best)
                {
                    result = candidate;
                    best = candidate.DistanceSquared;
                }
            }
            continue;
        }
        const Node& node = m_nodes[index];
        const double d0 = DistanceSquared(point, node.ChildBoxes[0]);
        const double d1 = DistanceSquared(point, node.ChildBoxes[1]);
        // The farther child goes on top, so it is examined first; ties make the second child the farther.
        const int nearer = d0 <= d1 ? 0 : 1;
        const int farther = 1 - nearer;
        const double nearDistance = nearer == 0 ? d0 : d1;
        const double farDistance = nearer == 0 ? d1 : d0;
        if (nearDistance < best)
        {
            stack.Push(StackEntry{node.Children[nearer], node.ChildBoxes[nearer]});
            if (farDistance < best)
                stack.Push(StackEntry{node.Children[farther], node.ChildBoxes[farther]});
        }
    }
    return result;
}

} // namespace ZV
