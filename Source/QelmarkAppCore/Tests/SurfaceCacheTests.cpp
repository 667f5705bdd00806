// The surface cache of the painting tools: build errors on meshes it cannot index, UV islands split
// at seams, material filtering, and ball queries that return exactly the texels strictly inside.

#include "TexturePaintFixture.h"

#include "Tools/TexturePaint/QKSurfaceCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using UE::Geometry::FDynamicMesh3;

namespace
{
// The square of the painting fixture with its second triangle on UV elements of its own (a seam
// along the diagonal).
FDynamicMesh3 SquareWithSeam()
{
    // The UV coordinates stay as they were; only the sharing of elements between the two triangles
    // is undone.
    FDynamicMesh3 Mesh = TexturePaintTest::MakeTexturedSquare();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    std::vector<FVector2f> Corners[2];
    // All corner values are copied out first, because ClearElements discards them.
    for (int32 Triangle = 0; Triangle < 2; ++Triangle)
    {
        FVector2f A, B, C;
        UVs->GetTriElements(Triangle, A, B, C);
        Corners[Triangle] = {A, B, C};
    }
    UVs->ClearElements();
    for (int32 Triangle = 0; Triangle < 2; ++Triangle)
    {
        int32 Elements[3];
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const float Value[2] = {Corners[Triangle][size_t(Corner)].X, Corners[Triangle][size_t(Corner)].Y};
            // Each corner gets an element of its own, six in total. Corners on the diagonal have
            // equal coordinates but different elements, and that is what makes the seam.
            Elements[Corner] = UVs->AppendElement(Value);
        }
        UVs->SetTriangle(Triangle, UE::Geometry::FIndex3i(Elements[0], Elements[1], Elements[2]));
    }
    return Mesh;
}
} // namespace

TEST(SurfaceCacheTest, BuildRefusesMeshesItCannotIndex)
{
    FDynamicMesh3 NoAttributes;
    NoAttributes.AppendVertex(FVector(0, 0, 0));
    FDynamicMesh3 EmptyUVs = TexturePaintTest::MakeTexturedSquare();
    EmptyUVs.Attributes()->PrimaryUV()->ClearElements();
    FDynamicMesh3 RemovedTriangle = TexturePaintTest::MakeTexturedSquare();
    RemovedTriangle.AppendVertex(FVector(0, 0, 100));
    // Adding a triangle and removing it again leaves an unused triangle ID behind, although the
    // square itself is whole.
    RemovedTriangle.RemoveTriangle(RemovedTriangle.AppendTriangle(0, 1, 4));
    FDynamicMesh3 FreedElement = SquareWithSeam();
    // This starts from the seamed square because there triangle 1 shares no UV element, so
    // unsetting it frees all three of its elements.
    FreedElement.Attributes()->PrimaryUV()->UnsetTriangle(1, true);
    const struct
    {
        const char* Name;
        const FDynamicMesh3* Mesh;
        int32 Expected;
    } Cases[] = {{"no attributes", &NoAttributes, -2}, {"empty UV layer", &EmptyUVs, -2}, {"free UV element", &FreedElement, -3},
                 {"free triangle", &RemovedTriangle, -4}};
    for (const auto& Case : Cases)
    {
        FQKPaintSurface Surface;
        // The 256 pixels match 16 x 16, so the mesh is the only reason for the error.
        EXPECT_EQ(QK::InitializePaintSurface(Surface, *Case.Mesh, 16, 16, std::vector<FColor>(256), true, -1), Case.Expected)
            << Case.Name;
        // A failed build must leave no part of the surface behind, so callers never meet a cache
        // without its colours or tiles.
        EXPECT_FALSE(Surface.SurfaceCache || Surface.TexelColors || Surface.DirtyTiles) << Case.Name;
    }
}

