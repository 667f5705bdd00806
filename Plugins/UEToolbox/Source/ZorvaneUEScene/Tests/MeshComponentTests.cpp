/*
 * Follows dense meshes into render buffers and scene proxies, and checks the components and actors
 * that own them. The buffer tests call Build on small hand-made meshes. The component tests create
 * proxies directly and hold them in a unique_ptr, since no scene takes them over; uploads and
 * releases are queued as render commands, so FlushRenderingCommands must run before an upload is
 * checked and again after a proxy is destroyed.
 */
#include "MeshComponents/ZVDenseMeshSceneProxy.h"
#include "MeshComponents/ZVMeshActor.h"
#include "MeshComponents/ZVMultiFrameMeshActor.h"
#include "MeshComponents/ZVMultiFrameMeshSceneProxy.h"
#include "Materials/Material.h"
#include "Rendering/RenderCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Two triangles over the square (0,0)-(1,1) sharing the edge 1-2, every corner facing +Z, unless the
// second triangle's normals are tilted so that the shared edge becomes a hard edge.
ZV::DenseMesh MakeQuad(bool bHardSharedEdge = false)
{
    ZV::DenseMesh Mesh;
    Mesh.Positions.resize(4);
    Mesh.Positions[0] = {0, 0, 0};
    Mesh.Positions[1] = {1, 0, 0};
    Mesh.Positions[2] = {0, 1, 0};
    Mesh.Positions[3] = {1, 1, 0};
    Mesh.Triangles.resize(2);
    Mesh.Triangles[0] = {0, 1, 2};
    // Runs the shared edge from 2 to 1, against the first triangle's 1 to 2, so both triangles
    // face the same way.
    Mesh.Triangles[1] = {2, 1, 3};
    // Attributes are stored per corner, three for each triangle: corner 3 * t + k belongs to slot
    // k of triangle t, which makes six for two triangles.
    Mesh.CornerNormals.resize(6);
    Mesh.CornerUVs.resize(6);
    Mesh.CornerColors.resize(6);
    for (size_t Corner = 0; Corner < 6; ++Corner)
    {
        // Corners 3 to 5 are the second triangle's. A tilt of 0.6 gives Z = sqrt(1 - 0.36) = 0.8,
        // so the normal stays unit length.
        const float Tilt = (bHardSharedEdge && Corner >= 3) ? 0.6f : 0.0f;
        Mesh.CornerNormals[Corner] = {Tilt, 0.0f, std::sqrt(1.0f - Tilt * Tilt)};
        Mesh.CornerUVs[Corner] = {0.25f, 0.5f};
        Mesh.CornerColors[Corner] = {10, 20, 30, 255};
    }
    return Mesh;
}

// Leaves the corner normals, UVs and colors empty, which the proxy tests show to be accepted. The
// height ends up in every vertex's Z and so identifies the frame.
ZV::DenseMesh MakeTriangleFrame(double Height)
{
    ZV::DenseMesh Mesh;
    Mesh.Positions.resize(3);
    Mesh.Positions[0] = {0, 0, Height};
    Mesh.Positions[1] = {1, 0, Height};
    Mesh.Positions[2] = {0, 1, Height};
    Mesh.Triangles.resize(1);
    Mesh.Triangles[0] = {0, 1, 2};
    return Mesh;
}

// Turns signed bytes back into fractions of 127. Packing rounds each component, hence the loose
// tolerance; the fourth byte is no part of the vector and is left out.
bool IsUnitPacked(const int8 V[4], float Tolerance = 0.03f)
{
    const float X = V[0] / 127.0f, Y = V[1] / 127.0f, Z = V[2] / 127.0f;
    return std::abs(std::sqrt(X * X + Y * Y + Z * Z) - 1.0f) < Tolerance;
}
}

