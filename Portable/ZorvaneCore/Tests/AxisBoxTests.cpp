/*
 * Checks axis-aligned boxes against hand-computed values: what a default-constructed box holds,
 * how Contain grows it, and how far a point lies from it. An empty box has Min above Max, and
 * growing it by a point or a box gives exactly that point or box. Its bounds are large but still
 * small enough to be squared without overflow.
 */
#include "ZorvaneCore/AxisBox.h"

#include <gtest/gtest.h>

namespace
{

TEST(AxisBoxTest, EmptyValuesAreTheDocumentedInvertedBoxes)
{
    EXPECT_EQ(ZV::EmptyBoxBoundd, 3.351951982485649e153);
    EXPECT_EQ(ZV::EmptyBoxBoundf, 4.6116857e18f);
    EXPECT_EQ(ZV::InfiniteDistanceSquared, 1.3407807929942596e154);
    EXPECT_EQ(ZV::RayParameterFar, 18446742974197923840.0);

    const ZV::AxisBox3i keys;
    EXPECT_EQ(keys.Min, ZV::Vector3i(2147483647, 2147483647, 2147483647));
    EXPECT_EQ(keys.Max, ZV::Vector3i(-2147483647, -2147483647, -2147483647));
    EXPECT_TRUE(keys.IsEmpty());
    const ZV::AxisBox3d box;
    EXPECT_EQ(box.Min.z, 3.351951982485649e153);
    EXPECT_EQ(box.Max.x, -3.351951982485649e153);
    EXPECT_TRUE(ZV::AxisBox2f().IsEmpty());
}

TEST(AxisBoxTest, EmptyIsTheIdentityOfContain)
{
    ZV::AxisBox3i grown;
    grown.Contain(ZV::Vector3i(4, -2, 7));
    EXPECT_EQ(grown, ZV::AxisBox3i({4, -2, 7}, {4, -2, 7}));
    grown.Contain(ZV::AxisBox3i());
    EXPECT_EQ(grown, ZV::AxisBox3i({4, -2, 7}, {4, -2, 7}));
    // Each axis merges on its own: x goes from 4..4 to 0..5, y from -2..-2 to -2..5, and z from
    // 7..7 to 0..7.
    grown.Contain(ZV::AxisBox3i({0, 0, 0}, {5, 5, 5}));
    EXPECT_EQ(grown, ZV::AxisBox3i({0, -2, 0}, {5, 5, 7}));
    EXPECT_FALSE(grown.IsEmpty());

    ZV::AxisBox2d box;
    box.Contain(ZV::AxisBox2d({1, 2}, {3, 4}));
    EXPECT_EQ(box, ZV::AxisBox2d({1, 2}, {3, 4}));
    EXPECT_TRUE(box.Contains({3, 2}));
    EXPECT_FALSE(box.Contains({3.0001, 2}));
}

TEST(AxisBoxTest, DistanceSquaredSumsTheAxisGaps)
{
    const ZV::AxisBox2d box({0, 0}, {2, 1});
    struct Case
    {
        ZV::Vector2d point;
        double expected;
    };
    // An axis adds to the sum when the point lies outside its range. For (4, 4) the gaps are 2 and
    // 3, giving 4 + 9; a point on the edge gives 0.
    const Case cases[] = {
        {{1, 0.5}, 0.0}, {{2, 1}, 0.0}, {{-3, 0.5}, 9.0}, {{5, 0.5}, 9.0}, {{1, -2}, 4.0}, {{4, 4}, 4.0 + 9.0}, {{-1, -1}, 2.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ZV::DistanceSquared(c.point, box), c.expected) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(ZV::DistanceSquared(ZV::Vector2f(c.point), ZV::AxisBox2f({0, 0}, {2, 1})), float(c.expected));
    }
    // The empty boxes are far from everything, yet their squared distance stays finite.
    EXPECT_GT(ZV::DistanceSquared(ZV::Vector2d(0, 0), ZV::AxisBox2d()), 1e307);
    // Each axis gap is about 3.35e153, so the two squares sum to about 2.2e307, below the double
    // limit of about 1.8e308.
    EXPECT_TRUE(std::isfinite(ZV::DistanceSquared(ZV::Vector2d(0, 0), ZV::AxisBox2d())));
    EXPECT_GT(ZV::DistanceSquared(ZV::Vector2f(0, 0), ZV::AxisBox2f()), 1e37f);
    EXPECT_TRUE(std::isfinite(ZV::DistanceSquared(ZV::Vector2f(0, 0), ZV::AxisBox2f())));
}

} // namespace
