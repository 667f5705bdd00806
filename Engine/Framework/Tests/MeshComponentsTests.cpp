// The static- and procedural-mesh components: procedural sections keep only what their arrays make
// valid, the convex collision list refuses shapes that enclose nothing, and a static-mesh component
// reads its slots through the asset and redraws when the asset is rebuilt.
#include "Components/ProceduralMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

using UE::Geometry::FDynamicMesh3;

namespace
{
// A material that adds nothing to its base. The tests only compare pointers, to tell which
// material a slot returned.
class UTestSlotMaterial : public UMaterialInterface
{
    OBJECT_BODY(UTestSlotMaterial, UMaterialInterface)
};
} // namespace

BEGIN_OBJECT_CLASS(UTestSlotMaterial, "EngineFrameworkTests")
END_OBJECT_CLASS()

TEST(ProceduralMeshComponent, SectionsKeepOnlyWholeTrianglesOfExistingVertices)
{
    struct FCase
    {
        const char* Label;
        std::vector<int32> Triangles;
        std::vector<uint32> ExpectedIndices;
    };
    // There are four vertices, so valid indices run from 0 to 3. In the third case index 4
    // discards its whole triangle, not just that index, and {2, 1, 3} survives. In the second the
    // leftover pair {3, 1} is dropped.
    const FCase Cases[] = {
        {"two whole triangles", {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}},
        {"a trailing partial triangle", {0, 1, 2, 3, 1}, {0, 1, 2}},
        {"a vertex past the end", {0, 1, 4, 2, 1, 3}, {2, 1, 3}},
        {"a negative index", {-1, 1, 2, 0, 1, 2}, {0, 1, 2}},
    };
    const std::vector<FVector> Vertices = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        UProceduralMeshComponent* Component = NewObject<UProceduralMeshComponent>();
        // Normals and colours for the first vertex only: the others get the defaults.
        Component->CreateMeshSection_LinearColor(1, Vertices, Case.Triangles, {FVector(1, 0, 0)}, {}, {}, {}, {},
                                                 {FLinearColor(1, 0, 0, 1)}, {}, true);
        // Creating section 1 on an empty component also brings section 0 into being, so the count
        // is the highest index plus one.
        ASSERT_EQ(Component->GetNumSections(), 2) << "section 0 exists, empty";
        EXPECT_TRUE(Component->GetProcMeshSection(0)->ProcIndexBuffer.empty());
        const FProcMeshSection& Section = *Component->GetProcMeshSection(1);
        EXPECT_EQ(Section.ProcIndexBuffer, Case.ExpectedIndices);
        ASSERT_EQ(Section.ProcVertexBuffer.size(), 4u);
        EXPECT_EQ(Section.ProcVertexBuffer[0].Normal, FVector(1, 0, 0));
        EXPECT_EQ(Section.ProcVertexBuffer[0].Color, FColor(255, 0, 0, 255));
        // Vertex 3 has no entry in the one-element normal and colour arrays, so it gets an upward
        // normal and opaque white.
        EXPECT_EQ(Section.ProcVertexBuffer[3].Normal, FVector(0, 0, 1));
        EXPECT_EQ(Section.ProcVertexBuffer[3].Color, FColor(255, 255, 255, 255));
        EXPECT_TRUE(Section.bEnableCollision);
        // The corner is the same in every case, because each keeps a triangle with vertices 1 and
        // 2, which reach 10 in Y and in X.
        EXPECT_EQ(Component->CalcBounds(FTransform::Identity).GetBox().Max, FVector(10, 10, 0));
    }
    UProceduralMeshComponent* Component = NewObject<UProceduralMeshComponent>();
    Component->CreateMeshSection_LinearColor(-1, Vertices, {0, 1, 2}, {}, {}, {}, {}, {}, {}, {}, false);
    // Since lower sections are filled in, accepting index 1048576 would mean creating over a
    // million empty ones.
    Component->CreateMeshSection_LinearColor(1 << 20, Vertices, {0, 1, 2}, {}, {}, {}, {}, {}, {}, {}, false);
    EXPECT_EQ(Component->GetNumSections(), 0) << "section indices out of range are refused";
}

