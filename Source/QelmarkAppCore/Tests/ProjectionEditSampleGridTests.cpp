// The brush's screen grid of projection samples finds exactly the points a scan of all of them
// finds: points on the circle, points outside the grid's rectangle (clamped into its border
// cells), discs reaching past the rectangle, and degenerate inputs.

#include "Tools/ProjectionEdit/QKProjectionSampleGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
std::vector<int32> Scan(const std::vector<FVector2f>& Points, FVector2f Centre, float Radius)
{
    std::vector<int32> Found;
    for (size_t Index = 0; Index < Points.size(); ++Index)
    {
        const FVector2f D = Points[Index] - Centre;
        if (D.X * D.X + D.Y * D.Y <= Radius * Radius)
            Found.push_back(int32(Index));
    }
    return Found;
}

std::vector<int32> Query(const FQKProjectionSampleGrid& Grid, FVector2f Centre, float Radius)
{
    std::vector<int32> Found;
    Grid.ForEachInDisc(Centre, Radius, [&](int32 Index) { Found.push_back(Index); });
    std::sort(Found.begin(), Found.end());
    return Found;
}
} // namespace

TEST(ProjectionEditSampleGrid, FindsExactlyThePointsAScanFinds)
{
    std::mt19937 Random(3);
    std::uniform_real_distribution<float> Coordinate(-20.0f, 220.0f); // some outside the 0..200 rectangle
    std::vector<FVector2f> Points(5000);
    for (FVector2f& P : Points)
        P = FVector2f(Coordinate(Random), Coordinate(Random));
    Points.push_back(FVector2f(110, 100)); // exactly on the circle of radius 10 about (100, 100)
    FQKProjectionSampleGrid Grid;
    Grid.Build(Points, FVector2f(0, 0), FVector2f(200, 200), 16.0f);
    ASSERT_FALSE(Grid.IsEmpty());

    const struct
    {
        FVector2f Centre;
        float Radius;
    } Discs[] = {{{100, 100}, 10}, {{0, 0}, 30}, {{205, 5}, 40}, {{-50, 100}, 60}, {{50, 50}, 0}, {{100, 100}, 500}, {{37, 161}, 3.5f}};
    for (const auto& Disc : Discs)
        EXPECT_EQ(Query(Grid, Disc.Centre, Disc.Radius), Scan(Points, Disc.Centre, Disc.Radius))
            << Disc.Centre.X << ", " << Disc.Centre.Y << " r " << Disc.Radius;
    EXPECT_EQ(Query(Grid, FVector2f(100, 100), 10).back(), int32(Points.size() - 1)) << "the circle itself counts";
}

TEST(ProjectionEditSampleGrid, DegenerateInputsGiveAnEmptyGrid)
{
    FQKProjectionSampleGrid Grid;
    Grid.Build({}, FVector2f(0, 0), FVector2f(10, 10), 4.0f);
    EXPECT_TRUE(Grid.IsEmpty());
    const std::vector<FVector2f> One = {FVector2f(5, 5)};
    Grid.Build(One, FVector2f(0, 0), FVector2f(-1, 10), 4.0f);
    EXPECT_TRUE(Grid.IsEmpty()) << "an inverted rectangle";
    Grid.Build(One, FVector2f(5, 5), FVector2f(5, 5), 0.0f);
    EXPECT_EQ(Query(Grid, FVector2f(5, 5), 0.0f), std::vector<int32>{0}) << "a one-point rectangle";
    Grid.Build(One, FVector2f(0, 0), FVector2f(1e9f, 1e9f), 1.0f);
    EXPECT_EQ(Query(Grid, FVector2f(5, 5), 1.0f), std::vector<int32>{0}) << "a huge rectangle gets a bounded table";
}
