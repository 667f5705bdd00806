// The CPU triangle-ID pass against rays through the pixel centres of the same view, the depth test
// between two overlapping sheets, and the mapping of a mask onto the triangles under it.

#include "TriangleIdCapture.h"

#include "Spatial/DynamicMeshAABBTree3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using UE::Geometry::FDynamicMesh3;

/** A Cells × Cells grid of square cells Size wide in the plane x = X, facing -X. */
void AppendGrid(FDynamicMesh3& Mesh, double X, double Half, int32 Cells)
{
    const int32 First = Mesh.MaxVertexID();
    for (int32 Row = 0; Row <= Cells; ++Row)
        for (int32 Column = 0; Column <= Cells; ++Column)
            Mesh.AppendVertex(FVector3d(X, -Half + 2 * Half * Column / Cells, -Half + 2 * Half * Row / Cells));
    for (int32 Row = 0; Row < Cells; ++Row)
        for (int32 Column = 0; Column < Cells; ++Column)
        {
            const int32 A = First + Row * (Cells + 1) + Column;
            Mesh.AppendTriangle(A, A + 1, A + Cells + 2);
            Mesh.AppendTriangle(A, A + Cells + 2, A + Cells + 1);
        }
}

FSceneViewDesc ViewFromOrigin(FIntPoint Size)
{
    FSceneViewDesc View;
    View.Location = FVector(0, 0, 0);
    View.Rotation = FRotator(0, 0, 0);
    View.FOVDegrees = 90.0f;
    View.ViewportSize = Size;
    return View;
}

/** The world ray through the centre of pixel (X, Y) of a 90-degree view looking along +X. */
UE::Geometry::FRay3d PixelRay(FIntPoint Size, int32 X, int32 Y)
{
    const double NdcX = 2.0 * (X + 0.5) / Size.X - 1.0;
    const double NdcY = 1.0 - 2.0 * (Y + 0.5) / Size.Y;
    return UE::Geometry::FRay3d(FVector3d(0, 0, 0), FVector3d(1, NdcX, NdcY * Size.Y / Size.X).GetSafeNormal());
}
} // namespace

TEST(TriangleIdCapture, EveryPixelShowsTheNearestTriangleItsCentreRayHits)
{
    FDynamicMesh3 Mesh;
    AppendGrid(Mesh, 300, 170, 7);  // the far sheet, wider than the view
    AppendGrid(Mesh, 200, 60, 5);   // a near sheet in front of its middle
    const FIntPoint Size(160, 90);
    const FTriangleIdImage Image = CaptureTriangleIds(Mesh, FTransform::Identity, ViewFromOrigin(Size));
    ASSERT_EQ(Image.Ids.size(), size_t(Size.X * Size.Y));

    UE::Geometry::FDynamicMeshAABBTree3 Tree(&Mesh);
    int32 Compared = 0, Near = 0, Hits = 0, Misses = 0;
    for (int32 Y = 0; Y < Size.Y; ++Y)
        for (int32 X = 0; X < Size.X; ++X)
        {
            double Distance = 0;
            int32 Hit = -1;
            FVector3d Barycentric;
            const bool bHit = Tree.FindNearestHitTriangle(PixelRay(Size, X, Y), Distance, Hit, Barycentric);
            const int32 Captured = Image.Ids[size_t(Y * Size.X + X)];
            if (!bHit)
            {
                EXPECT_EQ(Captured, -1) << X << ", " << Y;
                ++Misses;
                continue;
            }
            ++Hits;
            if (std::min({Barycentric.X, Barycentric.Y, Barycentric.Z}) < 1e-6)
                continue; // exactly on an edge: either neighbour is right
            EXPECT_EQ(Captured, Hit) << X << ", " << Y;
            ++Compared;
            Near += Hit >= 2 * 7 * 7 ? 1 : 0;
        }
    EXPECT_GT(Misses, 0) << "the far sheet does not fill the view";
    EXPECT_GT(Compared, Hits * 9 / 10);
    EXPECT_GT(Near, 0) << "the near sheet hides the far one where they overlap";
}

TEST(TriangleIdCapture, AMaskSelectsTheTrianglesMostlyUnderIt)
{
    FDynamicMesh3 Mesh;
    AppendGrid(Mesh, 100, 100, 4); // fills the 90-degree view's width exactly
    const FIntPoint Size(64, 64);
    const FTriangleIdImage Image = CaptureTriangleIds(Mesh, FTransform::Identity, ViewFromOrigin(Size));
    // The left half of the view is y < 0: the two left columns of cells.
    std::vector<uint8> Mask(Image.Ids.size(), 0);
    for (int32 Y = 0; Y < Size.Y; ++Y)
        for (int32 X = 0; X < Size.X / 2; ++X)
            Mask[size_t(Y * Size.X + X)] = 255;
    std::vector<int32> Expected;
    for (int32 Row = 0; Row < 4; ++Row)
        for (int32 Column = 0; Column < 2; ++Column)
        {
            Expected.push_back(2 * (Row * 4 + Column));
            Expected.push_back(2 * (Row * 4 + Column) + 1);
        }
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(MaskToTriangles(Image, Mask), Expected);
    EXPECT_TRUE(MaskToTriangles(Image, std::vector<uint8>(10, 255)).empty()) << "a mask of another size selects nothing";
}
