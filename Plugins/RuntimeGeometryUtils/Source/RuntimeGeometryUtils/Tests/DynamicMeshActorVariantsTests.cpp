// The actor variants behind the other mesh components: the procedural section's flattened arrays, the
// collision each collision mode leaves on the procedural and dynamic-mesh components (convex hulls
// within their triangle budget, failed hulls leaving collision alone), and the static mesh asset that
// is rebuilt in place and made anew at the start of play.
#include "DynamicPMCActor.h"
#include "DynamicSDMCActor.h"
#include "DynamicSMCActor.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/World.h"
#include "Materials/MaterialRegistry.h"
#include "Math/VectorUtil.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;

namespace
{
// Gives each test a world of its own, with no actors carried over. Tests set plain properties on a
// spawned actor and then call RebuildFromSettings, which is the step that brings the actor's mesh,
// and through it the component, in line with those settings.
class DynamicMeshActorVariantsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(FName("DynamicMeshActorVariantsTest"));
        // The fixture holds the world by a raw pointer, which does not keep an object alive, so
        // the world is rooted until TearDown removes it again.
        World->AddToRoot();
    }
    void TearDown() override
    {
        // Actors go while their world is still rooted; only then is the world unrooted and marked
        // for collection.
        World->DestroyAllActors();
        World->RemoveFromRoot();
        World->MarkAsGarbage();
    }
    template <typename ActorType>
    ActorType* SpawnSphere(int32 Tessellation)
    {
        // Only the settings change here. Callers add their own collision settings and then rebuild
        // once, so the sphere is built with everything in place.
        ActorType* Actor = World->SpawnActor<ActorType>();
        Actor->PrimitiveType = EDynamicMeshActorPrimitiveType::Sphere;
        Actor->TessellationLevel = Tessellation;
        return Actor;
    }
    // Replaces the actor's mesh by one flat triangle, whose vertices span no hull.
    static void MakeFlat(ADynamicMeshBaseActor* Actor)
    {
        Actor->SourceType = EDynamicMeshActorSourceType::ExternallyGenerated;
        Actor->ApplyMeshEdit([](FDynamicMesh3& Mesh) {
            // Assigning an empty mesh drops the sphere's vertices, triangles and attributes
            // together, so the edit ends with exactly the one triangle that the tests count.
            Mesh = FDynamicMesh3();
            // C++ leaves the order in which the three arguments are evaluated open, so the vertex
            // ids may vary between compilers. The corners still reach AppendTriangle in the
            // written order, so the winding does not vary.
            Mesh.AppendTriangle(Mesh.AppendVertex(FVector3d(0, 0, 0)), Mesh.AppendVertex(FVector3d(0, 10, 0)), Mesh.AppendVertex(FVector3d(10, 0, 0)));
        });
    }

    UWorld* World = nullptr;
};

