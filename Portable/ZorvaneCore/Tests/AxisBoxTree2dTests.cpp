/*
 * Builds trees over 2D boxes and checks both their layout and their nearest-item search. Build
 * asks a callback for each item's box and whether to keep it, then FindNearest asks a second
 * callback for the exact distance to a candidate id. Small trees are checked node by node through
 * their packed references. Larger ones are compared with a linear scan that uses the same distance
 * function, so results can be matched exactly.
 */
#include "ZorvaneCore/AxisBoxTree2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using ZV::AxisBox2d;
using ZV::AxisBoxTree2d;
using ZV::NearestItem2d;
using ZV::Vector2d;

// The low four bits of a reference hold an item count and the bits above hold an index, so 50
// reads as 2 items starting at index 3.
constexpr std::uint32_t CountOf(std::uint32_t reference) { return reference & 0xFu; }
constexpr std::uint32_t IndexOf(std::uint32_t reference) { return reference >> 4; }

void BuildOver(AxisBoxTree2d& tree, const std::vector<AxisBox2d>& boxes)
{
    tree.Build(static_cast<int>(boxes.size()), [&](int i, AxisBox2d& box) {
        box = boxes[static_cast<std::size_t>(i)];
        return true;
    });
}

AxisBox2d PointBox(double x, double y)
{
    return AxisBox2d({x, y}, {x, y});
}

NearestItem2d BoxDistance(const std::vector<AxisBox2d>& boxes, int id, const Vector2d& point)
{
    return NearestItem2d{id, ZV::DistanceSquared(point, boxes[static_cast<std::size_t>(id)]), point};
}

// Scans the boxes one by one for the smallest squared distance. The strict comparison leaves out a
// box exactly at maxDistance, and -1 reports that nothing was nearer, since a squared distance
// cannot be negative.
double BruteForceNearest(const std::vector<AxisBox2d>& boxes, const Vector2d& point, double maxDistance)
{
    double best = maxDistance * maxDistance;
    bool found = false;
    for (const AxisBox2d& box : boxes)
    {
        const double d = ZV::DistanceSquared(point, box);
        if (d < best)
        {
            best = d;
            found = true;
        }
    }
    return found ? best : -1.0;
}

TEST(AxisBoxTree2dTest, UpToFourItemsFormOneLeafAndFiveMakeAnInnerNode)
{
    struct Case
    {
        int Items;
        std::size_t Nodes;
    };
    for (const Case c : {Case{4, 0}, Case{5, 1}})
    {
        std::vector<AxisBox2d> boxes;
        for (int i = 0; i < c.Items; ++i)
            boxes.push_back(PointBox(i, 0));
        AxisBoxTree2d tree;
        BuildOver(tree, boxes);
        EXPECT_EQ(tree.Nodes().size(), c.Nodes) << c.Items << " items";
        EXPECT_EQ(tree.Items().size(), std::size_t(c.Items));
        // With four items the root is itself a leaf, index 0 and count 4, so the reference is 4.
        // With five it names node 0, and its count of 0 tells a node from a leaf.
        EXPECT_EQ(tree.RootReference(), c.Nodes == 0 ? std::uint32_t(c.Items) : 0u);
        EXPECT_EQ(tree.RootBox(), AxisBox2d({0, 0}, {c.Items - 1.0, 0}));
    }
}

// Equal centres give a split by centre nothing to separate, so the items have to be divided by
// their order instead. Five items become leaves of three and two.
TEST(AxisBoxTree2dTest, ItemsWithOneCentreAreSplitByPosition)
{
    const std::vector<AxisBox2d> boxes(5, AxisBox2d({0, 0}, {2, 2}));
    AxisBoxTree2d tree;
    BuildOver(tree, boxes);
    ASSERT_EQ(tree.Nodes().size(), 1u);
    const AxisBoxTree2d::Node& root = tree.Nodes()[0];
    EXPECT_EQ(CountOf(root.Children[0]), 3u);
    EXPECT_EQ(CountOf(root.Children[1]), 2u);
    EXPECT_EQ(IndexOf(root.Children[1]), 3u) << "leaf items are consecutive";
}

