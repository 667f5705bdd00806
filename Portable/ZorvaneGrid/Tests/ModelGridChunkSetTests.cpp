/*
 * Tests ray picking against chunks that hold the surface cells of a ModelGrid. Cells are written
 * to the grid first, and the chunk set learns of them through UpdateChunksInBox, so an edit stays
 * invisible to picking until a box covering it is updated. The fixture keeps the grid, the chunks
 * and the last hit; Build binds and fills the chunks, and Pick casts a ray. The largest test
 * compares picks with a search over every occupied cell, before and after carving.
 */
#include "ZorvaneCore/MathConstants.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridChunkSet.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <gtest/gtest.h>

#include <random>

namespace ZV
{
namespace
{

// Large enough to cover any cell, yet finite, as is the box width of 2e300.
constexpr double Everywhere = 1e300;
const AxisBox3d WholeGrid(Vector3d(-Everywhere, -Everywhere, -Everywhere), Vector3d(Everywhere, Everywhere, Everywhere));

class ModelGridChunkSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backend is process-wide state, so it is set for each test instead of inherited from
        // the one before.
        Testing::UseSerialBackend();
        Grid.Initialize(Vector3d(1, 1, 1));
    }

    void Set(const Vector3i& key) { Grid.SetCell(key, ModelGridCell::MakeDefault(EModelGridCellType::Filled)); }

    // SetGridInfo must come before the update and is refused once chunks exist, so call this once
    // per test, after any Grid.Initialize.
    void Build()
    {
        ASSERT_TRUE(Chunks.SetGridInfo(Grid));
        ASSERT_TRUE(Chunks.UpdateChunksInBox(Grid, WholeGrid));
    }

    // Writes the hit into the fixture members. A miss leaves them as they were, so check the
    // result before reading them.
    bool Pick(const Vector3d& origin, const Vector3d& direction)
    {
        return Chunks.FindNearestRayHit(Ray3d{origin, direction}, Distance, Normal, Key);
    }

    ModelGrid Grid;
    ModelGridChunkSet Chunks;
    double Distance = -1;
    Vector3d Normal;
    Vector3i Key;
};

TEST_F(ModelGridChunkSetTest, HitsOfALoneCell)
{
    Set(Vector3i(0, 0, 0));
    Build();
    struct Case
    {
        Vector3d Origin, Direction;
        double Distance;
        Vector3d Normal;
    };
    // In the second case the ray covers 3 units at 0.5 per step of t, hence 6. In the third the
    // origin is 0.1 from the +X face, which decides the normal although the ray runs along Y.
    const Case cases[] = {
        {{0.5, 0.5, 5}, {0, 0, -1}, 4, {0, 0, 1}},
        {{0.5, 0.5, -3}, {0, 0, 0.5}, 6, {0, 0, -1}},   // direction not unit: distance is the ray parameter
        {{0.9, 0.5, 0.5}, {0, 1, 0}, 0, {1, 0, 0}},     // starting inside: the nearest face plane
        {{2, 2, 0.5}, {-1, -1, 0}, 1, {1, 0, 0}},       // an edge between +X and +Y: +X wins
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Pick(c.Origin, c.Direction));
        EXPECT_DOUBLE_EQ(Distance, c.Distance);
        EXPECT_EQ(Normal, c.Normal);
        EXPECT_EQ(Key, Vector3i(0, 0, 0));
    }
    // Earlier hits left a real distance here, so it is reset to a value no hit reports.
    Distance = -1;
    EXPECT_FALSE(Pick(Vector3d(0.5, 0.5, 5), Vector3d(0, 0, 1)));
    EXPECT_FALSE(Pick(Vector3d(1.5, 0.5, 5), Vector3d(0, 0, -1)));
    EXPECT_EQ(Distance, -1) << "a miss leaves the outputs alone";
}

// The block ends at x = 127, beside the grid bounds. Cell (127, 0, 0) has filled neighbours on its
// other sides and (126, 0, 0) is enclosed, so neither counts as surface. The first candidate is
// (125, 0, 0), open toward 124, and its +X face lies at x = 126, which is 200 - 126 = 74 away.
TEST_F(ModelGridChunkSetTest, CellsExposedOnlyTowardTheGridBoundsAreSkipped)
{
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = 125; x <= 127; ++x)
                Set(Vector3i(x, y, z));
    Build();
    ASSERT_TRUE(Pick(Vector3d(200, 0.5, 0.5), Vector3d(-1, 0, 0)));
    EXPECT_EQ(Key, Vector3i(125, 0, 0));
    EXPECT_DOUBLE_EQ(Distance, 74.0);
    EXPECT_EQ(Normal, Vector3d(1, 0, 0));
}

TEST_F(ModelGridChunkSetTest, UpdatesFollowEditsAndStayInsideTheirBox)
{
    EXPECT_TRUE(Chunks.SetGridInfo(Grid));
    EXPECT_TRUE(Chunks.UpdateChunksInBox(Grid, WholeGrid));
    EXPECT_EQ(Chunks.GetNumChunks(), 0u) << "a grid never written has no chunks";

    Set(Vector3i(0, 0, 0));
    Set(Vector3i(40, 0, 0));
    // The cells lie in different blocks, so updating the box of the first creates one chunk and
    // leaves the cell at x = 40 unknown to picking.
    Chunks.UpdateChunksInBox(Grid, Grid.GetCellBox(Vector3i(0, 0, 0)));
    EXPECT_EQ(Chunks.GetNumChunks(), 1u);
    EXPECT_FALSE(Chunks.SetGridInfo(Grid)) << "rebinding would leave the chunk boxes stale";
    EXPECT_FALSE(Pick(Vector3d(40.5, 0.5, 5), Vector3d(0, 0, -1)));

    Chunks.UpdateChunksInBox(Grid, WholeGrid);
    EXPECT_TRUE(Pick(Vector3d(40.5, 0.5, 5), Vector3d(0, 0, -1)));

    Grid.SetCell(Vector3i(40, 0, 0), ModelGridCell());
    Chunks.UpdateChunksInBox(Grid, Grid.GetCellBox(Vector3i(40, 0, 0)));
    EXPECT_FALSE(Pick(Vector3d(40.5, 0.5, 5), Vector3d(0, 0, -1)));
    EXPECT_EQ(Chunks.GetNumChunks(), 2u) << "emptied blocks keep their chunk";
}

