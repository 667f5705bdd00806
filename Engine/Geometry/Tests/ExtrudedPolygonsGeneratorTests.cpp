// Extruded plane shapes: a frame (a square with a square hole) becomes one closed solid facing
// outwards whatever the outlines' windings; outlines that cannot be triangulated are skipped.

#include "Generators/ExtrudedPolygonsGenerator.h"

#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace UE::Geometry;

namespace
{
// Sums the signed volumes of the tetrahedra that join each triangle to the origin. The total is
// independent of the origin only for a closed mesh, and reversing every triangle flips its sign.
double SignedVolume(const FDynamicMesh3& Mesh)
{
    double Volume = 0;
    for (int32_t TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        Volume += (A | (B ^ C)) / 6.0;
    }
    return Volume;
}

// Corners run counter-clockwise from the lower left; reversing the list gives the clockwise loop.
std::vector<FVector2d> Square(double Half, bool bClockwise)
{
    std::vector<FVector2d> Loop{{-Half, -Half}, {Half, -Half}, {Half, Half}, {-Half, Half}};
    if (bClockwise)
        std::reverse(Loop.begin(), Loop.end());
    return Loop;
}
} // namespace

TEST(ExtrudePolygonsWithHoles, AFrameBecomesAClosedOutwardFacingSolidForEitherWinding)
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    // The box supplies the sign that outward-facing triangles give, so the test does not hard-code
    // a winding convention.
    const double OutwardSign = SignedVolume(FDynamicMesh3(&Box.Generate())) > 0 ? 1.0 : -1.0;
    for (const bool bOuterClockwise : {false, true})
    {
        SCOPED_TRACE(bOuterClockwise);
        FDynamicMesh3 Mesh(false, false, false, true);
        // Outer loop and hole share one winding in both runs, so the hole never arrives already
        // opposed to the outline. Sides of 4 and 2 give 16 - 4 = 12 of area, and a volume of 6 at
        // height 0.5.
        const FPolygonWithHoles2d Frame{Square(2, bOuterClockwise), {Square(1, bOuterClockwise)}};
        ASSERT_EQ(ExtrudePolygonsWithHoles({Frame}, 0.5, Mesh), 1);
        EXPECT_TRUE(Mesh.IsClosed());
        EXPECT_TRUE(Mesh.CheckValidity(false));
        EXPECT_NEAR(SignedVolume(Mesh) * OutwardSign, (16.0 - 4.0) * 0.5, 1e-9) << "the frame's volume, facing outwards";
        EXPECT_EQ(Mesh.MaxGroupID(), 1);
    }
}

TEST(ExtrudePolygonsWithHoles, OutlinesThatCannotBeCappedAreSkipped)
{
    FDynamicMesh3 Mesh;
    const FPolygonWithHoles2d Line{{{0, 0}, {1, 0}, {2, 0}}, {}};
    const FPolygonWithHoles2d Repeats{{{0, 0}, {0, 0}, {1, 1}}, {}};
    // The hole's outline encloses the outer square entirely; their edges do not intersect.
    const FPolygonWithHoles2d Crossing{Square(1, false), {Square(2, false)}};
    EXPECT_EQ(ExtrudePolygonsWithHoles({Line, Repeats, Crossing}, 1.0, Mesh), 0);
    // Here the outline is valid and the zero height alone makes the count 0.
    EXPECT_EQ(ExtrudePolygonsWithHoles({FPolygonWithHoles2d{Square(1, false), {}}}, 0.0, Mesh), 0);
    EXPECT_EQ(Mesh.TriangleCount(), 0);
}
