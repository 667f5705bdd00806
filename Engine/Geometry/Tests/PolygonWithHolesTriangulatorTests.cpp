// Ear clipping of polygons with holes: coverage, winding and the inputs that must fail cleanly.
#include "Polygon/Polygon2.h"
#include "Polygon/PolygonWithHolesTriangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
using namespace UE::Geometry;

using FLoop = std::vector<FVector2d>;

struct FLoopLayout
{
    std::vector<FVector2d> Points;
    std::vector<int32_t> LoopStarts = {0};
};

// Appends each loop and then records where it ended. Two loops of four points give starts {0, 4,
// 8}; an empty loop repeats the previous offset.
FLoopLayout Flatten(const std::vector<FLoop>& Loops)
{
    FLoopLayout Layout;
    for (const FLoop& Loop : Loops)
    {
        Layout.Points.insert(Layout.Points.end(), Loop.begin(), Loop.end());
        Layout.LoopStarts.push_back(int32_t(Layout.Points.size()));
    }
    return Layout;
}

// Takes its loop by value, so the shared constants below keep their own winding.
FLoop Reversed(FLoop Loop)
{
    std::reverse(Loop.begin(), Loop.end());
    return Loop;
}

const FLoop LShape = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}; // area 300, counter-clockwise
const FLoop HoleA = {{2, 2}, {2, 4}, {4, 4}, {4, 2}};                           // area 4, clockwise
const FLoop HoleB = {{12, 2}, {12, 4}, {14, 4}, {14, 2}};
const FLoop HoleC = {{2, 12}, {2, 14}, {4, 14}, {4, 12}};

struct FCoverCase
{
    std::string Name;
    std::vector<FLoop> Loops; // the first is the outline
    // Outline area minus the areas of the holes.
    double Area;
    // N points and H holes give N + 2H - 2 triangles, because the bridge to each hole adds two
    // corners to the polygon being clipped.
    size_t TriangleCount;
};

// Every case must be cut into proper triangles, all wound as the outline, that add up to its area.
TEST(PolygonWithHolesTriangulator, CoversOutlineMinusHolesInTheOutlineWinding)
{
    // In the first case 300 - 3 * 4 = 288 is left to cover, with 22 triangles. Points on a
    // straight edge still count as corners, so the square with midpoints gives 8 - 2 = 6. A
    // repeated point does not: five points with one repeat give 4 - 2 = 2.
    const std::vector<FCoverCase> Cases = {
        {"ConcaveWithHolesBothSidesOfTheBend", {LShape, HoleA, HoleB, HoleC}, 288, 6 + 12 + 2 * 3 - 2},
        {"ClockwiseOutlineCounterClockwiseHoles", {Reversed(LShape), Reversed(HoleA), Reversed(HoleB)}, 292, 6 + 8 + 2 * 2 - 2},
        {"HolesInTheOutlineWinding", {LShape, Reversed(HoleA), Reversed(HoleB)}, 292, 6 + 8 + 2 * 2 - 2},
        {"CollinearPointsOnEdges", {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}}, 4, 6},
        {"CollinearPointsAroundAHole", {{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 2}, {3, 1}}}, 12, 5 + 5 + 2 - 2},
        {"RepeatedPointIsDropped", {{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}}, 1, 2},
        // The spike's tip stands between the hole and the corner the ray from the hole first sees.
        {"ReflexSpikeHidesTheFirstSeenCorner", {{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {4, 3}, {3, 10}, {0, 10}}, {{1, 1}, {1, 2.5}, {2, 2.5}, {2, 1}}}, 88,
         7 + 4 + 2 - 2},
    };
    FPolygonWithHolesTriangulator Triangulator; // shared so that reuse of its working arrays is covered too
    for (const FCoverCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FLoopLayout Layout = Flatten(Case.Loops);
        // The sign is positive for a counter-clockwise outline. Multiplying by it makes every
        // correctly wound triangle positive whichever way the outline runs.
        const double OutlineSign = SignedDoubleArea(Case.Loops[0]) > 0 ? 1.0 : -1.0;
        std::vector<FIndex3i> Triangles;
        ASSERT_TRUE(Triangulator.Triangulate(Layout.Points, Layout.LoopStarts, 0, 1e-12, Triangles));
        double Area = 0.0;
        for (const FIndex3i& T : Triangles)
        {
            // These two checks must stop the test on failure, since the indices are used to read
            // Points right after. The sign is tested first because the cast to size_t would hide
            // it.
            ASSERT_TRUE(T.A >= 0 && T.B >= 0 && T.C >= 0);
            ASSERT_TRUE(size_t(std::max({T.A, T.B, T.C})) < Layout.Points.size());
            // SignedDoubleArea returns twice the area, hence the division by 2.
            const double Signed = OutlineSign * SignedDoubleArea({Layout.Points[size_t(T.A)], Layout.Points[size_t(T.B)], Layout.Points[size_t(T.C)]}) / 2;
            EXPECT_GT(Signed, 0.0) << "degenerate or wrongly wound triangle";
            Area += Signed;
        }
        // Every piece has to be positive, so a flipped triangle cannot cancel out an overlap in
        // this sum.
        EXPECT_NEAR(Area, Case.Area, 1e-9);
        EXPECT_EQ(Triangles.size(), Case.TriangleCount);
    }
}

