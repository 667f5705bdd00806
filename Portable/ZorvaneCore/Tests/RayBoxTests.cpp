/*
 * Fires rays at a unit box and checks the hit distance, then the hit point and face normal,
 * against values that can be worked out by hand. The distance-only and the with-normal queries
 * must agree exactly on t, so the second test feeds its result back through the first.
 */
#include "ZorvaneCore/Ray3d.h"

#include <gtest/gtest.h>

namespace
{

const ZV::AxisBox3d UnitBox({0, 0, 0}, {1, 1, 1});

TEST(RayBoxTest, SlabTestCases)
{
    struct Case
    {
        const char* what;
        ZV::Ray3d ray;
        double expectedT; // InfiniteDistanceSquared for a miss
    };
    const double miss = ZV::InfiniteDistanceSquared;
    // t counts multiples of the direction vector, so two units at direction length 4 give 2 / 4 =
    // 0.5. The edge grazer is inside the x slab for t in 1..2 and the y slab for t in 0..1; they
    // meet only at t = 1, and such a touch is a miss.
    const Case cases[] = {
        {"origin inside", {{0.5, 0.5, 0.5}, {1, 0, 0}}, 0.0},
        {"front face", {{-2, 0.5, 0.5}, {1, 0, 0}}, 2.0},
        {"unnormalised direction", {{-2, 0.5, 0.5}, {4, 0, 0}}, 0.5},
        {"from the far side", {{0.5, 0.5, 3}, {0, 0, -1}}, 2.0},
        {"pointing away", {{-2, 0.5, 0.5}, {-1, 0, 0}}, miss},
        {"parallel outside a slab", {{-2, 2, 0.5}, {1, 0, 0}}, miss},
        {"parallel outside with negative zero", {{-2, 2, 0.5}, {1, -0.0, 0}}, miss},
        {"grazes an edge", {{-1, 0, 0.5}, {1, 1, 0}}, miss},
        {"diagonal through a corner region", {{-1, -1, -1}, {1, 1, 1}}, 1.0},
        {"box behind the far limit", {{-3e19, 0.5, 0.5}, {1, 0, 0}}, miss},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZV::RayBoxIntersection(c.ray, UnitBox), c.expectedT) << c.what;
}

TEST(RayBoxTest, HitNormalIsTheNearestFacePlane)
{
    struct Case
    {
        ZV::Ray3d ray;
        ZV::Vector3d normal;
    };
    // The face is the one nearest the hit point: (0, 0.5, 0.4) lies on -X and at least 0.4 from
    // the other planes.
    const Case cases[] = {
        {{{-1, 0.5, 0.4}, {1, 0, 0}}, {-1, 0, 0}},   {{{2, 0.5, 0.4}, {-1, 0, 0}}, {1, 0, 0}},
        {{{0.5, -1, 0.4}, {0, 1, 0}}, {0, -1, 0}},   {{{0.5, 2, 0.4}, {0, -1, 0}}, {0, 1, 0}},
        {{{0.5, 0.4, -1}, {0, 0, 1}}, {0, 0, -1}},   {{{0.5, 0.4, 2}, {0, 0, -1}}, {0, 0, 1}},
        // Through the corner (0, 0, 0): all three planes tie and -X, the earliest, wins.
        {{{-1, -1, -1}, {1, 1, 1}}, {-1, 0, 0}},
        // Inside at the centre: every face is 0.5 away, also the earliest, +X.
        {{{0.5, 0.5, 0.5}, {0, 0, 1}}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        double t = -1;
        ZV::Vector3d point, normal;
        ASSERT_TRUE(ZV::RayBoxIntersectionWithNormal(c.ray, UnitBox, t, point, normal));
        EXPECT_EQ(normal, c.normal) << c.ray.Origin.x << " " << c.ray.Origin.y << " " << c.ray.Origin.z;
        // Exact equality holds the point to the same arithmetic as PointAt.
        EXPECT_EQ(point, c.ray.PointAt(t));
        EXPECT_EQ(t, ZV::RayBoxIntersection(c.ray, UnitBox));
    }

    // A miss must leave t and the normal untouched, so both start with values that no hit on this
    // box would produce.
    double t = 7;
    ZV::Vector3d point(9, 9, 9), normal(9, 9, 9);
    EXPECT_FALSE(ZV::RayBoxIntersectionWithNormal({{-2, 2, 0.5}, {1, 0, 0}}, UnitBox, t, point, normal));
    EXPECT_EQ(t, 7);
    EXPECT_EQ(normal, ZV::Vector3d(9, 9, 9));
}

} // namespace