TEST(ZVMeshRenderBuffers, CornerCacheSharesVerticesOnlyWhenEveryAttributeAgrees)
{
    struct FCase
    {
        bool bHardEdge;
        int32 ExpectedVertices;
    };
    // With equal normals, the second triangle's corners at positions 2 and 1 reuse the first
    // triangle's vertices, leaving 4. With the hard edge those normals differ and nothing is
    // shared, so all 6 corners keep a vertex.
    for (const FCase& Case : {FCase{false, 4}, FCase{true, 6}})
    {
        const ZV::DenseMesh Mesh = MakeQuad(Case.bHardEdge);
        FZVMeshRenderBuffers Buffers;
        ASSERT_TRUE(Buffers.Build(Mesh));
        EXPECT_EQ(Buffers.GetVertexCount(), Case.ExpectedVertices) << "hard edge " << Case.bHardEdge;
        ASSERT_EQ(Buffers.Indices.size(), 6u);
        EXPECT_EQ(Buffers.GetTriangleCount(), 2);
        // Every index must reproduce its corner's position and attributes.
        for (size_t Corner = 0; Corner < 6; ++Corner)
        {
            const uint32 Vertex = Buffers.Indices[Corner];
            const ZV::Index3i& T = Mesh.Triangles[Corner / 3];
            // Corner 4, for example, is slot 1 of triangle 1 (2, 1, 3), so it must lead back to
            // position 1.
            const int32 PositionIndex = Corner % 3 == 0 ? T.a : Corner % 3 == 1 ? T.b : T.c;
            EXPECT_EQ(Buffers.Positions[Vertex].X, float(Mesh.Positions[size_t(PositionIndex)].x));
            EXPECT_EQ(Buffers.Positions[Vertex].Y, float(Mesh.Positions[size_t(PositionIndex)].y));
            EXPECT_EQ(Buffers.TangentsUVs[Vertex].UV[0], 0.25f);
            EXPECT_EQ(Buffers.TangentsUVs[Vertex].UV[1], 0.5f);
            EXPECT_EQ(Buffers.Colors[Vertex], (std::array<uint8, 4>{10, 20, 30, 255}));
            // A normal X of 0.6 packs to 76 of 127, about 0.598, so the comparison needs the
            // tolerance.
            EXPECT_NEAR(Buffers.TangentsUVs[Vertex].TangentZ[0] / 127.0f, Mesh.CornerNormals[Corner].x, 0.01f);
        }
    }
}

TEST(ZVMeshRenderBuffers, MalformedMeshesAreRefusedWithEmptyStreams)
{
    ZV::DenseMesh OutOfRange = MakeQuad();
    // Index 4 is the first past the four positions. The bad triangle follows a good one, so a
    // refusal must also leave nothing of the good one behind.
    OutOfRange.Triangles[1] = {2, 1, 4};
    ZV::DenseMesh Negative = MakeQuad();
    Negative.Triangles[0] = {-1, 1, 2};
    ZV::DenseMesh ShortNormals = MakeQuad();
    // Five normals for six corners: neither absent nor complete, so they cannot be matched to
    // corners.
    ShortNormals.CornerNormals.resize(5);
    for (const ZV::DenseMesh* Mesh : {&OutOfRange, &Negative, &ShortNormals})
    {
        FZVMeshRenderBuffers Buffers;
        EXPECT_FALSE(Buffers.Build(*Mesh));
        EXPECT_EQ(Buffers.GetVertexCount(), 0);
        EXPECT_TRUE(Buffers.Indices.empty());
    }
}

TEST(ZVMeshRenderBuffers, TangentFrameIsOrthonormalOnBothHemispheres)
{
    // Covers both poles, a slanted normal on each side and one on the equator, since building a
    // tangent from a normal alone can break down at particular directions.
    const ZV::Vector3f Normals[] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}, {0, -0.6f, -0.8f}, {1, 0, 0}};
    for (const ZV::Vector3f& N : Normals)
    {
        const FPackedTangentUVVertex Packed = PackTangentFrame(N, {0, 0});
        EXPECT_TRUE(IsUnitPacked(Packed.TangentX));
        EXPECT_TRUE(IsUnitPacked(Packed.TangentZ));
        // Dots the unpacked tangent with the original normal, so only the tangent's rounding
        // enters and the tolerance can stay small.
        const float Dot = (Packed.TangentX[0] * N.x + Packed.TangentX[1] * N.y + Packed.TangentX[2] * N.z) / 127.0f;
        EXPECT_NEAR(Dot, 0.0f, 0.02f) << N.x << " " << N.y << " " << N.z;
        // The fourth byte carries the sign of the bitangent, so it must be full scale either way,
        // never zero.
        EXPECT_EQ(std::abs(int(Packed.TangentZ[3])), 127);
    }
}

