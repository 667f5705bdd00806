#include "ZorvaneCore/Segment2d.h"
#include "ZorvaneCore/TriangleDistance2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(Segment2dTest, FromPointsAndDistance)
{
    const ZV::Segment2d segment = ZV::Segment2d::FromPoints({0, 0}, {4, 0});
    EXPECT_EQ(segment.Center, ZV::Vector2d(2, 0));
    EXPECT_EQ(segment.Direction, ZV::Vector2d(1, 0));
    EXPECT_EQ(segment.Extent, 2.0);
    struct Case
    {
        ZV::Vector2d point;
        double distanceSquared;
        double t;
    };
    const Case cases[] = {{{1, 3}, 9, -1}, {{-3, 0}, 9, -2}, {{7, 4}, 9 + 16, 2}, {{2, -1}, 1, 0}};
    for (const Case& c : cases)
    {
        double t = 99;
        EXPECT_DOUBLE_EQ(segment.DistanceSquared(c.point, t), c.distanceSquared);
        EXPECT_DOUBLE_EQ(t, c.t);
    }

    const ZV::Segment2d collapsed = ZV::Segment2d::FromPoints({1, 1}, {1, 1});
    EXPECT_EQ(collapsed.Direction, ZV::Vector2d(0, 0));
    EXPECT_EQ(collapsed.Extent, 0.0);
}

TEST(PointTriangleSignedDistance2Test, SignEdgeAndParameter)
{
    const ZV::Vector2d ccw[3] = {{0, 0}, {4, 0}, {0, 4}};
    const ZV::Vector2d cw[3] = {{0, 0}, {0, 4}, {4, 0}};
    struct Case
    {
        const char* what;
        ZV::Vector2d point;
        double distance;
        int edge;
        double parameter;
    };
    const Case ccwCases[] = {
        {"vertex 0 is outside at 0", {0, 0}, 0.0, 0, 0.0},
        {"vertex 1 (edge 0 wins the tie)", {4, 0}, 0.0, 0, 1.0},
        {"on edge 1", {2, 2}, 0.0, 1, 0.5},
        {"inside near edge 0", {1, 0.5}, -0.5, 0, 0.25},
        {"inside near edge 2", {0.5, 1}, -0.5, 2, 0.75},
        {"outside below", {3, -2}, 2.0, 0, 0.75},
        {"outside beyond a vertex", {-3, -4}, 5.0, 0, 0.0},
    };
    for (const Case& c : ccwCases)
    {
        int edge = -1;
        double parameter = -1;
        EXPECT_NEAR(ZV::PointTriangleSignedDistance2(ccw, c.point, edge, parameter), c.distance, 1e-12) << c.what;
        EXPECT_EQ(edge, c.edge) << c.what;
        EXPECT_NEAR(parameter, c.parameter, 1e-12) << c.what;
    }
    int edge = -1;
    double parameter = -1;
    const ZV::Vector2d centroid(4.0 / 3.0, 4.0 / 3.0);
    EXPECT_LT(ZV::PointTriangleSignedDistance2(ccw, centroid, edge, parameter), 0.0);
    EXPECT_LT(ZV::PointTriangleSignedDistance2(cw, centroid, edge, parameter), 0.0) << "winding does not matter";
}

TEST(PointTriangleSignedDistance2Test, CollapsedEdgesGiveFiniteResults)
{
    const ZV::Vector2d collapsed[3] = {{1, 1}, {1, 1}, {1, 1}};
    int edge = -1;
    double parameter = -1;
    const double distance = ZV::PointTriangleSignedDistance2(collapsed, {4, 5}, edge, parameter);
    EXPECT_DOUBLE_EQ(distance, 5.0);
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(parameter, 0.0);
}

} // namespace
