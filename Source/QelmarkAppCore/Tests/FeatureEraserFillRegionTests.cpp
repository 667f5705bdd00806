// The feature eraser's geometry without the tool: where the island goes and how large it is, a
// mesh without UVs, a region that the flattening cannot reach whole, a selection that opens no
// hole, an island that stays inside the texture when there is no room beside the UVs, and the
// orange texels of the island.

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
/** The box with its UVs stretched over [0, 0.99] in both directions: no room beside them. */
FDynamicMesh3 CrowdedBox()
{
    FDynamicMesh3 Mesh = MakeTexturedBox();
    FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    for (int32 E : UVs->ElementIndicesItr())
    {
        const FVector2f UV = UVs->GetElement(E);
        UVs->SetElement(E, FVector2f(float(UV.X / UMax * 0.99), float(UV.Y / VMax * 0.99)));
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

TEST(FeatureEraserFillRegion, TheIslandStaysInsideTheTextureWhenThereIsNoRoomBeside)
{
    for (FDynamicMesh3 Mesh : {MakeTexturedBox(), TransposedBox(), CrowdedBox()})
    {
        const FE::FFillRegionResult R = FE::BuildFillRegion(Mesh, FacePatch(Mesh), FE::FFillRegionOptions(), 256, 256);
        ASSERT_TRUE(R.bFlattened);
        EXPECT_GE(R.PlacedBounds.Min.X, 0.0);
        EXPECT_GE(R.PlacedBounds.Min.Y, 0.0);
        EXPECT_LE(R.PlacedBounds.Max.X, 1.0);
        EXPECT_LE(R.PlacedBounds.Max.Y, 1.0);
        EXPECT_GT(R.PlacedBounds.Max.X - R.PlacedBounds.Min.X, 0.0);
    }
}

TEST(FeatureEraserFillRegion, OnlyTheIslandsTexelsTurnOrange)
{
    struct FCase
    {
        const char* Name;
        std::shared_ptr<FDynamicMesh3> Mesh;
        std::vector<int32> Island;
    };
    std::vector<FCase> Cases;
    for (const FDynamicMesh3& Source : {MakeTexturedBox(), TransposedBox()})
    {
        FE::FFillRegionResult R = FE::BuildFillRegion(Source, FacePatch(Source), FE::FFillRegionOptions(), 256, 256);
        ASSERT_TRUE(R.bFlattened);
        Cases.push_back({"filled patch", R.Mesh, R.FillTriangles});
    }
    // A square of UV [0.25, 0.75] split along its diagonal: the island is one half, its neighbour
    // the other, so the island's bounding rectangle covers the neighbour.
    auto Square = std::make_shared<FDynamicMesh3>();
    for (const FVector3d& P : {FVector3d(0, 0, 0), FVector3d(0, 1, 0), FVector3d(0, 1, 1), FVector3d(0, 0, 1)})
        Square->AppendVertex(P);
    Square->AppendTriangle(0, 1, 2);
    Square->AppendTriangle(0, 2, 3);
    Square->EnableAttributes();
    FDynamicMeshUVOverlay* SquareUVs = Square->Attributes()->PrimaryUV();
    SquareUVs->ClearElements();
    for (const FVector2f& UV : {FVector2f(0.25f, 0.25f), FVector2f(0.75f, 0.25f), FVector2f(0.75f, 0.75f), FVector2f(0.25f, 0.75f)})
        SquareUVs->AppendElement(UV);
    SquareUVs->SetTriangle(0, FIndex3i(0, 1, 2));
    SquareUVs->SetTriangle(1, FIndex3i(0, 2, 3));
    Cases.push_back({"half square", Square, {0}});

    for (const FCase& Case : Cases)
    {
        const FImage Out = FE::PaintIslandOrange(FImage(), 256, 256, *Case.Mesh, Case.Island);
        ASSERT_EQ(Out.SizeX, 256) << Case.Name;
        const std::unordered_set<int32> Island(Case.Island.begin(), Case.Island.end());
        const FDynamicMeshUVOverlay* UVs = Case.Mesh->Attributes()->PrimaryUV();
        const auto IsOrange = [&](const FVector2f& UV) {
            const int32 X = std::clamp(int32(UV.X * 256), 0, 255), Y = std::clamp(int32(UV.Y * 256), 0, 255);
            FColor C;
            std::memcpy(&C, &Out.RawData[(size_t(Y) * 256 + X) * 4], 4);
            return C == FColor(255, 128, 0, 255);
        };
        // Every island triangle's middle is orange; no other triangle's corner or middle is.
        for (int32 Tid : Case.Mesh->TriangleIndicesItr())
        {
            FVector2f A, B, C;
            UVs->GetTriElements(Tid, A, B, C);
            const FVector2f Middle = (A + B + C) / 3.0f;
            if (Island.count(Tid))
                EXPECT_TRUE(IsOrange(Middle)) << Case.Name << " " << Tid;
            else
                for (const FVector2f& Point : {Middle, A * 0.9f + Middle * 0.1f, B * 0.9f + Middle * 0.1f, C * 0.9f + Middle * 0.1f})
                    EXPECT_FALSE(IsOrange(Point)) << Case.Name << " " << Tid;
        }
    }
}
