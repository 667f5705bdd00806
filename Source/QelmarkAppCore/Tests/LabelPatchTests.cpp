// The label's region and patch on a flat grid: the region covers the text box, the patch's border is
// the region's border, the glyphs stand out by the height (or sink), and every glyph region has
// its own group.

#include "Tools/Label/QKLabelPatch.h"

#include "Components/Text3DComponent.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshBoundaryLoops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using UE::Geometry::FDynamicMesh3;

namespace
{
/** A flat grid of Cell-unit squares on z = 0, 30 cells wide, shifted by Offset. */
FDynamicMesh3 FlatGrid(double Cell = 2.0, FVector2d Offset = FVector2d(0, 0))
{
    FDynamicMesh3 Mesh;
    const int32 N = 30;
    for (int32 Y = 0; Y <= N; ++Y)
        for (int32 X = 0; X <= N; ++X)
            Mesh.AppendVertex(FVector3d(Cell * (X - 15) + Offset.X, Cell * (Y - 15) + Offset.Y, 0.0));
    for (int32 Y = 0; Y < N; ++Y)
        for (int32 X = 0; X < N; ++X)
        {
            const int32 A = Y * (N + 1) + X;
            Mesh.AppendTriangle(A, A + N + 1, A + 1);
            Mesh.AppendTriangle(A + 1, A + N + 1, A + N + 2);
        }
    return Mesh;
}

/** The smallest corner angle of a triangle, in degrees. */
double SmallestAngle(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    const UE::Geometry::FIndex3i T = Mesh.GetTriangle(TriangleID);
    double Smallest = 180.0;
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        const FVector3d P = Mesh.GetVertex(T[Corner]);
        const FVector3d A = (Mesh.GetVertex(T[(Corner + 1) % 3]) - P).GetSafeNormal(0.0);
        const FVector3d B = (Mesh.GetVertex(T[(Corner + 2) % 3]) - P).GetSafeNormal(0.0);
        Smallest = std::min(Smallest, std::acos(std::clamp(A | B, -1.0, 1.0)) * 57.29577951308232);
    }
    return Smallest;
}

std::vector<UE::Geometry::FPolygonWithHoles2d> GlyphsOf(const char* Text, FVector2d& Min, FVector2d& Max)
{
    UText3DComponent* Component = NewObject<UText3DComponent>(GetTransientPackage());
    Component->SetText(Text);
    Component->SetHasMaxHeight(true);
    Component->SetMaxHeight(10.0f);
    Component->SetHorizontalAlignment(ETextGlyphAlignment::Center);
    EXPECT_TRUE(Component->GenerateNow());
    Min = FVector2d(1e9, 1e9);
    Max = -Min;
    for (const UE::Geometry::FPolygonWithHoles2d& Shape : Component->GetOutlines())
        for (const FVector2d& P : Shape.Outer)
        {
            Min = FVector2d(std::min(Min.X, P.X), std::min(Min.Y, P.Y));
            Max = FVector2d(std::max(Max.X, P.X), std::max(Max.Y, P.Y));
        }
    return Component->GetOutlines();
}
} // namespace

TEST(LabelPatch, GlyphsAreCutIntoTheRegionAndRaisedWithWalls)
{
    // Offset so that the grid lines do not fall on the glyphs' baseline by design.
    const FDynamicMesh3 Grid = FlatGrid(2.0, FVector2d(0.5625, 0.5625));
    FVector2d Min, Max;
    std::vector<UE::Geometry::FPolygonWithHoles2d> Glyphs = GlyphsOf("Label", Min, Max);
    // Mirrored, as the tool lays text into the plane: glyphs then share stems and baselines exactly.
    for (UE::Geometry::FPolygonWithHoles2d& Shape : Glyphs)
    {
        for (FVector2d& P : Shape.Outer)
            P.X = -P.X;
        for (std::vector<FVector2d>& Hole : Shape.Holes)
            for (FVector2d& P : Hole)
                P.X = -P.X;
    }
    std::swap(Min.X, Max.X);
    Min.X = -Min.X;
    Max.X = -Max.X;
    ASSERT_FALSE(Glyphs.empty());
    const UE::Geometry::FFrame3d Frame(FVector3d(0, 0, 0), FVector3d(0, 0, 1));
    const int32 Seed = 30 * 15 * 2 + 30;
    const QK::FLabelRegion Region = QK::BuildLabelRegion(Grid, Frame, Seed, Min, Max, 1.0);
    ASSERT_FALSE(Region.Triangles.empty());
    ASSERT_LT(Region.Triangles.size(), size_t(Grid.TriangleCount()));

    for (const double Height : {1.5, -1.0, 0.0})
    {
        SCOPED_TRACE(Height);
        const QK::FLabelPatch Patch = QK::BuildLabelPatch(Region, Glyphs, Height, QK::ELabelOffset::AlongDirection, FVector3d(0, 0, 1));
        ASSERT_GT(Patch.Mesh.TriangleCount(), 0);
        ASSERT_FALSE(Patch.TextTriangles.empty());
        EXPECT_TRUE(Patch.Mesh.CheckValidity(false));
        UE::Geometry::FMeshBoundaryLoops Loops(&Patch.Mesh, true);
        EXPECT_EQ(Loops.Loops.size(), 1u) << "only the region's border is open";
        const UE::Geometry::FAxisAlignedBox3d Bounds = Patch.Mesh.GetBounds();
        EXPECT_NEAR(Height > 0 ? Bounds.Max.Z : Bounds.Min.Z, Height, 1e-9);
        std::set<int32> Groups;
        for (int32 TriangleID : Patch.TextTriangles)
            Groups.insert(Patch.Mesh.GetTriangleGroup(TriangleID));
        EXPECT_EQ(Groups.size(), Glyphs.size()) << "a group per glyph region";

        // The flat pieces are graded, not fanned: few triangles are sharp, and none are slivers.
        int32 Flat = 0, Sharp = 0;
        double Sharpest = 180.0;
        for (int32 TriangleID : Patch.Mesh.TriangleIndicesItr())
        {
            if (Patch.Mesh.GetTriangleGroup(TriangleID) != 0 && !Patch.TextTriangles.count(TriangleID))
                continue;
            const double Angle = SmallestAngle(Patch.Mesh, TriangleID);
            ++Flat;
            Sharp += Angle < 20.0 ? 1 : 0;
            Sharpest = std::min(Sharpest, Angle);
        }
        EXPECT_LT(Sharp, Flat / 20);
        EXPECT_GT(Sharpest, 5.0);

        // The seam is the region's border: each of its vertices is that of the target.
        EXPECT_EQ(Patch.SeamVertices.size(), Loops.Loops[0].Vertices.size());
        for (const auto& [PatchVertex, TargetVertex] : Patch.SeamVertices)
            EXPECT_EQ(Patch.Mesh.GetVertex(PatchVertex), Grid.GetVertex(TargetVertex));
    }
}
