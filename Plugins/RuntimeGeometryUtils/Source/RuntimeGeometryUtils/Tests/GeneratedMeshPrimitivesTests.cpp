// The primitive appends: counts and extents from their parameters, the polygon cases that add nothing,
// and the tiled copies' offsets.
#include "GeneratedMesh.h"

#include "MeshBoundaryLoops.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace UE::Geometry;

namespace
{
UGeneratedMesh* MakeGeneratedMesh() { return NewObject<UGeneratedMesh>(GetTransientPackage()); }

// Corners run counter-clockwise around the origin and the side is 2 * Half, so Square(5) spans -5
// to 5 on both axes.
std::vector<FVector2D> Square(double Half)
{
    return {{-Half, -Half}, {Half, -Half}, {Half, Half}, {-Half, Half}};
}

TEST(GeneratedMeshPrimitives, ShapesCoverTheExtentsTheirParametersGive)
{
    // Append is a callable so that each row can use a different primitive with its own parameters;
    // the expected box and closedness are then checked the same way for all rows.
    struct FCase
    {
        const char* Name;
        std::function<void(UGeneratedMesh&)> Append;
        FVector Min, Max;
        bool bClosed;
    };
    // The "box" row passes 0 and -5 as step counts and still expects the full box, closed. The
    // cone and the open extrusion are built without caps, so they reach the same kind of extents
    // but must report open boundaries.
    const FCase Cases[] = {
        {"axis box", [](UGeneratedMesh& M) { M.AppendAxisBox(FVector(-10, 0, 5), FVector(10, 40, 6), 2, 3, 2); }, {-10, 0, 5}, {10, 40, 6}, true},
        {"box", [](UGeneratedMesh& M) { M.AppendBox(FBox(FVector(0, 0, 0), FVector(1, 2, 3)), 0, -5, 1); }, {0, 0, 0}, {1, 2, 3}, true},
        {"sphere box", [](UGeneratedMesh& M) { M.AppendSphereBox(25.0f, 6); }, {-25, -25, -25}, {25, 25, 25}, true},
        {"capped cylinder", [](UGeneratedMesh& M) { M.AppendCylinder(10.0f, 30.0f, 16, 2, true); }, {-10, -10, 0}, {10, 10, 30}, true},
        {"cone", [](UGeneratedMesh& M) { M.AppendCone(10.0f, 0.0f, 20.0f, 16, 2, false); }, {-10, -10, 0}, {10, 10, 20}, false},
        {"capped extrusion", [](UGeneratedMesh& M) { M.AppendExtrusion(Square(5), 8.0f, true); }, {-5, -5, 0}, {5, 5, 8}, true},
        {"open extrusion", [](UGeneratedMesh& M) { M.AppendExtrusion(Square(5), 8.0f, false); }, {-5, -5, 0}, {5, 5, 8}, false},
        {"torus", [](UGeneratedMesh& M) { M.AppendTorus(50.0f, 10.0f, 64, 32); }, {-60, -60, -10}, {60, 60, 10}, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        UGeneratedMesh* Generated = MakeGeneratedMesh();
        Case.Append(*Generated);
        const FDynamicMesh3& Mesh = Generated->GetMesh();
        // Stops the case here if nothing was appended, since the bounds of an empty mesh would say
        // nothing about the shape.
        ASSERT_GT(Mesh.TriangleCount(), 0);
        const FAxisAlignedBox3d Bounds = Mesh.GetBounds();
        // Round shapes reach their extents only at sample points: a percent of slack.
        const double Slack = 0.01 * (Case.Max - Case.Min).GetMax();
        // For the torus, 50 + 10 gives 60 in X and Y and the tube alone gives 10 in Z; its widest
        // side is 120, so each bound may be off by 1.2.
        for (int32 Axis = 0; Axis < 3; ++Axis)
        {
            EXPECT_NEAR(Bounds.Min[Axis], Case.Min[Axis], Slack) << "axis " << Axis;
            EXPECT_NEAR(Bounds.Max[Axis], Case.Max[Axis], Slack) << "axis " << Axis;
        }
        EXPECT_EQ(Mesh.IsClosed(), Case.bClosed);
    }
}

TEST(GeneratedMeshPrimitives, PolygonsOfFewerThanThreePointsAddNothing)
{
    UGeneratedMesh* Generated = MakeGeneratedMesh();
    Generated->AppendExtrusion({{0, 0}, {1, 0}}, 5.0f, true);
    Generated->AppendRevolvePolygon({{0, 0}, {1, 1}}, 10.0f, 8);
    // Two points around the tube make no polygon, so the torus adds nothing although its other
    // count, 16, is large enough.
    Generated->AppendTorus(50.0f, 10.0f, 16, 2);
    EXPECT_EQ(Generated->GetMesh().TriangleCount(), 0);

    // A revolve asked for fewer than three steps still closes a ring.
    Generated->AppendRevolvePolygon(Square(1), 10.0f, 0);
    EXPECT_GT(Generated->GetMesh().TriangleCount(), 0);
    EXPECT_TRUE(Generated->GetMesh().IsClosed());
}

TEST(GeneratedMeshPrimitives, TiledCopiesStepByTheTransformAndIgnoreTheAppendTransform)
{
    UGeneratedMesh* Tile = MakeGeneratedMesh();
    Tile->AppendAxisBox(FVector(0, 0, 0), FVector(1, 1, 1), 0, 0, 0);
    const int32 TileTriangles = Tile->GetMesh().TriangleCount();
    struct FCase
    {
        int32 Repeat;
        bool bApplyBefore;
        double ExpectedMinX, ExpectedMaxX;
    };
    // A unit box stepped by 10 three times sits at 0, 10 and 20 when the transform is applied
    // after each copy, so X runs from 0 to 21. Applied before, the copies sit at 10, 20 and 30, so
    // X runs from 10 to 31.
    const FCase Cases[] = {{3, false, 0.0, 21.0}, {3, true, 10.0, 31.0}, {0, false, 0.0, 0.0}, {-2, true, 0.0, 0.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Repeat << (Case.bApplyBefore ? " before" : " after"));
        UGeneratedMesh* Generated = MakeGeneratedMesh();
        // The offset of 1000 would show at once in the bounds if tiling used the append transform.
        Generated->SetAppendTransform(FTransform(FVector(1000, 0, 0)));
        Generated->AppendTiled(Tile, FTransform(FVector(10, 0, 0)), Case.Repeat, Case.bApplyBefore);
        const FDynamicMesh3& Mesh = Generated->GetMesh();
        // A negative repeat counts as zero: -2 expects 0 triangles, not a negative product.
        EXPECT_EQ(Mesh.TriangleCount(), std::max(Case.Repeat, 0) * TileTriangles);
        // The rows with no copies have no bounds to compare, so their expected 0.0 values are
        // never read.
        if (Mesh.TriangleCount() > 0)
        {
            EXPECT_NEAR(Mesh.GetBounds().Min.X, Case.ExpectedMinX, 1e-9);
            EXPECT_NEAR(Mesh.GetBounds().Max.X, Case.ExpectedMaxX, 1e-9);
        }
    }
    UGeneratedMesh* Generated = MakeGeneratedMesh();
    // A null tile still returns the object itself, so chained calls go on working.
    EXPECT_EQ(Generated->AppendTiled(nullptr, FTransform::Identity, 3, true), Generated);
    EXPECT_EQ(Generated->GetMesh().TriangleCount(), 0);
}
}