TEST(ZVMeshComponent, ProxyUploadsThroughRenderCommandsAndMatchesTheMesh)
{
    UZVMeshComponent* Component = NewObject<UZVMeshComponent>();
    EXPECT_EQ(Component->CreateSceneProxy(), nullptr) << "an empty mesh draws nothing";

    *Component->Mesh = MakeQuad();
    std::unique_ptr<FPrimitiveSceneProxy> Proxy(Component->CreateSceneProxy());
    auto* Dense = dynamic_cast<FZVDenseMeshSceneProxy*>(Proxy.get());
    ASSERT_NE(Dense, nullptr);
    // The buffers belong to the proxy, so this pointer must not be used after the reset below.
    const FZVMeshRenderBuffers* Buffers = Dense->GetRenderBuffers();
    ASSERT_NE(Buffers, nullptr);
    EXPECT_FALSE(Buffers->GPU.IsUploaded()) << "the upload waits for the render commands";
    FlushRenderingCommands();
    EXPECT_TRUE(Buffers->GPU.IsUploaded());
    EXPECT_EQ(Buffers->GPU.GetUploadedIndexCount(), 6);
    EXPECT_EQ(Buffers->GetVertexCount(), 4);
    EXPECT_FALSE(Dense->UsesDynamicDrawPath());
    Proxy.reset();
    FlushRenderingCommands();  // the buffers' release
}

TEST(ZVMeshComponent, BoundsAreTransformedThenScaled)
{
    UZVMeshComponent* Component = NewObject<UZVMeshComponent>();
    EXPECT_EQ(Component->CalcBounds(FTransform::Identity).SphereRadius, 0.0) << "invalid bounds";
    Component->LocalBounds = FBox(FVector(-1, -1, -1), FVector(1, 1, 1));
    Component->BoundsScale = 2.0f;
    // The box moves to X = 10 first, then its half size 1 doubles to 2 around that centre; the
    // origin itself is not scaled. The sphere around a half size of 1 has radius sqrt(3), doubled
    // to about 3.46.
    const FBoxSphereBounds Bounds = Component->CalcBounds(FTransform(FVector(10, 0, 0)));
    EXPECT_DOUBLE_EQ(Bounds.Origin.X, 10.0);
    EXPECT_DOUBLE_EQ(Bounds.BoxExtent.X, 2.0);
    EXPECT_NEAR(Bounds.SphereRadius, 2.0 * std::sqrt(3.0), 1e-9);
}

class ZVMultiFrameMeshComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Component = NewObject<UZVMultiFrameMeshComponent>();
        for (int32 Frame = 0; Frame < 3; ++Frame)
        {
            // Frame N lies at height N, which lets a test recognise a frame by its Z.
            Component->Frames.push_back(MakeTriangleFrame(Frame));
        }
    }
    UZVMultiFrameMeshComponent* Component = nullptr;
};

TEST_F(ZVMultiFrameMeshComponentTest, FrameSelectionFollowsOverrideThenCurrentIndex)
{
    struct FCase
    {
        int32 Current;
        int32 Override;
        int32 ExpectedCurrent;
        int32 ExpectedOverride;
        int32 ExpectedVisible;
    };
    // With three frames, a current index of 10 clamps to 2 and -4 to 0, while an override of 7
    // shows frame 1 and an override of 3 shows frame 0. The override is stored as given and
    // wrapped only when read; any negative value is stored as -1.
    const FCase Cases[] = {
        {1, -1, 1, -1, 1}, {10, -1, 2, -1, 2}, {-4, -1, 0, -1, 0}, {0, 7, 0, 7, 1}, {2, -5, 2, -1, 2}, {1, 3, 1, 3, 0},
    };
    for (const FCase& Case : Cases)
    {
        Component->SetCurrentFrameIndex(Case.Current);
        Component->SetOverrideFrameIndex(Case.Override);
        EXPECT_EQ(Component->GetCurrentFrameIndex(), Case.ExpectedCurrent);
        EXPECT_EQ(Component->OverrideFrameIndex, Case.ExpectedOverride);
        EXPECT_EQ(Component->GetVisibleFrameIndex(), Case.ExpectedVisible);
        // Cleared so that the next case's current index is set with no override in force.
        Component->ClearOverrideFrameIndex();
        EXPECT_EQ(Component->OverrideFrameIndex, -1);
    }
    Component->Frames.clear();
    // An override is accepted even without frames; the visible index must then be 0 without taking
    // a modulo by zero.
    Component->SetOverrideFrameIndex(5);
    EXPECT_EQ(Component->GetVisibleFrameIndex(), 0) << "no frames";
    Component->SetCurrentFrameIndex(4);
    EXPECT_EQ(Component->GetCurrentFrameIndex(), 0);
}

