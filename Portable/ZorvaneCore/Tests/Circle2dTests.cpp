/*
 * Checks the circle through three points and the smallest circle enclosing a set of points.
 * ComputeCircumcircle2 returns its centre and squared radius through references and signals points
 * without such a circle by a huge radius. The brute-force search here relies on that signal to
 * skip those triples. Its result then serves as the reference for ComputeMinimalEnclosingCircle2
 * on random clouds, after known shapes have been checked by hand.
 */
#include "ZorvaneCore/Circle2d.h"
#include "ZorvaneCore/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

TEST(CircumcircleTest, ThroughThreePointsOrDegenerate)
{
    ZV::Vector2d center;
    double radiusSquared = 0;
    // In a right triangle the centre is the middle of the longest side, here (1, 1), and the
    // squared distance to each corner is 2.
    ZV::ComputeCircumcircle2({0, 0}, {2, 0}, {0, 2}, 0.0, center, radiusSquared);
    EXPECT_DOUBLE_EQ(center.x, 1.0);
    EXPECT_DOUBLE_EQ(center.y, 1.0);
    EXPECT_DOUBLE_EQ(radiusSquared, 2.0);

    for (double epsilon : {0.0, 1e-9, 1.0})
    {
        // Three equal points must give the huge radius and a centre of (0, 0) even with epsilon 0,
        // so the degenerate case cannot depend on a positive tolerance.
        ZV::ComputeCircumcircle2({3, 4}, {3, 4}, {3, 4}, epsilon, center, radiusSquared);
        EXPECT_EQ(radiusSquared, 1.3407807929942596e154) << epsilon;
        EXPECT_EQ(center, ZV::Vector2d(0, 0));
    }
    ZV::ComputeCircumcircle2({0, 0}, {1, 1}, {2, 2}, 0.0, center, radiusSquared);
    EXPECT_EQ(radiusSquared, ZV::InfiniteDistanceSquared) << "collinear";
}

TEST(MinimalEnclosingCircleTest, SmallCases)
{
    struct Case
    {
        const char* what;
        std::vector<ZV::Vector2d> points;
        ZV::Vector2d center;
        double radius;
    };
    // The two points differ by (4, 3), so they are 5 apart and the radius is 2.5. In the obtuse
    // case the third point is 1 away from (5, 0), well inside the circle of radius 5 on the
    // longest side, so it has no influence.
    const Case cases[] = {
        {"no points", {}, {0, 0}, 0.0},
        {"one point", {{3, -2}}, {3, -2}, 0.0},
        {"two points: their diameter", {{1, 1}, {5, 4}}, {3, 2.5}, 2.5},
        {"unit square corners", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0.5, 0.5}, std::sqrt(2.0) / 2},
        {"obtuse triangle: longest side's diameter", {{0, 0}, {10, 0}, {5, 1}}, {5, 0}, 5.0},
        {"equilateral triangle", {{0, 0}, {2, 0}, {1, std::sqrt(3.0)}}, {1, 1 / std::sqrt(3.0)}, 2 / std::sqrt(3.0)},
        {"duplicates", {{2, 2}, {2, 2}, {2, 2}, {4, 2}}, {3, 2}, 1.0},
    };
    for (const Case& c : cases)
    {
        const ZV::Circle2d circle = ZV::ComputeMinimalEnclosingCircle2(c.points.data(), std::int64_t(c.points.size()), 1e-7);
        EXPECT_NEAR(circle.Center.x, c.center.x, 1e-9) << c.what;
        EXPECT_NEAR(circle.Center.y, c.center.y, 1e-9) << c.what;
        EXPECT_NEAR(circle.Radius, c.radius, 1e-9) << c.what;
    }
}

// The smallest circle through two or three of the points that holds them all, by trying every choice.
double BruteForceMinimalRadius(const std::vector<ZV::Vector2d>& points)
{
    // Stays at the maximum when there are fewer than two points, so callers need at least two.
    double best = std::numeric_limits<double>::max();
    const auto consider = [&](ZV::Vector2d center, double radiusSquared) {
        for (const ZV::Vector2d& p : points)
        {
            // The points that define a circle lie on its edge and may land slightly outside
            // through rounding. The relative slack covers that, and the absolute part covers radii
            // close to 0.
            if (ZV::DistanceSquared(center, p) > radiusSquared * (1 + 1e-9) + 1e-12)
                return;
        }
        best = std::min(best, std::sqrt(radiusSquared));
    };
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        for (std::size_t j = i + 1; j < points.size(); ++j)
        {
            const ZV::Vector2d mid = (points[i] + points[j]) * 0.5;
            consider(mid, ZV::DistanceSquared(mid, points[i]));
            for (std::size_t k = j + 1; k < points.size(); ++k)
            {
                ZV::Vector2d center;
                double radiusSquared = 0;
                ZV::ComputeCircumcircle2(points[i], points[j], points[k], 1e-12, center, radiusSquared);
                if (radiusSquared < ZV::InfiniteDistanceSquared)
                    consider(center, radiusSquared);
            }
        }
    }
    return best;
}

TEST(MinimalEnclosingCircleTest, MatchesBruteForceOnRandomClouds)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    for (int cloud = 0; cloud < 40; ++cloud)
    {
        // Sizes run from 3 to 19 points. Every third cloud is squashed to a tenth of its height,
        // which brings in long, thin triangles.
        std::vector<ZV::Vector2d> points(std::size_t(3 + cloud % 17));
        for (ZV::Vector2d& p : points)
            p = {coordinate(random), coordinate(random) * (cloud % 3 == 0 ? 0.1 : 1.0)};
        const ZV::Circle2d circle = ZV::ComputeMinimalEnclosingCircle2(points.data(), std::int64_t(points.size()), 1e-7);
        // Containment alone would accept a circle that is too large, so the radius is also
        // compared with the brute-force minimum.
        for (const ZV::Vector2d& p : points)
            ASSERT_LE(ZV::Distance(circle.Center, p), circle.Radius * (1 + 1e-9) + 1e-9) << "cloud " << cloud;
        EXPECT_NEAR(circle.Radius, BruteForceMinimalRadius(points), 1e-7) << "cloud " << cloud;
    }
}

} // namespace