TEST(SurfaceCacheTest, IslandsSplitAtSeamsAndMaterialsFilterTexels)
{
    const FDynamicMesh3 Joined = TexturePaintTest::MakeTexturedSquare();
    const FDynamicMesh3 Seamed = SquareWithSeam();
    FQKSurfaceCache JoinedCache, SeamedCache;
    ASSERT_EQ(JoinedCache.Build(Joined, 32, 32, 0, -1), 0);
    ASSERT_EQ(SeamedCache.Build(Seamed, 32, 32, 0, -1), 0);
    // Island IDs are stored per triangle and count from 1. Shared UV elements join both triangles
    // into one island; the seam gives the second triangle its own.
    EXPECT_EQ(JoinedCache.TriangleIslandIDs, (std::vector<int32>{1, 1}));
    EXPECT_EQ(SeamedCache.TriangleIslandIDs, (std::vector<int32>{1, 2}));
    // With -1 as the last argument no material is filtered out, and the square's UVs cover the
    // whole texture: 1024 texels.
    EXPECT_EQ(JoinedCache.NumTexels(), 32 * 32);

    FDynamicMesh3 TwoMaterials = TexturePaintTest::MakeTexturedSquare(1);
    FQKSurfaceCache Filtered;
    ASSERT_EQ(Filtered.Build(TwoMaterials, 32, 32, 0, 1), 0);
    // The loop below would also pass on an empty list, so the filter must first be shown to keep
    // some texels and drop others.
    EXPECT_GT(Filtered.NumTexels(), 0);
    EXPECT_LT(Filtered.NumTexels(), 32 * 32);
    for (const FQKSurfaceTexel& Texel : Filtered.Texels)
        EXPECT_EQ(Texel.TriangleID, 1);

    // Texel colours are the decoded pixels at build time.
    std::vector<FColor> Pixels(32 * 32, FColor(0, 0, 0, 255));
    // Pixels are stored row by row, so this is index 167: column 7 of row 5.
    Pixels[5 * 32 + 7] = FColor(255, 188, 0, 128);
    FQKPaintSurface Surface;
    ASSERT_EQ(QK::InitializePaintSurface(Surface, Joined, 32, 32, Pixels, true, -1), 0);
    // The texel is searched by its X and Y because its place in the cache need not match the
    // pixel's index.
    for (int32 Index = 0; Index < Surface.SurfaceCache->NumTexels(); ++Index)
        if (Surface.SurfaceCache->Texels[size_t(Index)].X == 7 && Surface.SurfaceCache->Texels[size_t(Index)].Y == 5)
        {
            // TexelColors runs parallel to Texels, so one index serves both.
            const ZV::Vector4f Color = (*Surface.TexelColors)[size_t(Index)];
            EXPECT_NEAR(Color.x, 1.0, 1e-6);
            // An sRGB value of 188 decodes to about 0.503 in linear light. Alpha is not decoded,
            // only divided by 255.
            EXPECT_NEAR(Color.y, 0.5, 0.01);
            EXPECT_NEAR(Color.z, 0.0, 1e-6);
            EXPECT_NEAR(Color.w, 128 / 255.0, 1e-6);
        }
}

TEST(SurfaceCacheTest, BallQueryFindsExactlyTheTexelsStrictlyInside)
{
    const FDynamicMesh3 Mesh = TexturePaintTest::MakeTexturedSquare();
    FQKSurfaceCache Cache;
    ASSERT_EQ(Cache.Build(Mesh, 128, 128, 0, -1), 0);
    ASSERT_EQ(Cache.NumTexels(), 128 * 128);
    // The queries include a centre off x = 0, a radius of 0, which must find nothing as no squared
    // distance is below zero, and a very large ball.
    const struct
    {
        FVector3d Center;
        double Radius;
    } Queries[] = {{FVector3d(0, 0, 0), 10.0}, {FVector3d(0, 49, -49), 7.5}, {FVector3d(5, 20, 0), 6.0}, {FVector3d(0, 0, 0), 0.0},
                   {FVector3d(0, 0, 0), 200.0}};
    for (const auto& Query : Queries)
    {
        // The expected set comes from testing every texel directly, independent of how the cache
        // narrows its search.
        std::set<int32> Expected;
        for (int32 Index = 0; Index < Cache.NumTexels(); ++Index)
        {
            const ZV::Vector3d& P = Cache.Texels[size_t(Index)].Position;
            const FVector3d D = FVector3d(P.x, P.y, P.z) - Query.Center;
            // The comparison is strict: a texel exactly at the radius is outside.
            if (D.Dot(D) < Query.Radius * Query.Radius)
                Expected.insert(Index);
        }
        std::vector<int32> Found;
        int32 Calls = 0;
        Cache.ForEachTexelInBall(Query.Center, Query.Radius, [&](int32, const FQKSurfaceTexel&) { ++Calls; }, Found);
        EXPECT_EQ(std::set<int32>(Found.begin(), Found.end()), Expected) << Query.Radius;
        EXPECT_EQ(int32(Found.size()), Calls);
        // The set comparison ignores order but also hides repeats. Comparing the list's size with
        // the set's reveals a texel reported twice.
        EXPECT_EQ(Found.size(), Expected.size()) << "each texel once";
    }
}