TEST(PolygonWithHolesTriangulator, OuterLoopNeedNotComeFirst)
{
    // The hole takes points 0 to 3 and the outline 4 to 9, so the outline is loop 1 in the call
    // below.
    const FLoopLayout Layout = Flatten({HoleA, LShape});
    FPolygonWithHolesTriangulator Triangulator;
    std::vector<FIndex3i> Triangles;
    ASSERT_TRUE(Triangulator.Triangulate(Layout.Points, Layout.LoopStarts, 1, 1e-12, Triangles));
    EXPECT_EQ(Triangles.size(), 6u + 4u + 2u - 2u);
}

// Keeps raw offsets instead of a list of loops, because Flatten could not produce the malformed
// ones.
struct FFailCase
{
    std::string Name;
    std::vector<FVector2d> Points;
    std::vector<int32_t> LoopStarts;
    int32_t OuterLoop;
};

// Bad layouts are refused before any point is read; unclippable polygons report failure.
TEST(PolygonWithHolesTriangulator, RefusesBadLayoutsAndUnclippablePolygons)
{
    // Its starts are {0, 4}: a single loop, so 0 is the one valid outer index.
    const FLoopLayout Square = Flatten({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}});
    // The hole reaches from x = -1 to x = 5 across an outline that ends at 0 and 4, so no bridge
    // can make one simple polygon of them.
    const FLoopLayout Crossing = Flatten({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{-1, 1}, {-1, 3}, {5, 3}, {5, 1}}});
    // The layout errors all use the four points of the square: {0, 5} ends past them, {0, 4, 2}
    // runs backwards, and {0, 2} leaves an outline without area.
    const std::vector<FFailCase> Cases = {
        {"OuterLoopOutOfRange", Square.Points, Square.LoopStarts, 1},
        {"NegativeOuterLoop", Square.Points, Square.LoopStarts, -1},
        {"NoLoops", Square.Points, {}, 0},
        {"LoopRunsPastThePoints", Square.Points, {0, 5}, 0},
        {"LoopStartsGoBackwards", Square.Points, {0, 4, 2}, 0},
        {"OutlineOfTwoPoints", Square.Points, {0, 2}, 0},
        {"CollinearOutline", {{0, 0}, {1, 0}, {2, 0}}, {0, 3}, 0},
        {"HoleCrossesTheOutline", Crossing.Points, Crossing.LoopStarts, 0},
    };
    FPolygonWithHolesTriangulator Triangulator;
    for (const FFailCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::vector<FIndex3i> Triangles;
        EXPECT_FALSE(Triangulator.Triangulate(Case.Points, Case.LoopStarts, Case.OuterLoop, 1e-12, Triangles));
        // A failed call may still leave triangles in the output. Those must refer to points that
        // exist.
        for (const FIndex3i& T : Triangles) ASSERT_TRUE(size_t(std::max({T.A, T.B, T.C})) < Case.Points.size());
    }
}

TEST(PolygonWithHolesTriangulator, HolesOfFewerThanThreePointsAreIgnored)
{
    // Starts become {0, 4, 4, 6}: an empty hole, then one of two points.
    const FLoopLayout Layout = Flatten({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}, {{1, 1}, {2, 2}}});
    FPolygonWithHolesTriangulator Triangulator;
    std::vector<FIndex3i> Triangles;
    ASSERT_TRUE(Triangulator.Triangulate(Layout.Points, Layout.LoopStarts, 0, 1e-12, Triangles));
    // Just the square's 4 - 2 triangles. A bridge to either hole would have added more.
    EXPECT_EQ(Triangles.size(), 2u);
}
} // namespace

TEST(PolygonTriangulate, SimplePolygonsCoverTheirAreaAndCrossedOnesGetAFan)
{
    struct FCase
    {
        const char* Name;
        FPolygon2d Polygon;
        double ExpectedArea;
    };
    // The comb is a 3 x 2 rectangle less a 1 x 1 notch, the L a 2 x 2 square less a 1 x 1 corner.
    // One runs each way round, so both windings are covered.
    const FCase Cases[] = {
        {"comb, clockwise", FPolygon2d({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 0}}), 5.0},
        {"L, counter-clockwise", FPolygon2d({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), 3.0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::vector<FIndex3i> Triangles;
        Case.Polygon.Triangulate(Triangles);
        // A simple polygon of N corners always splits into N - 2 triangles: 6 for the comb, 4 for
        // the L.
        ASSERT_EQ(Triangles.size(), size_t(Case.Polygon.VertexCount() - 2));
        double Area = 0.0;
        const double Winding = Case.Polygon.SignedArea() > 0 ? 1.0 : -1.0;
        for (const FIndex3i& T : Triangles)
        {
            // Half the cross product of two sides is the signed area, positive for
            // counter-clockwise corners.
            const double Signed = 0.5 * ((Case.Polygon[T.B] - Case.Polygon[T.A]) ^ (Case.Polygon[T.C] - Case.Polygon[T.A]));
            EXPECT_GT(Signed * Winding, 0.0) << "every triangle keeps the polygon's winding";
            Area += std::abs(Signed);
        }
        EXPECT_NEAR(Area, Case.ExpectedArea, 1e-12);
    }
    std::vector<FIndex3i> Fan;
    // Side 0-1 crosses side 2-3. The result expected is the plain fan around corner 0, still N - 2
    // = 2 triangles.
    FPolygon2d({{0, 0}, {1, 1}, {1, 0}, {0, 1}}).Triangulate(Fan);
    EXPECT_EQ(Fan, (std::vector<FIndex3i>{{0, 1, 2}, {0, 2, 3}})) << "a bowtie cannot be clipped";
}
