/*
 * Casts axis-aligned rays at a preview mesh and checks what they hit, including after the mesh is
 * edited, replaced, extracted or disconnected. Before each test the fixture puts a box with
 * half-extents of 10 about the origin into a new world, so expected distances follow from faces at
 * plus and minus 10. The spatial structure behind the ray queries has to follow each change to the
 * mesh, which the tests see only through hits, misses and distances.
 */
#include "ModelingTestUtil.h"
#include "PreviewMesh.h"

#include <gtest/gtest.h>

using namespace ModelingTestUtil;

namespace
{
class PreviewMeshTest : public ::testing::Test
{
protected:
    // Box is a local passed by address, yet the tests query the mesh after SetUp returns, so they
    // rely on the preview holding its own mesh.
    void SetUp() override
    {
        World = MakeTestWorld();
        Preview = NewObject<UPreviewMesh>();
        Preview->bBuildSpatialDataStructure = true;
        Preview->CreateInWorld(World, FTransform::Identity);
        FDynamicMesh3 Box = MakeBox(FVector3d(0, 0, 0), FVector3d(10, 10, 10));
        Preview->UpdatePreview(&Box);
    }
    // One test has already disconnected the preview by the time this runs, so Disconnect must bear
    // a second call.
    void TearDown() override { Preview->Disconnect(); }

    UWorld* World = nullptr;
    UPreviewMesh* Preview = nullptr;
};

struct FRayCase
{
    const char* Name;
    FTransform PreviewTransform;
    FVector Origin;
    FVector Direction;
    bool bHit;
    // Measured in world units along Direction, which is unit length in each case; Distance and
    // Normal are not compared when bHit is false.
    double Distance;
    FVector Normal;
};
}

TEST_F(PreviewMeshTest, RayIntersectionAgainstBox)
{
    // From x = -100 the near face at -10 is 90 away; scaled by 3 in X it lies at -30, so 70. At y
    // = 11 the ray passes one unit outside the box. The ray from inside expects the face's outward
    // normal, not one turned towards its origin.
    const FRayCase Cases[] = {
        {"front face", FTransform::Identity, FVector(-100, 0, 0), FVector(1, 0, 0), true, 90.0, FVector(-1, 0, 0)},
        {"from above", FTransform::Identity, FVector(3, -2, 50), FVector(0, 0, -1), true, 40.0, FVector(0, 0, 1)},
        {"passes beside", FTransform::Identity, FVector(-100, 11, 0), FVector(1, 0, 0), false, 0.0, FVector()},
        {"points away", FTransform::Identity, FVector(-100, 0, 0), FVector(-1, 0, 0), false, 0.0, FVector()},
        {"from inside", FTransform::Identity, FVector(0, 0, 0), FVector(0, 1, 0), true, 10.0, FVector(0, 1, 0)},
        {"moved preview", FTransform(FVector(0, 200, 0)), FVector(-100, 200, 0), FVector(1, 0, 0), true, 90.0, FVector(-1, 0, 0)},
        {"moved preview, old place", FTransform(FVector(0, 200, 0)), FVector(-100, 0, 0), FVector(1, 0, 0), false, 0.0, FVector()},
        {"scaled preview", FTransform(FQuat::Identity, FVector::ZeroVector, FVector(3, 1, 1)), FVector(-100, 0, 0), FVector(1, 0, 0), true, 70.0, FVector(-1, 0, 0)},
    };
    for (const FRayCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Set for every case, identity included, so that no case inherits the transform of the one
        // before.
        Preview->SetTransform(Case.PreviewTransform);
        FPreviewMeshRayHit Hit;
        const bool bHit = Preview->FindRayIntersection(FRay(Case.Origin, Case.Direction), Hit);
        ASSERT_EQ(bHit, Case.bHit);
        EXPECT_EQ(Preview->TestRayIntersection(FRay(Case.Origin, Case.Direction)), Case.bHit);
        if (bHit)
        {
            EXPECT_NEAR(Hit.Distance, Case.Distance, 1e-6);
            EXPECT_TRUE(Hit.WorldPosition.Equals(Case.Origin + Case.Direction * Case.Distance, 1e-6));
            EXPECT_TRUE(Hit.WorldNormal.Equals(Case.Normal, 1e-6));
            EXPECT_TRUE(Preview->GetMesh()->IsTriangle(Hit.TriangleID));
        }
    }
}

