// The static-mesh build from mesh descriptions: corners around a vertex share values unless a seam
// separates them, polygon groups become material ids, every valid triangle is kept (a non-manifold one
// on its own vertices), and a build without descriptions leaves the asset alone.
#include "MeshDescription/StaticMeshBuild.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

namespace
{
// Two triangles over the square (0,0)-(1,1) sharing the edge 1-2, both with normal +Z unless bSeam
// gives the second -Z; PolygonGroupID 0 and 1.
FMeshDescription TwoTriangles(bool bSeam)
{
    FMeshDescription Description;
    FStaticMeshAttributes(Description).Register();
    Description.VertexPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (int32 T = 0; T < 2; ++T)
    {
        FMeshDescriptionTriangle& Tri = Description.Triangles.emplace_back();
        Tri.VertexIDs = T == 0 ? std::array<int32, 3>{0, 2, 1} : std::array<int32, 3>{1, 2, 3};
        const FVector3f Normal(0, 0, bSeam && T == 1 ? -1.0f : 1.0f);
        Tri.Normals = {Normal, Normal, Normal};
        for (int32 J = 0; J < 3; ++J)
        {
            const FVector3f& P = Description.VertexPositions[size_t(Tri.VertexIDs[size_t(J)])];
            Tri.UVs[size_t(J)] = FVector2f(P.X, P.Y);
            Tri.Colors[size_t(J)] = FVector4f(1, 1, 1, 1);
        }
        Tri.PolygonGroupID = T;
    }
    return Description;
}
} // namespace

TEST(StaticMeshBuild, CornersShareValuesExceptAcrossSeams)
{
    struct FCase
    {
        bool bSeam;
        int32 ExpectedNormalElements;
    };
    for (const FCase Case : {FCase{false, 4}, FCase{true, 6}})
    {
        SCOPED_TRACE(Case.bSeam);
        const FMeshDescription Description = TwoTriangles(Case.bSeam);
        UStaticMesh* Asset = NewObject<UStaticMesh>();
        ASSERT_TRUE(BuildStaticMeshFromMeshDescriptions(*Asset, {&Description}));
        const UE::Geometry::FDynamicMesh3& Mesh = Asset->GetRenderMesh();
        EXPECT_EQ(Mesh.VertexCount(), 4);
        EXPECT_EQ(Mesh.TriangleCount(), 2);
        EXPECT_EQ(Mesh.Attributes()->PrimaryNormals()->ElementCount(), Case.ExpectedNormalElements);
        EXPECT_EQ(Mesh.Attributes()->PrimaryUV()->ElementCount(), 4);
        EXPECT_EQ(Mesh.Attributes()->GetMaterialID()->GetValue(0), 0);
        EXPECT_EQ(Mesh.Attributes()->GetMaterialID()->GetValue(1), 1);
        EXPECT_EQ(Asset->GetBuildCount(), 1);
    }
}

TEST(StaticMeshBuild, KeepsEveryValidTriangleAndRefusesNothingToBuild)
{
    FMeshDescription Description = TwoTriangles(false);
    // A third triangle on the shared edge (non-manifold), one naming a missing vertex, one degenerate.
    Description.VertexPositions.push_back({1, 1, 1});
    FMeshDescriptionTriangle Extra = Description.Triangles[1];
    Extra.VertexIDs = {1, 2, 4};
    Description.Triangles.push_back(Extra);
    Extra.VertexIDs = {0, 1, 99};
    Description.Triangles.push_back(Extra);
    Extra.VertexIDs = {0, 0, 1};
    Description.Triangles.push_back(Extra);

    UStaticMesh* Asset = NewObject<UStaticMesh>();
    ASSERT_TRUE(BuildStaticMeshFromMeshDescriptions(*Asset, {&Description}));
    EXPECT_EQ(Asset->GetRenderMesh().TriangleCount(), 3);
    EXPECT_EQ(Asset->GetRenderMesh().VertexCount(), 8) << "the non-manifold triangle got its own three vertices";

    EXPECT_FALSE(BuildStaticMeshFromMeshDescriptions(*Asset, {}));
    EXPECT_FALSE(BuildStaticMeshFromMeshDescriptions(*Asset, {nullptr}));
    EXPECT_EQ(Asset->GetRenderMesh().TriangleCount(), 3);
    EXPECT_EQ(Asset->GetBuildCount(), 1);
}
