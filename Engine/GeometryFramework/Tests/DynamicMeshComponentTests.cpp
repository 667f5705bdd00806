/*
 * Checks how a dynamic mesh component turns mesh changes and notifications into render updates,
 * and how its material and collision settings behave. A recording proxy is assigned to RenderProxy
 * in place of a renderer, so a test can read which partial updates were asked for, while
 * GetFullUpdateCount tells how many rebuilds were. The proxies are local variables, so the tests
 * that install one set RenderProxy back to null at their end.
 */
#include "Components/DynamicMeshComponent.h"

#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

namespace
{
// Overrides just the pure virtual call. The inherited vertex update forwards to it and so is
// recorded too, while the inherited triangle update returns false, which asks for a rebuild.
struct FRecordingProxy : IDynamicMeshRenderProxy
{
    std::vector<EMeshRenderAttributeFlags> Updates;
    void UpdateFromComponent(EMeshRenderAttributeFlags Flags) override { Updates.push_back(Flags); }
};
} // namespace

// Five notifications must each reach the proxy as one partial update with the right mask, and a
// general edit must bypass the proxy and count as a rebuild.
TEST(DynamicMeshComponent, EditsRouteToFullOrPartialUpdates)
{
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    FRecordingProxy Proxy;
    Component->RenderProxy = &Proxy;
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector(0, 0, 0), FVector(1, 2, 3));
    // The temporary mesh selects the move overload of SetMesh.
    Component->SetMesh(UE::Geometry::FDynamicMesh3(&Box.Generate()));
    EXPECT_EQ(Component->GetFullUpdateCount(), 1);
    // The box has half-extents 1, 2 and 3, and BoxExtent is also measured from the centre, so Z
    // gives 3 and not 6.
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
        // Ends the test on a wrong count, because front() on an empty vector is undefined.
        ASSERT_EQ(Proxy.Updates.size(), 1u);
        EXPECT_EQ(Proxy.Updates.front(), Case.Expected);
    }
    // Still the single rebuild from SetMesh: none of the five partial updates added one.
    EXPECT_EQ(Component->GetFullUpdateCount(), 1);
    // A general edit may change the triangles: the proxy is rebuilt, never patched.
    Proxy.Updates.clear();
    // The default arguments announce GeneralEdit with Unknown flags, which name no vertex data
    // that a partial update could carry.
    Component->GetDynamicMesh()->EditMesh([](auto& Mesh) { Mesh.RemoveTriangle(0); });
    EXPECT_TRUE(Proxy.Updates.empty());
    EXPECT_EQ(Component->GetFullUpdateCount(), 2);
    Component->RenderProxy = nullptr;
}

TEST(DynamicMeshComponent, MaterialSetAndComplexCollision)
{
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    // Slot 3 lies beyond the two slots configured next, so the count of 2 shows that extra slots
    // are removed and not just overwritten.
    Component->SetMaterial(3, nullptr);
    Component->ConfigureMaterialSet({nullptr, nullptr});
    EXPECT_EQ(Component->GetNumMaterials(), 2);
    Component->SetComplexAsSimpleCollisionEnabled(true, true);
    EXPECT_TRUE(Component->bEnableComplexCollision);
    EXPECT_EQ(Component->CollisionType, CTF_UseComplexAsSimple);
    EXPECT_FALSE(Component->IsCollisionPending());
    // With the second argument false the rebuild is left outstanding, so the collision reads as
    // pending, whereas true above left nothing pending.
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
    // No mesh has -1 triangles, so this value remaining would show that the listener never ran.
    int32 TrianglesSeen = -1;
    // The count is read during the broadcast, so matching it with the final count shows that the
    // edit was complete before it was announced.
    Component->GetDynamicMesh()->OnMeshChanged.AddLambda([&](UDynamicMesh* Mesh, const FDynamicMeshChangeInfo&) {
        ++Heard;
        TrianglesSeen = Mesh->GetTriangleCount();
    });
    // SetMesh has already added to the counter, so the checks below compare against this baseline.
    const int32 FullBefore = Component->GetFullUpdateCount();
    Component->EditMesh([](UE::Geometry::FDynamicMesh3& Mesh) { Mesh.RemoveTriangle(0); });
    EXPECT_EQ(Heard, 1);
    EXPECT_EQ(TrianglesSeen, Component->GetMesh()->TriangleCount());
    // The component's own listener stands aside: the edit rebuilds once, as its update mode says.
    EXPECT_EQ(Component->GetFullUpdateCount(), FullBefore + 1);
    // NoUpdate holds back the render update only: the listener still hears the edit, and the
    // rebuild count stays where it was.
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
    // This material is shared by the whole process, so the test sets it back to null at its end to
    // keep it out of other tests.
    UBaseDynamicMeshComponent::SetDefaultVertexColorMaterial(VertexColors);
    EXPECT_EQ(Component->GetRenderMaterial(0), Slot);
    Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups);
    EXPECT_EQ(Component->GetRenderMaterial(0), VertexColors);
    // The mode is still Polygroups here, so getting the slot material back shows that the flag
    // alone turns the replacement off.
    Component->bEnableColorModeMaterial = false;
    EXPECT_EQ(Component->GetRenderMaterial(0), Slot);
    UBaseDynamicMeshComponent::SetDefaultVertexColorMaterial(nullptr);
}