TEST_F(PreviewMeshTest, RayIntersectionFollowsMeshChanges)
{
    const FRay Ray(FVector(-100, 0, 0), FVector(1, 0, 0));
    FPreviewMeshRayHit Hit;
    ASSERT_TRUE(Preview->FindRayIntersection(Ray, Hit));

    // Lifts the box to z 490 to 510, clear of the ray at z = 0; a hit here would come from a stale
    // tree.
    Preview->EditMesh([](FDynamicMesh3& Mesh) {
        for (int32 Vid : Mesh.VertexIndicesItr()) Mesh.SetVertex(Vid, Mesh.GetVertex(Vid) + FVector3d(0, 0, 500));
    });
    EXPECT_FALSE(Preview->FindRayIntersection(Ray, Hit)) << "the spatial tree must be rebuilt after an edit";

    FDynamicMesh3 Bigger = MakeBox(FVector3d(0, 0, 0), FVector3d(40, 40, 40));
    Preview->UpdatePreview(std::move(Bigger));
    ASSERT_TRUE(Preview->FindRayIntersection(Ray, Hit));
    EXPECT_NEAR(Hit.Distance, 60.0, 1e-6);

    // Same topology, moved vertices: a fast update, which must still refresh the tree.
    FDynamicMesh3 Shifted = MakeBox(FVector3d(20, 0, 0), FVector3d(40, 40, 40));
    // The shifted box's near face is at 20 - 40 = -20, so the distance becomes 80, where a stale
    // tree would still give 60. The unchanged count shows that no full update took place.
    const int32 FullUpdatesBefore = Preview->GetRootComponent()->GetFullUpdateCount();
    Preview->UpdatePreview(&Shifted, UPreviewMesh::ERenderUpdateMode::FastUpdate,
                           EMeshRenderAttributeFlags::Positions);
    EXPECT_EQ(Preview->GetRootComponent()->GetFullUpdateCount(), FullUpdatesBefore);
    ASSERT_TRUE(Preview->FindRayIntersection(Ray, Hit));
    EXPECT_NEAR(Hit.Distance, 80.0, 1e-6);
}

TEST_F(PreviewMeshTest, WithoutSpatialStructureOrWorldNoHits)
{
    const FRay Ray(FVector(-100, 0, 0), FVector(1, 0, 0));
    FPreviewMeshRayHit Hit;
    Preview->bBuildSpatialDataStructure = false;
    EXPECT_FALSE(Preview->FindRayIntersection(Ray, Hit));

    // Switched back on so that the next miss can only come from disconnecting.
    Preview->bBuildSpatialDataStructure = true;
    Preview->Disconnect();
    EXPECT_FALSE(Preview->FindRayIntersection(Ray, Hit));
    EXPECT_EQ(Preview->GetMesh(), nullptr);
    EXPECT_EQ(Preview->ExtractPreviewMesh(), nullptr);
}

TEST_F(PreviewMeshTest, ExtractPreviewMeshHandsOverAndLeavesEmpty)
{
    // The caller now owns the box's 12 triangles, two for each of six faces. Unlike after
    // Disconnect, GetMesh still returns a mesh, but an empty one.
    std::unique_ptr<FDynamicMesh3> Mesh = Preview->ExtractPreviewMesh();
    ASSERT_TRUE(Mesh);
    EXPECT_EQ(Mesh->TriangleCount(), 12);
    EXPECT_EQ(Preview->GetMesh()->TriangleCount(), 0);
    FPreviewMeshRayHit Hit;
    EXPECT_FALSE(Preview->FindRayIntersection(FRay(FVector(-100, 0, 0), FVector(1, 0, 0)), Hit));
}
