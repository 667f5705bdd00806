/*
 * Builds trees over 2D float points and checks the search for the k nearest items within a radius.
 * FindNearestItems writes its hits, nearest first, into an array owned by the caller and returns
 * how many it wrote, so entries past that count must not be read. Small hand-made sets pin the
 * order of ties, the edge of the radius and refused requests. A random set is compared with a
 * sorted linear scan.
 */
#include "ZorvaneCore/AxisBoxTree2f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

using ZV::AxisBoxTree2f;
using ZV::NearestItem2f;
using ZV::Vector2f;

void BuildOver(AxisBoxTree2f& tree, const std::vector<Vector2f>& points)
{
    tree.Build(static_cast<int>(points.size()), [&](int i, Vector2f& point) {
        point = points[static_cast<std::size_t>(i)];
        return true;
    });
}

// Collects the squared distances within the radius, the edge included, then sorts them and cuts
// the list to k. The min keeps the resize from padding the list with zeros when fewer than k
// points are in range.
std::vector<float> BruteForceDistances(const std::vector<Vector2f>& points, const Vector2f& query, int k, float radius)
{
    std::vector<float> distances;
    for (const Vector2f& p : points)
    {
        const float dx = p.x - query.x;
        const float dy = p.y - query.y;
        const float d = dx * dx + dy * dy;
        if (d <= radius * radius)
            distances.push_back(d);
    }
    std::sort(distances.begin(), distances.end());
    distances.resize(std::min<std::size_t>(distances.size(), std::size_t(k)));
    return distances;
}

TEST(AxisBoxTree2fTest, NearestFirstWithTiesInVisitingOrder)
{
    // Distances 1, 1, 2 and 5 from the origin; one leaf, so visiting order is item order.
    const std::vector<Vector2f> points = {{0, 1}, {1, 0}, {0, 2}, {5, 0}};
    AxisBoxTree2f tree;
    BuildOver(tree, points);
    NearestItem2f found[3];
    ASSERT_EQ(tree.FindNearestItems({0, 0}, 3, found, 10), 3);
    EXPECT_EQ(found[0].ItemID, 0);
    EXPECT_EQ(found[1].ItemID, 1);
    EXPECT_EQ(found[2].ItemID, 2);
    EXPECT_EQ(found[2].DistanceSquared, 4.0f);
    EXPECT_EQ(found[2].X, 0.0f);
    EXPECT_EQ(found[2].Y, 2.0f);

    // With room for one result, items 0 and 1 tie at distance 1, and the first one visited has to
    // stay.
    ASSERT_EQ(tree.FindNearestItems({0, 0}, 1, found, 10), 1);
    EXPECT_EQ(found[0].ItemID, 0) << "an equal distance does not displace the first";
}

TEST(AxisBoxTree2fTest, RadiusIsInclusiveAndBadRequestsFindNothing)
{
    const std::vector<Vector2f> points = {{8, 0}, {0, 8.5f}, {20, 20}, {30, 30}, {40, 40}};
    AxisBoxTree2f tree;
    BuildOver(tree, points);
    NearestItem2f found[4];
    struct Case
    {
        const char* Name;
        Vector2f Query;
        int K;
        NearestItem2f* Out;
        float Radius;
        int Expected;
    };
    // At radius 8 the point (8, 0) gives 64 <= 64 and counts, while (0, 8.5) gives 72.25 and needs
    // radius 9, whose square is 81. The query at (-100, -100) is about 141 away from the nearest
    // corner of the root box.
    const Case cases[] = {
        {"a point exactly at the radius", {0, 0}, 4, found, 8, 1},
        {"a wider radius", {0, 0}, 4, found, 9, 2},
        {"k below 1", {0, 0}, 0, found, 9, 0},
        {"no output", {0, 0}, 4, nullptr, 9, 0},
        {"root box beyond the radius", {-100, -100}, 4, found, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.FindNearestItems(c.Query, c.K, c.Out, c.Radius), c.Expected) << c.Name;

    AxisBoxTree2f empty;
    empty.Build(0, [](int, Vector2f&) { return true; });
    EXPECT_EQ(empty.FindNearestItems({0, 0}, 4, found, 1e9f), 0);
}

TEST(AxisBoxTree2fTest, NearestItemsMatchBruteForce)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pixel(0, 99);
    std::vector<Vector2f> points;
    for (int i = 0; i < 1500; ++i)
        points.push_back(Vector2f(float(pixel(random)), float(pixel(random))));
    AxisBoxTree2f tree;
    BuildOver(tree, points);
    for (int q = 0; q < 400; ++q)
    {
        // Points sit on whole numbers and queries on quarters, so squared distances are multiples
        // of 1/16 and exact in float. That is what allows EXPECT_EQ on them below.
        const Vector2f query(float(pixel(random)) + 0.5f, float(pixel(random)) - 0.25f);
        for (int k : {1, 3, 7})
        {
            std::vector<NearestItem2f> found(static_cast<std::size_t>(k));
            const int count = tree.FindNearestItems(query, k, found.data(), 8);
            const std::vector<float> expected = BruteForceDistances(points, query, k, 8);
            // Fewer than k points may be in range. The count is asserted first because the loop
            // indexes the expected list by it.
            ASSERT_EQ(count, static_cast<int>(expected.size()));
            for (int i = 0; i < count; ++i)
            {
                // Many points share a pixel or a distance, so ids may differ from another valid
                // answer. Distances are compared instead, and then X is checked against the point
                // that the reported id names.
                EXPECT_EQ(found[static_cast<std::size_t>(i)].DistanceSquared, expected[static_cast<std::size_t>(i)]);
                const Vector2f& p = points[static_cast<std::size_t>(found[static_cast<std::size_t>(i)].ItemID)];
                EXPECT_EQ(p.x, found[static_cast<std::size_t>(i)].X);
            }
        }
    }
}

} // namespace