TEST_F(ZVMultiFrameMeshComponentTest, FrameChangesReachTheProxyWithoutRebuildingIt)
{
    // Set before the proxy is made, to show that a new proxy starts at the component's visible
    // frame instead of at 0.
    Component->SetCurrentFrameIndex(1);
    std::unique_ptr<FPrimitiveSceneProxy> Proxy(Component->CreateSceneProxy());
    auto* MultiFrame = dynamic_cast<FZVMultiFrameMeshSceneProxy*>(Proxy.get());
    ASSERT_NE(MultiFrame, nullptr);
    // Attached by hand, as no scene does it here; frame changes reach the proxy through this
    // member.
    Component->SceneProxy = MultiFrame;
    EXPECT_EQ(MultiFrame->GetVisibleFrame(), 1);
    ASSERT_EQ(MultiFrame->GetNumFrames(), 3);
    FlushRenderingCommands();
    // All frames must be on the GPU, not just the visible one, or switching frames would need
    // another upload.
    for (int32 Frame = 0; Frame < 3; ++Frame)
    {
        EXPECT_TRUE(MultiFrame->GetFrameBuffers(Frame)->GPU.IsUploaded());
        EXPECT_EQ(MultiFrame->GetFrameBuffers(Frame)->Positions[0].Z, float(Frame));
        EXPECT_EQ(MultiFrame->GetFrameBuffers(Frame)->Material.Get(), Component->BaseMaterial.Get());
    }
    Component->SetOverrideFrameIndex(5);
    // 5 modulo 3 frames; the same proxy answers, with no new one created.
    EXPECT_EQ(MultiFrame->GetVisibleFrame(), 2);
    Component->ClearOverrideFrameIndex();
    EXPECT_EQ(MultiFrame->GetVisibleFrame(), 1);
    Component->SetCurrentFrameIndex(0);
    EXPECT_EQ(MultiFrame->GetVisibleFrame(), 0);
    // Detached first, because the unique_ptr is about to delete the proxy and the component would
    // be left with a dangling pointer.
    Component->SceneProxy = nullptr;
    Proxy.reset();
    FlushRenderingCommands();
}

TEST_F(ZVMultiFrameMeshComponentTest, OnlySlotZeroHoldsAMaterial)
{
    ASSERT_NE(Component->BaseMaterial.Get(), nullptr) << "the default surface material";
    UMaterial* Other = NewObject<UMaterial>();
    // Slot 1 does not exist: setting it must leave BaseMaterial alone, and reading it gives null.
    Component->SetMaterial(1, Other);
    EXPECT_NE(Component->BaseMaterial.Get(), Other);
    EXPECT_EQ(Component->GetMaterial(1), nullptr);
    Component->SetMaterial(0, Other);
    EXPECT_EQ(Component->BaseMaterial.Get(), Other);
    EXPECT_EQ(Component->GetMaterial(0), Other);

    Component->Frames.clear();
    EXPECT_EQ(Component->CreateSceneProxy(), nullptr);
    Component->Frames.push_back(ZV::DenseMesh());
    // A drawable second frame does not help, since the first frame alone decides whether a proxy
    // is made.
    Component->Frames.push_back(MakeTriangleFrame(0));
    EXPECT_EQ(Component->CreateSceneProxy(), nullptr) << "the first frame has no triangles";
}

TEST(ZVMeshActors, RootIsAMovableBlockingComponentWithoutOverlaps)
{
    AZVMeshActor* MeshActor = NewObject<AZVMeshActor>();
    AZVMultiFrameMeshActor* FrameActor = NewObject<AZVMultiFrameMeshActor>();
    // The casts to the shared base let one loop hold both actors to the same defaults.
    for (UMeshComponent* Component : {static_cast<UMeshComponent*>(MeshActor->GetMeshComponent()),
                                      static_cast<UMeshComponent*>(FrameActor->GetMeshComponent())})
    {
        ASSERT_NE(Component, nullptr);
        EXPECT_EQ(Component->GetFName(), FName("MeshComponent"));
        EXPECT_EQ(Component->Mobility, EComponentMobility::Movable);
        EXPECT_FALSE(Component->GetGenerateOverlapEvents());
        EXPECT_EQ(Component->GetCollisionProfileName(), FName("BlockAll"));
    }
    EXPECT_EQ(MeshActor->GetRootComponent(), MeshActor->GetMeshComponent());
    EXPECT_EQ(FrameActor->GetRootComponent(), FrameActor->GetMeshComponent());
}