TEST_F(DynamicMeshActorVariantsTest, TheProceduralSectionHasThreeVerticesPerTriangleWithFaceNormals)
{
    ADynamicPMCActor* Actor = World->SpawnActor<ADynamicPMCActor>();
    EXPECT_EQ(Actor->GetRootComponent(), Actor->MeshComponent.Get());
    Actor->TessellationLevel = 2;
    Actor->NormalsMode = EDynamicMeshActorNormalsMode::FaceNormals;
    Actor->RebuildFromSettings();
    ASSERT_EQ(Actor->MeshComponent->GetNumSections(), 1);
    const FProcMeshSection& Section = *Actor->MeshComponent->GetProcMeshSection(0);
    // The box has 12 triangles and each gets three vertices of its own: 12 * 3 = 36, although the
    // box has just 8 distinct positions.
    ASSERT_EQ(Section.ProcVertexBuffer.size(), 36u);
    ASSERT_EQ(Section.ProcIndexBuffer.size(), 36u);
    for (uint32 Index = 0; Index < 36; ++Index)
    {
        // With no vertex shared between triangles the index buffer merely counts up: triangle 1
        // uses entries 3, 4 and 5.
        EXPECT_EQ(Section.ProcIndexBuffer[Index], Index);
    }
    for (size_t Corner = 0; Corner < 36; Corner += 3)
    {
        const auto& V = Section.ProcVertexBuffer;
        // The expected normal is worked out from the section's own positions in buffer order, so
        // this also ties the normals to the winding: a triangle written the other way round would
        // be off by a length of 2.
        const FVector Face = VectorUtil::Normal(V[Corner].Position, V[Corner + 1].Position, V[Corner + 2].Position);
        for (size_t J = 0; J < 3; ++J)
        {
            EXPECT_NEAR((V[Corner + J].Normal - Face).Size(), 0.0, 1e-6) << "corner " << Corner + J;
            EXPECT_EQ(V[Corner + J].Color, FColor(255, 255, 255, 255));
        }
    }
    EXPECT_FALSE(Section.bEnableCollision) << "no collision by default";
    EXPECT_EQ(Actor->MeshComponent->GetMaterial(0), FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
}

TEST_F(DynamicMeshActorVariantsTest, ProceduralCollisionFollowsTheCollisionMode)
{
    struct FCase
    {
        EDynamicMeshActorCollisionMode Mode;
        // Zero keeps the full hull, while 5000 is still expected to end at no more than about 1000
        // triangles, so a large budget is not the same as no budget.
        int32 MaxHullTriangles;
        bool bExpectSectionCollision, bExpectAsync, bExpectComplexAsSimple;
        // A closed triangulated hull with V vertices has 2V - 4 triangles, which links these
        // ranges to the budget. 962 vertices give 1920 triangles, 502 give 1000, and 14 give 24,
        // the largest even count within a budget of 25. Ranges are used because simplification
        // need not land on an exact count.
        int32 MinHullVertices, MaxHullVertices;  // -1: no convex shape
    };
    // A level-32 sphere has 962 vertices, all extreme: a full hull of 1920 triangles.
    const FCase Cases[] = {
        {EDynamicMeshActorCollisionMode::ComplexAsSimple, 25, true, false, true, -1, -1},
        {EDynamicMeshActorCollisionMode::ComplexAsSimpleAsync, 25, true, true, true, -1, -1},
        {EDynamicMeshActorCollisionMode::NoCollision, 25, false, true, false, -1, -1},  // the flags as they were
        {EDynamicMeshActorCollisionMode::SimpleConvexHull, 0, false, true, false, 962, 962},
        {EDynamicMeshActorCollisionMode::SimpleConvexHull, 5000, false, true, false, 480, 502},
        {EDynamicMeshActorCollisionMode::SimpleConvexHull, 25, false, true, false, 12, 14},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << int(Case.Mode) << " / " << Case.MaxHullTriangles);
        ADynamicPMCActor* Actor = SpawnSphere<ADynamicPMCActor>(32);
        UProceduralMeshComponent* Component = Actor->MeshComponent.Get();
        // The starting flags are chosen so that a change shows: ComplexAsSimple has to turn
        // asynchronous cooking off and the complex flag on, while NoCollision has to leave both
        // exactly as set here.
        Component->bUseAsyncCooking = true;
        Component->bUseComplexAsSimpleCollision = false;
        Actor->CollisionMode = Case.Mode;
        Actor->MaxHullTriangles = Case.MaxHullTriangles;
        Actor->RebuildFromSettings();
        EXPECT_EQ(Component->GetProcMeshSection(0)->bEnableCollision, Case.bExpectSectionCollision);
        EXPECT_EQ(Component->bUseAsyncCooking, Case.bExpectAsync);
        EXPECT_EQ(Component->bUseComplexAsSimpleCollision, Case.bExpectComplexAsSimple);
        // A negative minimum marks the modes without a convex shape. They end here, so the
        // flat-mesh check below runs just for the hull cases.
        if (Case.MinHullVertices < 0)
        {
            EXPECT_TRUE(Component->GetCollisionConvexMeshes().empty());
            continue;
        }
        ASSERT_EQ(Component->GetCollisionConvexMeshes().size(), 1u);
        const std::vector<FVector>& Hull = Component->GetCollisionConvexMeshes()[0];
        EXPECT_GE(int32(Hull.size()), Case.MinHullVertices);
        EXPECT_LE(int32(Hull.size()), Case.MaxHullVertices);
        // The hull's vertices are the mesh's own, in increasing vertex-id order.
        const FDynamicMesh3& Mesh = Actor->GetCurrentMesh();
        // The search resumes after the last match instead of starting over. A hull vertex out of
        // order, listed twice or moved by simplification finds no exact match ahead, runs to
        // MaxVertexID and fails the assertion.
        int32 NextVertex = 0;
        for (const FVector& P : Hull)
        {
            while (NextVertex < Mesh.MaxVertexID() && Mesh.GetVertex(NextVertex) != P)
                ++NextVertex;
            ASSERT_LT(NextVertex, Mesh.MaxVertexID()) << "a hull vertex out of order or not the mesh's";
            ++NextVertex;
        }

        // A mesh without volume has no hull: the collision stays as it was.
        Component->bUseComplexAsSimpleCollision = true;
        MakeFlat(Actor);
        EXPECT_TRUE(Component->bUseComplexAsSimpleCollision);
        EXPECT_EQ(Component->GetCollisionConvexMeshes().size(), 1u);
        // The visible section does follow the edit, one triangle giving three vertices, even
        // though the convex shape is still the sphere's.
        EXPECT_EQ(Component->GetProcMeshSection(0)->ProcVertexBuffer.size(), 3u);
    }
}