TEST_F(ModelGridChunkSetTest, NearestHitMatchesBruteForce)
{
    Testing::UseTbbBackend();  // chunk updates run concurrently here
    // Unequal cell dimensions make a mixed-up axis show. This must precede Build, which binds the
    // chunks to the grid's layout.
    Grid.Initialize(Vector3d(1, 0.5, 2));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-12, 12);
    std::vector<Vector3i> occupied;
    for (int i = 0; i < 3000; ++i)
    {
        const Vector3i key(coordinate(random), coordinate(random), coordinate(random));
        Set(key);
    }
    // Reads the keys back from the grid, so random duplicates count once and the second round sees
    // the carved state.
    const auto collectOccupied = [&] {
        occupied.clear();
        for (int z = -12; z <= 12; ++z)
            for (int y = -12; y <= 12; ++y)
                for (int x = -12; x <= 12; ++x)
                    if (!Grid.IsCellEmpty(Vector3i(x, y, z)))
                        occupied.push_back(Vector3i(x, y, z));
    };
    // Every occupied cell takes part here, not only the surface ones: a ray from an empty cell
    // always reaches a surface cell first.
    const auto bruteForce = [&](const Ray3d& ray, Vector3i& outKey) {
        // Doubles as the miss value: a box the ray misses must not compare below it.
        double best = InfiniteDistanceSquared;
        for (const Vector3i& key : occupied)
        {
            const double t = RayBoxIntersection(ray, Grid.GetCellBox(key));
            if (t < best)
            {
                best = t;
                outKey = key;
            }
        }
        return best;
    };
    Build();
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int round = 0; round < 2; ++round)
    {
        collectOccupied();
        int hits = 0;
        for (int i = 0; i < 300; ++i)
        {
            const Vector3d origin(unit(random) * 40, unit(random) * 40, unit(random) * 40);
            bool bOriginInside = false;
            const Vector3i originKey = Grid.GetCellKeyAtPoint(origin, bOriginInside);
            // From inside a filled cell the search over all cells returns that cell, which need
            // not be a surface cell, so the two methods may rightly disagree.
            if (bOriginInside && !Grid.IsCellEmpty(originKey))
                continue;
            const Vector3d target(unit(random) * 10, unit(random) * 5, unit(random) * 20);
            // The direction is not normalised, so t = 1 is the target point.
            const Ray3d ray{origin, target - origin};
            Vector3i expectedKey;
            const double expected = bruteForce(ray, expectedKey);
            const bool bHit = Pick(ray.Origin, ray.Direction);
            ASSERT_EQ(bHit, expected < InfiniteDistanceSquared) << "ray " << i;
            if (!bHit)
                continue;
            ++hits;
            // Compared without tolerance, so both paths must compute t identically. Cells can tie
            // at one distance, so keys are not compared; the normal is checked against the cell
            // that Pick reported.
            EXPECT_EQ(Distance, expected) << "ray " << i;
            double t;
            Vector3d point, normal;
            ASSERT_TRUE(IntersectRayWithCellBox(Grid, ray, Key, t, point, normal));
            EXPECT_EQ(t, expected);
            EXPECT_EQ(Normal, normal);
        }
        // Guards against a run in which nearly every ray misses and the loop proves little.
        EXPECT_GT(hits, 100);

        // Carve the grid and update only around the carved cells.
        for (int i = 0; i < 200; ++i)
        {
            const Vector3i key = occupied[random() % occupied.size()];
            Grid.SetCell(key, ModelGridCell());
            // Removing a cell can expose its neighbours, possibly in another chunk, so the box
            // spans one cell more on each side.
            AxisBox3d box = Grid.GetCellBox(key - Vector3i(1, 1, 1));
            box.Contain(Grid.GetCellBox(key + Vector3i(1, 1, 1)));
            Chunks.UpdateChunksInBox(Grid, box);
        }
    }
    // Tests outside the fixture do not run SetUp and would otherwise inherit this backend.
    Testing::UseSerialBackend();
}

TEST(ModelGridCellBoxRay, IgnoresTheCellContents)
{
    ModelGrid grid;
    grid.Initialize(Vector3d(2, 2, 2));
    double t = 0;
    Vector3d point, normal;
    // The grid is empty, yet the cell's box is still hit: key (1, 1, 1) spans 2 to 4 on each axis,
    // so from z = 10 the top is 6 away.
    ASSERT_TRUE(IntersectRayWithCellBox(grid, Ray3d{Vector3d(3, 3, 10), Vector3d(0, 0, -1)}, Vector3i(1, 1, 1), t, point, normal));
    EXPECT_EQ(t, 6.0);
    EXPECT_EQ(point, Vector3d(3, 3, 4));
    EXPECT_EQ(normal, Vector3d(0, 0, 1));
    EXPECT_FALSE(IntersectRayWithCellBox(grid, Ray3d{Vector3d(3, 3, 10), Vector3d(0, 0, 1)}, Vector3i(1, 1, 1), t, point, normal));
}

} // namespace
} // namespace ZV
