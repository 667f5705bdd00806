// The feature eraser's geometry without the tool: where the island goes and how large it is, a
// mesh without UVs, a region that the flattening cannot reach whole, a selection that opens no
// hole, and the orange texel rectangle.

#include "FeatureEraserFixture.h"

#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;
using namespace FeatureEraserTest;
namespace FE = QK::FeatureEraser;

namespace
{
/** The box with its UVs transposed: [0, VMax] in u, [0, UMax] in v, so there is more room above. */
FDynamicMesh3 TransposedBox()
{
    FDynamicMesh3 Mesh = MakeTexturedBox();
    FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    for (int32 E : UVs->ElementIndicesItr())
    {
        const FVector2f UV = UVs->GetElement(E);
        UVs->SetElement(E, FVector2f(UV.Y, UV.X));
    }
    return Mesh;
}
/** sqrt(UV area / surface area) over the triangles that are not in Fill. */
double ExistingDensity(const FDynamicMesh3& Mesh, const std::vector<int32>& Fill)
{
    double UVArea = 0, Area = 0;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        if (std::find(Fill.begin(), Fill.end(), Tid) != Fill.end())
            continue;
        FVector2f A, B, C;
        Mesh.Attributes()->PrimaryUV()->GetTriElements(Tid, A, B, C);
        UVArea += 0.5 * std::abs(double(B.X - A.X) * (C.Y - A.Y) - double(C.X - A.X) * (B.Y - A.Y));
        Area += FE::TriangleArea3D(Mesh, Tid);
    }
    return std::sqrt(UVArea / Area);
}
} // namespace

TEST(FeatureEraserFillRegion, TheIslandGoesWhereThereIsMoreRoomAtTheSurroundingDensity)
{
    struct FCase
    {
        const char* Name;
        FDynamicMesh3 Mesh;
        float DensityScale;
        FVector2d ExpectedMin;
    };
    const double Margin = 0.02, Texel = 8.0 / 256;
    FCase Cases[] = {{"right", MakeTexturedBox(), 1.0f, FVector2d(UMax + Margin + Texel, Texel)},
                     {"above", TransposedBox(), 1.0f, FVector2d(Texel, UMax + Margin + Texel)},
                     {"scale 0 taken as 0.01", MakeTexturedBox(), 0.0f, FVector2d(UMax + Margin + Texel, Texel)}};
    double FullWidth = 0;
    for (FCase& Case : Cases)
    {
        FE::FFillRegionOptions Options;
        Options.UVDensityScale = Case.DensityScale;
        const FE::FFillRegionResult R = FE::BuildFillRegion(Case.Mesh, FacePatch(Case.Mesh), Options, 256, 256);
        ASSERT_TRUE(R.bFlattened) << Case.Name;
        EXPECT_FALSE(R.FillTriangles.empty()) << Case.Name;
        EXPECT_EQ(CountBoundaryEdges(*R.Mesh), 0) << Case.Name;
        EXPECT_NEAR(R.PlacedBounds.Min.X, Case.ExpectedMin.X, 1e-5) << Case.Name;
        EXPECT_NEAR(R.PlacedBounds.Min.Y, Case.ExpectedMin.Y, 1e-5) << Case.Name;
        const double Width = R.PlacedBounds.Max.X - R.PlacedBounds.Min.X;
        if (Case.DensityScale == 1.0f && FullWidth == 0)
        {
            FullWidth = Width;
            // At the texel density of the rest of the mesh the 20-unit wide filled patch spans about
            // 20 times that density in UV.
            EXPECT_NEAR(Width, 20 * ExistingDensity(*R.Mesh, R.FillTriangles), 0.25 * 20 * ExistingDensity(*R.Mesh, R.FillTriangles));
        }
        if (Case.DensityScale == 0.0f)
            EXPECT_NEAR(Width, 0.01 * FullWidth, 1e-4);
    }
}

TEST(FeatureEraserFillRegion, AMeshWithoutUVsIsFilledWithoutAnIsland)
{
    FDynamicMesh3 Mesh = MakeTexturedBox();
    const std::vector<int32> Patch = FacePatch(Mesh);
    Mesh.DiscardAttributes();
    const FE::FFillRegionResult R = FE::BuildFillRegion(Mesh, Patch, FE::FFillRegionOptions(), 256, 256);
    EXPECT_FALSE(R.FillTriangles.empty());
    EXPECT_EQ(CountBoundaryEdges(*R.Mesh), 0);
    EXPECT_FALSE(R.bFlattened);
    EXPECT_FALSE(R.PlacedBounds.IsValid());
}

TEST(FeatureEraserFillRegion, AWholeClosedPartIsDeletedAndNothingIsFilled)
{
    const FDynamicMesh3 Mesh = MakeTexturedBox();
    std::vector<int32> All;
    for (int32 Tid : Mesh.TriangleIndicesItr())
        All.push_back(Tid);
    const FE::FFillRegionResult R = FE::BuildFillRegion(Mesh, All, FE::FFillRegionOptions(), 256, 256);
    ASSERT_TRUE(R.Mesh);
    EXPECT_EQ(R.Mesh->TriangleCount(), 0);
    EXPECT_TRUE(R.FillTriangles.empty());
}

TEST(FeatureEraserFillRegion, FlatteningTwoDisconnectedPartsFails)
{
    FDynamicMesh3 Mesh = MakeTexturedBox();
    std::vector<int32> Region = FacePatch(Mesh);
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        if ((A + B + C).X / 3 < -39.9 && std::abs((A + B + C).Y / 3) < 10 && std::abs((A + B + C).Z / 3) < 10)
            Region.push_back(Tid); // the same patch on the opposite face
    }
    FFrame3d Frame;
    std::vector<int32> Elements;
    EXPECT_FALSE(FE::FlattenRegionToIsland(Mesh, Mesh.Attributes()->PrimaryUV(), Region, 2, 0.25, Frame, Elements));
    EXPECT_FALSE(FE::FlattenRegionToIsland(Mesh, Mesh.Attributes()->PrimaryUV(), {}, 2, 0.25, Frame, Elements));
    EXPECT_TRUE(FE::FlattenRegionToIsland(Mesh, Mesh.Attributes()->PrimaryUV(), FacePatch(Mesh), 2, 0.25, Frame, Elements));
    EXPECT_FALSE(Elements.empty());
}

TEST(FeatureEraserFillRegion, TheOrangeRectangleCoversTheIslandWithSixTexelsToSpare)
{
    FE::FUVBounds Placed;
    Placed.Contain(FVector2d(0.5, 0.25));
    Placed.Contain(FVector2d(0.75, 0.5));
    const FImage Out = FE::PaintIslandOrange(FImage(), 64, 64, Placed);
    ASSERT_EQ(Out.SizeX, 64);
    const auto At = [&](int32 X, int32 Y) {
        FColor C;
        std::memcpy(&C, &Out.RawData[(size_t(Y) * 64 + X) * 4], 4);
        return C;
    };
    // Columns 32 - 6 .. 48 + 6, rows 16 - 6 .. 32 + 6; white elsewhere (no texture given).
    EXPECT_EQ(At(26, 10), FColor(255, 128, 0, 255));
    EXPECT_EQ(At(54, 38), FColor(255, 128, 0, 255));
    EXPECT_EQ(At(25, 20), FColor(255, 255, 255, 255));
    EXPECT_EQ(At(40, 39), FColor(255, 255, 255, 255));
}