TEST_F(DynamicMeshActorVariantsTest, DynamicMeshCollisionFollowsTheCollisionMode)
{
    // One actor serves the whole test, so each refresh starts from what the one before left. The
    // order matters: NoCollision is seen to do nothing because the complex flag set by the
    // previous mode is still on.
    ADynamicSDMCActor* Actor = SpawnSphere<ADynamicSDMCActor>(32);
    UDynamicMeshComponent* Component = Actor->MeshComponent.Get();
    const auto Refresh = [&](EDynamicMeshActorCollisionMode Mode, int32 MaxHullTriangles = 25) {
        Actor->CollisionMode = Mode;
        Actor->MaxHullTriangles = MaxHullTriangles;
        Actor->RebuildFromSettings();
    };
    Refresh(EDynamicMeshActorCollisionMode::ComplexAsSimpleAsync);
    EXPECT_TRUE(Component->bEnableComplexCollision) << "the asynchronous mode behaves as the plain one";
    EXPECT_EQ(Component->CollisionType, CTF_UseComplexAsSimple);
    Refresh(EDynamicMeshActorCollisionMode::NoCollision);
    EXPECT_TRUE(Component->bEnableComplexCollision) << "no collision call at all";
    EXPECT_TRUE(Component->GetSimpleCollisionShapes().Convexes.empty());

    struct FCase
    {
        int32 MaxHullTriangles;
        // Triangle bounds for the same budgets as in the procedural test: 20 triangles correspond
        // to 12 hull vertices and 24 to 14.
        int32 MinTriangles, MaxTriangles;
    };
    for (const FCase Case : {FCase{0, 1920, 1920}, FCase{5000, 990, 1000}, FCase{25, 20, 25}})
    {
        SCOPED_TRACE(Case.MaxHullTriangles);
        Refresh(EDynamicMeshActorCollisionMode::SimpleConvexHull, Case.MaxHullTriangles);
        EXPECT_FALSE(Component->bEnableComplexCollision);
        EXPECT_EQ(Component->CollisionType, CTF_UseDefault);
        // The count stays at one through all three budgets, so each refresh replaces the previous
        // hull instead of adding to it.
        ASSERT_EQ(Component->GetSimpleCollisionShapes().Convexes.size(), 1u);
        const FDynamicMesh3& Hull = Component->GetSimpleCollisionShapes().Convexes[0].Mesh;
        EXPECT_GE(Hull.TriangleCount(), Case.MinTriangles);
        EXPECT_LE(Hull.TriangleCount(), Case.MaxTriangles);
    }
    // This is the hull of the last budget, 25. Its count is taken by value before the edit, since
    // a reference into the shapes would follow any change and prove nothing.
    const int32 HullTriangles = Component->GetSimpleCollisionShapes().Convexes[0].Mesh.TriangleCount();
    MakeFlat(Actor);
    EXPECT_EQ(Component->GetSimpleCollisionShapes().Convexes[0].Mesh.TriangleCount(), HullTriangles) << "a failed hull changes nothing";
    EXPECT_EQ(Component->GetMesh()->TriangleCount(), 1);
}