// Broadcasts hand-made change records and checks which of three answers each gets: a triangle
// update, a vertex update or a rebuild, or none of them when this component has already drawn the
// edit.
TEST(DynamicMeshComponent, RegionEditsRedrawTheirRegionAndEditsAlreadyDrawnRedrawNothing)
{
    struct FRegionProxy : FRecordingProxy
    {
        bool bAcceptTriangles = true;
        std::vector<int32> Triangles, Vertices;
        void UpdateVerticesFromComponent(EMeshRenderAttributeFlags Flags, const std::vector<int32>& MeshVertices) override
        {
            Updates.push_back(Flags);
            Vertices = MeshVertices;
        }
        // Leaves Updates untouched, so a triangle request shows up in the two lists alone and the
        // case expects Updates to be empty.
        bool UpdateTrianglesFromComponent(const std::vector<int32>& InTriangles, const std::vector<int32>& MovedVertices) override
        {
            Triangles = InTriangles;
            Vertices = MovedVertices;
            return bAcceptTriangles;
        }
    };
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    // Serves only as a different DrawnBy pointer; it gets no mesh or proxy.
    UDynamicMeshComponent* Other = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    FRegionProxy Proxy;
    Component->RenderProxy = &Proxy;
    UE::Geometry::FGridBoxMeshGenerator Box;
    Component->SetMesh(UE::Geometry::FDynamicMesh3(&Box.Generate()));

    using EFlags = EDynamicMeshAttributeChangeFlags;
    const std::vector<int32> RegionTriangles = {0, 3}, RegionVertices = {1, 2};
    // Combined through uint8 because the header defines no operator| for this enum. The result is
    // 2 | 4 = 6, while the matching render flags are 1 | 2 = 3, so the component has to translate
    // the bits and cannot just cast them.
    const EFlags Deformed = EFlags(uint8(EFlags::VertexPositions) | uint8(EFlags::NormalsTangents));
    struct FCase
    {
        const char* Name;
        EDynamicMeshChangeType Type;
        EFlags Flags;
        bool bRegion;
        const UObject* DrawnBy;
        bool bProxyAccepts;
        /** What the proxy is asked for: the region's triangles, its vertices alone, or a rebuild. */
        bool bTriangles, bVertices, bFullUpdate;
    };
    // The refused region expects both a triangle request and a rebuild, since the proxy is asked
    // first and its false return leads to the full update. The last two cases carry no region and
    // differ only in DrawnBy, which must suppress the redraw for the named component alone.
    const FCase Cases[] = {
        {"topology region", EDynamicMeshChangeType::GeneralEdit, EFlags::Unknown, true, nullptr, true, true, false, false},
        {"topology region the proxy refuses", EDynamicMeshChangeType::GeneralEdit, EFlags::Unknown, true, nullptr, false, true, false, true},
        {"deformed region", EDynamicMeshChangeType::DeformationEdit, Deformed, true, nullptr, true, false, true, false},
        {"drawn by this component", EDynamicMeshChangeType::GeneralEdit, EFlags::Unknown, false, Component, true, false, false, false},
        {"drawn by another component", EDynamicMeshChangeType::GeneralEdit, EFlags::Unknown, false, Other, true, false, false, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Assigning a fresh value clears the recorded lists but keeps the object's address, so
        // RenderProxy still points at it.
        Proxy = FRegionProxy();
        Proxy.bAcceptTriangles = Case.bProxyAccepts;
        const int32 FullBefore = Component->GetFullUpdateCount();
        // Fields not listed keep their defaults, so without a region both pointers stay null,
        // meaning that anything may have changed.
        FDynamicMeshChangeInfo Change{Case.Type, Case.Flags};
        if (Case.bRegion)
        {
            Change.RegionTriangles = &RegionTriangles;
            Change.RegionVertices = &RegionVertices;
        }
        Change.DrawnBy = Case.DrawnBy;
        // No mesh data is edited; only the record drives the component. The region vectors outlive
        // the call, as the pointers in the record require.
        Component->GetDynamicMesh()->BroadcastChange(Change);
        EXPECT_EQ(Proxy.Triangles, Case.bTriangles ? RegionTriangles : std::vector<int32>());
        EXPECT_EQ(Proxy.Vertices, Case.bTriangles || Case.bVertices ? RegionVertices : std::vector<int32>());
        EXPECT_EQ(Proxy.Updates, Case.bVertices ? std::vector<EMeshRenderAttributeFlags>{EMeshRenderAttributeFlags::Positions |
                                                                                          EMeshRenderAttributeFlags::VertexNormals}
                                                 : std::vector<EMeshRenderAttributeFlags>());
        EXPECT_EQ(Component->GetFullUpdateCount(), FullBefore + (Case.bFullUpdate ? 1 : 0));
    }
    Component->RenderProxy = nullptr;
}
