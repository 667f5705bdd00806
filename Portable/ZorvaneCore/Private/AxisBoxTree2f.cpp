/*
 * Finds up to k points nearest to a query point within a radius, using a flat tree of zero-size
 * boxes. Build fills m_items and has BoxTreeBuilder order them, and FindNearestItems walks the
 * tree while NearestList keeps the best candidates in the caller's array. Once that list is full,
 * its worst entry takes over from the radius as the search bound.
 */
#include "ZorvaneCore/AxisBoxTree2f.h"

#include "BoxTreeBuilder.h"
#include "BoxTreeStack.h"

namespace ZV
{
namespace
{
struct StackEntry
{
    std::uint32_t Reference;
    AxisBox2f Box;
};

AxisBox2f BoxOf(const AxisBoxTree2f::Item& item)
{
    return AxisBox2f({item.X, item.Y}, {item.X, item.Y});
}

// The best k candidates, sorted by increasing squared distance.
class NearestList
{
public:
    // The array needs room for capacity elements, and capacity must be at least 1, because a full
    // list reads its last entry.
    NearestList(NearestItem2f* entries, std::int32_t capacity, float radiusSquared)
        : m_entries(entries)
        , m_capacity(capacity)
        , m_radiusSquared(radiusSquared)
    {
    }

    // Whether something at squared distance d could still enter the list.
    bool Admits(float d) const { return m_count < m_capacity ? d <= m_radiusSquared : d < m_entries[m_count - 1].DistanceSquared; }

    // Inserts after every entry at an equal or smaller distance; a full list drops its last entry.
    void Offer(const NearestItem2f& candidate)
    {
        if (!Admits(candidate.DistanceSquared))
            return;
        // A full list starts at its last slot, whose entry is lost. With capacity 3 and distances
        // 1, 4, 9, offering 2 moves 4 over 9 and leaves 1, 2, 4.
        std::int32_t position = m_count < m_capacity ? m_count : m_capacity - 1;
        while (position > 0 && m_entries[position - 1].DistanceSquared > candidate.DistanceSquared)
        {
            m_entries[position] = m_entries[position - 1];
            --position;
        }
        m_entries[position] = candidate;
        if (m_count < m_capacity)
            ++m_count;
    }

    std::int32_t Count() const { return m_count; }

private:
    NearestItem2f* m_entries;
    std::int32_t m_capacity;
    std::int32_t m_count = 0;
    float m_radiusSquared;
};
} // namespace

void AxisBoxTree2f::Build(std::int32_t itemCount, ItemCallback itemCallback, std::int32_t reserveHint)
{
    m_items.clear();
    m_nodes.clear();
    m_root = 0;
    m_rootBox = AxisBox2f();
    m_items.reserve(static_cast<std::size_t>(reserveHint < 1 ? (itemCount < 0 ? 0 : itemCount) : reserveHint));

    AxisBox2f bounds;
    for (std::int32_t i = 0; i < itemCount; ++i)
    {
        Vector2f point;
        if (!itemCallback(i, point))
            continue;
        m_items.push_back(Item{point.x, point.y, i});
        bounds.Contain(point);
    }
    // An item index must fit the upper 28 bits of a reference; a larger set leaves the tree empty.
    if (m_items.size() > Detail::BoxTreeMaxIndex)
    {
        m_items.clear();
        return;
    }
    Detail::BoxTreeBuilder<Item, Node, AxisBox2f, decltype(&BoxOf)> builder(m_items, &BoxOf);
    // This also reorders m_items. Three points need no nodes: the root becomes the leaf reference
    // (0 << 4) | 3 = 3.
    m_root = builder.Build(bounds, m_nodes);
    m_rootBox = bounds;
}

std::int32_t AxisBoxTree2f::FindNearestItems(const Vector2f& point, std::int32_t k, NearestItem2f* outItems, float radius) const
{
    const float radiusSquared = radius * radius;
    // NearestList relies on k being at least 1, and an empty tree has root reference 0, which
    // would read as inner node 0.
    if (k < 1 || outItems == nullptr || m_items.empty() || DistanceSquared(point, m_rootBox) > radiusSquared)
        return 0;

    NearestList nearest(outItems, k, radiusSquared);
    Detail::BoxTreeStack<StackEntry> stack;
    stack.Push(StackEntry{m_root, m_rootBox});
    while (!stack.Empty())
    {
        const StackEntry entry = stack.Pop();
        // A box at exactly the radius passes while the list has room. Once it is full, only
        // strictly nearer boxes do, so ties keep the earlier finds.
        if (!nearest.Admits(DistanceSquared(point, entry.Box)))
            continue;
        const std::uint32_t count = Detail::BoxTreeReferenceCount(entry.Reference);
        const std::uint32_t index = Detail::BoxTreeReferenceIndex(entry.Reference);
        if (count != 0)
        {
            for (std::uint32_t i = index; i < index + count; ++i)
            {
                const Item& item = m_items[i];
                const float dx = item.X - point.x;
                const float dy = item.Y - point.y;
                nearest.Offer(NearestItem2f{item.ID, dx * dx + dy * dy, item.X, item.Y});
            }
            continue;
        }
        const Node& node = m_nodes[index];
        const float d0 = DistanceSquared(point, node.ChildBoxes[0]);
        const float d1 = DistanceSquared(point, node.ChildBoxes[1]);
        const int nearer = d0 <= d1 ? 0 : 1;
        const int farther = 1 - nearer;
        // If the nearer child is not admitted, the farther one cannot be either, so both are
        // dropped.
        if (nearest.Admits(nearer == 0 ? d0 : d1))
        {
            stack.Push(StackEntry{node.Children[nearer], node.ChildBoxes[nearer]});
            if (nearest.Admits(nearer == 0 ? d1 : d0))
                stack.Push(StackEntry{node.Children[farther], node.ChildBoxes[farther]});
        }
    }
    return nearest.Count();
}

} // namespace ZV