TEST_F(DynamicMeshActorVariantsTest, TheStaticMeshIsRebuiltInPlaceAndMadeAnewAtPlay)
{
    ADynamicSMCActor* Actor = World->SpawnActor<ADynamicSMCActor>();
    ASSERT_NE(Actor, nullptr);
    EXPECT_EQ(Actor->GetRootComponent(), Actor->MeshComponent.Get());
    Actor->TessellationLevel = 2;
    Actor->CollisionMode = EDynamicMeshActorCollisionMode::SimpleConvexHull;  // no effect on this variant
    Actor->RebuildFromSettings();
    // The raw pointer is kept to tell the asset's identity later: the same pointer means rebuilt
    // in place, another one means a new asset.
    UStaticMesh* Spawned = Actor->StaticMesh.Get();
    ASSERT_NE(Spawned, nullptr);
    EXPECT_EQ(Actor->MeshComponent->GetStaticMesh(), Spawned);
    ASSERT_EQ(Spawned->GetStaticMaterials().size(), 1u) << "one empty slot";
    // The slot holds no material, so the component has to fall back to the default surface
    // material, as checked below.
    EXPECT_EQ(Spawned->GetStaticMaterials()[0].MaterialInterface.Get(), nullptr);
    // Twelve triangles; the corners of each face share their normal: 24 elements, not 36.
    const FDynamicMesh3& RenderMesh = Spawned->GetRenderMesh();
    EXPECT_EQ(RenderMesh.TriangleCount(), 12);
    EXPECT_EQ(RenderMesh.VertexCount(), 8);
    EXPECT_EQ(RenderMesh.Attributes()->PrimaryNormals()->ElementCount(), 24);
    EXPECT_EQ(Actor->MeshComponent->GetMaterial(0), FMaterialRegistry::Get().GetDefaultSurfaceMaterial());

    // Read just before the rebuild, so that the later comparison catches both a missing build and
    // a second, needless one.
    const int32 Builds = Spawned->GetBuildCount();
    Actor->PrimitiveType = EDynamicMeshActorPrimitiveType::Sphere;
    Actor->TessellationLevel = 8;
    Actor->RebuildFromSettings();
    EXPECT_EQ(Actor->StaticMesh.Get(), Spawned) << "rebuilt in place";
    EXPECT_EQ(Spawned->GetBuildCount(), Builds + 1);
    EXPECT_EQ(Spawned->GetRenderMesh().TriangleCount(), Actor->GetTriangleCount());

    // From here on Spawned is compared but no longer read, because the actor need not keep the old
    // asset alive once it has a new one.
    Actor->BeginPlay();
    ASSERT_NE(Actor->StaticMesh.Get(), nullptr);
    EXPECT_NE(Actor->StaticMesh.Get(), Spawned) << "a fresh asset at the start of play";
    EXPECT_EQ(Actor->MeshComponent->GetStaticMesh(), Actor->StaticMesh.Get());
    EXPECT_EQ(Actor->StaticMesh->GetStaticMaterials().size(), 1u);
    // The new asset must carry the current sphere and not start out empty or with the earlier box.
    EXPECT_EQ(Actor->StaticMesh->GetRenderMesh().TriangleCount(), Actor->GetTriangleCount());
}
} // namespace
