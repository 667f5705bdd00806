#include "Components/DynamicMeshComponent.h"

#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

namespace
{
struct FRecordingProxy : IDynamicMeshRenderProxy
{
    std::vector<EMeshRenderAttributeFlags> Updates;
    void UpdateFromComponent(EMeshRenderAttributeFlags Flags) override { Updates.push_back(Flags); }
};
} // namespace

TEST(DynamicMeshComponent, EditsRouteToFullOrPartialUpdates)
{
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    FRecordingProxy Proxy;
    Component->RenderProxy = &Proxy;
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector(0, 0, 0), FVector(1, 2, 3));
    Component->SetMesh(UE::Geometry::FDynamicMesh3(&Box.Generate()));
    EXPECT_EQ(Component->GetFullUpdateCount(), 1);
    EXPECT_NEAR(Component->CalcBounds(FTransform::Identity).BoxExtent.Z, 3.0, 1e-9);

    struct FCase { std::function<void()> Notify; EMeshRenderAttributeFlags Expected; };
    const FCase Cases[] = {
        {[&] { Component->FastNotifyPositionsUpdated(true); }, EMeshRenderAttributeFlags::Positions | EMeshRenderAttributeFlags::VertexNormals},
        {[&] { Component->FastNotifyColorsUpdated(); }, EMeshRenderAttributeFlags::VertexColors},
        {[&] { Component->FastNotifyUVsUpdated(); }, EMeshRenderAttributeFlags::VertexUVs},
        {[&] { Component->FastNotifySecondaryTrianglesChanged(); }, EMeshRenderAttributeFlags::SecondaryIndexBuffers},
        {[&] { Component->GetDynamicMesh()->EditMesh([](auto&) {}, EDynamicMeshChangeType::DeformationEdit,
                                                     EDynamicMeshAttributeChangeFlags::VertexPositions); },
         EMeshRenderAttributeFlags::Positions},
    };
    for (const FCase& Case : Cases)
    {
        Proxy.Updates.clear();
        Case.Notify();
        ASSERT_EQ(Proxy.Updates.size(), 1u);
        EXPECT_EQ(Proxy.Updates.front(), Case.Expected);
    }
    EXPECT_EQ(Component->GetFullUpdateCount(), 1);
    // A general edit may change the triangles: the proxy is rebuilt, never patched.
    Proxy.Updates.clear();
    Component->GetDynamicMesh()->EditMesh([](auto& Mesh) { Mesh.RemoveTriangle(0); });
    EXPECT_TRUE(Proxy.Updates.empty());
    EXPECT_EQ(Component->GetFullUpdateCount(), 2);
    Component->RenderProxy = nullptr;
}

TEST(DynamicMeshComponent, MaterialSetAndComplexCollision)
{
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    Component->SetMaterial(3, nullptr);
    Component->ConfigureMaterialSet({nullptr, nullptr});
    EXPECT_EQ(Component->GetNumMaterials(), 2);
    Component->SetComplexAsSimpleCollisionEnabled(true, true);
    EXPECT_TRUE(Component->bEnableComplexCollision);
    EXPECT_EQ(Component->CollisionType, CTF_UseComplexAsSimple);
    EXPECT_FALSE(Component->IsCollisionPending());
    Component->SetComplexAsSimpleCollisionEnabled(false, false);
    EXPECT_EQ(Component->CollisionType, CTF_UseDefault);
    EXPECT_TRUE(Component->IsCollisionPending());
}

TEST(DynamicMeshComponent, EditMeshAnnouncesToMeshListenersWithOneUpdate)
{
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    UE::Geometry::FGridBoxMeshGenerator Box;
    Component->SetMesh(UE::Geometry::FDynamicMesh3(&Box.Generate()));
    int32 Heard = 0;
    int32 TrianglesSeen = -1;
    Component->GetDynamicMesh()->OnMeshChanged.AddLambda([&](UDynamicMesh* Mesh, const FDynamicMeshChangeInfo&) {
        ++Heard;
        TrianglesSeen = Mesh->GetTriangleCount();
    });
    const int32 FullBefore = Component->GetFullUpdateCount();
    Component->EditMesh([](UE::Geometry::FDynamicMesh3& Mesh) { Mesh.RemoveTriangle(0); });
    EXPECT_EQ(Heard, 1);
    EXPECT_EQ(TrianglesSeen, Component->GetMesh()->TriangleCount());
    // The component's own listener stands aside: the edit rebuilds once, as its update mode says.
    EXPECT_EQ(Component->GetFullUpdateCount(), FullBefore + 1);
    Component->EditMesh([](UE::Geometry::FDynamicMesh3&) {}, EDynamicMeshComponentRenderUpdateMode::NoUpdate);
    EXPECT_EQ(Heard, 2);
    EXPECT_EQ(Component->GetFullUpdateCount(), FullBefore + 1);
}

TEST(DynamicMeshComponent, ColourOverrideModesDrawWithTheDefaultVertexColourMaterial)
{
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    UMaterialInterface* Slot = NewObject<UMaterialInterface>(GetTransientPackage());
    UMaterialInterface* VertexColors = NewObject<UMaterialInterface>(GetTransientPackage());
    Component->ConfigureMaterialSet({Slot});
    UBaseDynamicMeshComponent::SetDefaultVertexColorMaterial(VertexColors);
    EXPECT_EQ(Component->GetRenderMaterial(0), Slot);
    Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
    EXPECT_EQ(Component->GetRenderMaterial(0), VertexColors);
    Component->bEnableColorModeMaterial = false;
    EXPECT_EQ(Component->GetRenderMaterial(0), Slot);
    UBaseDynamicMeshComponent::SetDefaultVertexColorMaterial(nullptr);
}