TEST(AxisBoxTree2dTest, RejectedItemsAreLeftOutAndIdsKept)
{
    AxisBoxTree2d tree;
    tree.Build(10, [](int i, AxisBox2d& box) {
        box = PointBox(i, 0);
        return i % 3 == 0;
    });
    // Ids 0, 3, 6 and 9 are kept. From x = 4.4, id 3 is 1.4 away and id 6 is 1.6 away. The search
    // must pass on the ids given to Build, not packed positions, or the callback would measure
    // other points.
    ASSERT_EQ(tree.Items().size(), 4u);
    const auto nearest = tree.FindNearest({4.4, 0}, 10, [](int id, const Vector2d& p) {
        return NearestItem2d{id, ZV::DistanceSquared(p, PointBox(id, 0)), p};
    });
    EXPECT_EQ(nearest.ItemID, 3);
}

TEST(AxisBoxTree2dTest, EmptyTreeFindsNothing)
{
    AxisBoxTree2d tree;
    tree.Build(3, [](int, AxisBox2d&) { return false; });
    for (double maxDistance : {0.0, 1.0, 1e300})
    {
        // The callback reports distance 0 for whatever it is asked about, so with a positive limit
        // a visit to a rejected item would show up as a hit.
        const auto nearest = tree.FindNearest({0, 0}, maxDistance, [](int id, const Vector2d& p) { return NearestItem2d{id, 0.0, p}; });
        EXPECT_EQ(nearest.ItemID, -1) << maxDistance;
    }
}

TEST(AxisBoxTree2dTest, NearestMatchesBruteForceOnRandomBoxes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    std::uniform_real_distribution<double> size(0.0, 3.0);
    std::vector<AxisBox2d> boxes;
    for (int i = 0; i < 700; ++i)
    {
        const Vector2d min(coordinate(random), coordinate(random));
        boxes.push_back(AxisBox2d(min, min + Vector2d(size(random), size(random))));
    }
    AxisBoxTree2d tree;
    BuildOver(tree, boxes);
    auto distance = [&](int id, const Vector2d& p) { return BoxDistance(boxes, id, p); };
    for (int q = 0; q < 300; ++q)
    {
        // Queries span -10 to 110 on each axis, so some lie outside the cloud of boxes.
        const Vector2d point(coordinate(random) * 1.2 - 10, coordinate(random) * 1.2 - 10);
        for (double maxDistance : {0.5, 4.0, 1000.0})
        {
            const NearestItem2d found = tree.FindNearest(point, maxDistance, distance);
            const double expected = BruteForceNearest(boxes, point, maxDistance);
            if (expected < 0)
            {
                EXPECT_EQ(found.ItemID, -1);
                continue;
            }
            ASSERT_GE(found.ItemID, 0);
            // The id itself is not compared, because overlapping boxes can tie at distance 0. The
            // next check measures the reported box instead.
            EXPECT_EQ(found.DistanceSquared, expected);
            EXPECT_EQ(ZV::DistanceSquared(point, boxes[static_cast<std::size_t>(found.ItemID)]), expected);
        }
    }
}

TEST(AxisBoxTree2dTest, DeepTreesOutgrowTheInlineStack)
{
    // Centre splits peel one item off a geometric sequence at a time, giving a tree far deeper than 32.
    std::vector<AxisBox2d> boxes;
    for (int k = 0; k < 80; ++k)
        boxes.push_back(PointBox(std::ldexp(1.0, -k), 0));
    AxisBoxTree2d tree;
    BuildOver(tree, boxes);
    // Confirms that the splits really were lopsided: halving 80 items down to leaves of at most
    // four would take just 31 nodes.
    ASSERT_GT(tree.Nodes().size(), 40u);
    auto distance = [&](int id, const Vector2d& p) { return BoxDistance(boxes, id, p); };
    for (const Vector2d point : {Vector2d(10, 0), Vector2d(-1, 0), Vector2d(0.3, 5)})
    {
        const NearestItem2d found = tree.FindNearest(point, 1e6, distance);
        EXPECT_EQ(found.DistanceSquared, BruteForceNearest(boxes, point, 1e6));
    }
}

} // namespace