TEST(ProceduralMeshComponent, ConvexShapesNeedFourPoints)
{
    UProceduralMeshComponent* Component = NewObject<UProceduralMeshComponent>();
    // Three points lie in one plane and enclose no volume. The second call adds a point off that
    // plane, which makes a tetrahedron.
    Component->AddCollisionConvexMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(Component->GetCollisionConvexMeshes().empty());
    Component->AddCollisionConvexMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ASSERT_EQ(Component->GetCollisionConvexMeshes().size(), 1u);
    Component->ClearCollisionConvexMeshes();
    EXPECT_TRUE(Component->GetCollisionConvexMeshes().empty());
}

TEST(StaticMeshComponent, SlotsReadThroughTheAssetAndRebuildsRedraw)
{
    UWorld* World = UWorld::CreateWorld(FName("StaticMeshComponentTest"));
    // The world is held by a raw pointer here, so rooting it is what keeps it from being collected
    // during the test.
    World->AddToRoot();
    AActor* Actor = World->SpawnActor<AActor>();
    UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Actor);
    Actor->SetRootComponent(Component);
    Component->RegisterComponent();

    UStaticMesh* Asset = NewObject<UStaticMesh>();
    UMaterialInterface* SlotMaterial = NewObject<UTestSlotMaterial>();
    UMaterialInterface* Override = NewObject<UTestSlotMaterial>();
    Asset->GetStaticMaterials().emplace_back(SlotMaterial);
    // Slot 1 exists but has no material, so the count is 2 while GetMaterial(1) is null until an
    // override is set.
    Asset->GetStaticMaterials().emplace_back();
    EXPECT_TRUE(Component->SetStaticMesh(Asset));
    // Setting the mesh already shown changes nothing and reports false.
    EXPECT_FALSE(Component->SetStaticMesh(Asset));
    EXPECT_EQ(Component->GetNumMaterials(), 2);
    EXPECT_EQ(Component->GetMaterial(0), SlotMaterial);
    EXPECT_EQ(Component->GetMaterial(1), nullptr);
    Component->SetMaterial(1, Override);
    EXPECT_EQ(Component->GetMaterial(1), Override);
    EXPECT_EQ(Component->GetMaterial(0), SlotMaterial) << "a later override leaves the slots before it to the asset";

    // Flushing first clears the dirt left by registration and setup, so the flag seen below can
    // only come from the asset's rebuild.
    World->SendAllEndOfFrameUpdates();
    EXPECT_FALSE(Component->IsRenderStateDirty());
    FDynamicMesh3 Triangle;
    // C++ does not fix the order in which these arguments are evaluated, so vertex ids and winding
    // may differ between compilers. Only the bounds are checked, and they do not depend on either.
    Triangle.AppendTriangle(Triangle.AppendVertex(FVector(0, 0, 0)), Triangle.AppendVertex(FVector(0, 30, 0)), Triangle.AppendVertex(FVector(20, 0, 0)));
    Asset->SetRenderMesh(std::move(Triangle));
    EXPECT_TRUE(Component->IsRenderStateDirty()) << "a rebuilt asset redraws";
    EXPECT_EQ(Component->CalcBounds(FTransform::Identity).GetBox().Max, FVector(20, 30, 0));

    // A component showing another asset no longer hears this one.
    Component->SetStaticMesh(NewObject<UStaticMesh>());
    // This flush comes before the old asset is rebuilt, so that dirt from switching meshes is not
    // mistaken for a reaction to that asset.
    World->SendAllEndOfFrameUpdates();
    Asset->SetRenderMesh(FDynamicMesh3());
    EXPECT_FALSE(Component->IsRenderStateDirty());

    // The actors are destroyed while the world is still rooted, and only then is the world
    // released and marked.
    World->DestroyAllActors();
    World->RemoveFromRoot();
    World->MarkAsGarbage();
}
