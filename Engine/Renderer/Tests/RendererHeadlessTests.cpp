#include "Materials/MaterialRegistry.h"
#include "MeshRenderBuffers.h"
#include "SceneView.h"

#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

using UE::Geometry::FDynamicMesh3;

TEST(SceneView, ReversedDepthAndOpenGLConversion)
{
    FSceneViewDesc View;
    View.Location = FVector(-100, 0, 0);
    View.NearClipPlane = 10;
    View.ViewportSize = FIntPoint(200, 100);
    const FMatrix ViewProjection = View.GetViewProjectionMatrix();
    const FMatrix GL = ToOpenGLClip(ViewProjection);
    struct FCase { FVector World; double EngineDepth; double GLDepth; };
    const FCase Cases[] = {
        {FVector(-90, 0, 0), 1.0, 1.0},        // on the near plane
        {FVector(1.0e9, 0, 0), 0.0, -1.0},      // towards infinity
    };
    for (const FCase& Case : Cases)
    {
        const FVector4 Clip = ViewProjection.TransformPosition(Case.World);
        const FVector4 GLClip = GL.TransformPosition(Case.World);
        EXPECT_NEAR(Clip.Z / Clip.W, Case.EngineDepth, 1e-6);
        EXPECT_NEAR(GLClip.Z / GLClip.W, Case.GLDepth, 1e-6);
    }
    // Y right lands right of centre, Z up above it (pixel rows grow downwards).
    FVector2D Right, Up;
    ASSERT_TRUE(View.ProjectWorldToPixel(FVector(0, 50, 0), Right));
    ASSERT_TRUE(View.ProjectWorldToPixel(FVector(0, 0, 50), Up));
    EXPECT_GT(Right.X, 100.0);
    EXPECT_NEAR(Right.Y, 50.0, 1e-6);
    EXPECT_LT(Up.Y, 50.0);
    FVector2D Behind;
    EXPECT_FALSE(View.ProjectWorldToPixel(FVector(-200, 0, 0), Behind));
}

TEST(MaterialRegistry, ResolvesContentPathsWithOrWithoutObjectName)
{
    FMaterialRegistry& Registry = FMaterialRegistry::Get();
    UMaterial* Checker = Registry.FindMaterial("/Game/RuntimeToolsFrameworkMaterials/M_Checker.M_Checker");
    ASSERT_NE(Checker, nullptr);
    EXPECT_EQ(Checker, Registry.FindMaterial("/Game/RuntimeToolsFrameworkMaterials/M_Checker"));
    EXPECT_EQ(Checker->Shader, EMaterialShader::Checker);
    EXPECT_FLOAT_EQ(Checker->GetScalarParameterValue(FName("Density"), -1), 1.0f);
    EXPECT_EQ(LoadObject<UMaterial>(nullptr, "/Game/RuntimeToolsFrameworkMaterials/M_Checker"), Checker);
    EXPECT_EQ(Registry.FindMaterial("/Game/Missing/M_None"), nullptr);
    const char* Translucent[] = {"/MeshModelingToolsetExp/Materials/SelectionMaterial",
                                 "/Game/RuntimeToolsFrameworkMaterials/M_SectionPlane"};
    for (const char* Path : Translucent)
    {
        ASSERT_NE(Registry.FindMaterial(Path), nullptr) << Path;
        EXPECT_TRUE(Registry.FindMaterial(Path)->bTranslucent) << Path;
    }
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Checker, nullptr);
    Instance->SetScalarParameterValue(FName("Density"), 8.0f);
    EXPECT_FLOAT_EQ(Instance->GetScalarParameterValue(FName("Density")), 8.0f);
    EXPECT_FLOAT_EQ(Checker->GetScalarParameterValue(FName("Density")), 1.0f);
}

namespace
{
FDynamicMesh3 MakeBox()
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector(0, 0, 0), FVector(1, 1, 1));
    return FDynamicMesh3(&Box.Generate());
}
} // namespace

TEST(MeshRenderBuffers, SecondaryTrianglesFormTheirOwnRangeAndPartialUpdatesKeepTheOrder)
{
    FDynamicMesh3 Mesh = MakeBox();
    FMeshRenderBuildOptions Options;
    Options.bFlatShading = true;
    Options.SecondaryFilter = [](const FDynamicMesh3*, int32 TriangleID) { return TriangleID % 2 == 0; };
    FMeshRenderBuffers Buffers;
    Buffers.Build(Mesh, Options);
    ASSERT_EQ(Buffers.GetVertices().size(), size_t(Mesh.TriangleCount()) * 3);
    int32 SecondaryTriangles = 0;
    for (const FMeshDrawRange& Range : Buffers.GetRanges())
    {
        for (int32 Slot = Range.FirstVertex / 3; Slot < (Range.FirstVertex + Range.VertexCount) / 3; ++Slot)
        {
            EXPECT_EQ(Range.bSecondary, Buffers.GetTriangleOrder()[size_t(Slot)] % 2 == 0);
        }
        SecondaryTriangles += Range.bSecondary ? Range.VertexCount / 3 : 0;
    }
    EXPECT_EQ(SecondaryTriangles, (Mesh.TriangleCount() + 1) / 2);

    // Moving a vertex rewrites its corners, and flat normals follow the new positions.
    const int32 Slot = 0;
    const int32 TriangleID = Buffers.GetTriangleOrder()[Slot];
    const int32 VertexID = Mesh.GetTriangle(TriangleID).A;
    Mesh.SetVertex(VertexID, Mesh.GetVertex(VertexID) + FVector(0, 0, 5));
    ASSERT_TRUE(Buffers.UpdateVertexData(Mesh, Options, EMeshRenderAttributeFlags::Positions));
    EXPECT_FLOAT_EQ(Buffers.GetVertices()[0].Position[2], float(Mesh.GetVertex(VertexID).Z));
    const FVector3f Normal(Mesh.GetTriNormal(TriangleID));
    EXPECT_NEAR(Buffers.GetVertices()[1].Normal[0], Normal.X, 1e-5);
    EXPECT_NEAR(Buffers.GetVertices()[1].Normal[2], Normal.Z, 1e-5);

    // A changed topology refuses the partial update.
    Mesh.RemoveTriangle(TriangleID);
    EXPECT_FALSE(Buffers.UpdateVertexData(Mesh, Options, EMeshRenderAttributeFlags::Positions));
}

TEST(MeshRenderBuffers, PolygroupColoursDifferBetweenGroups)
{
    FDynamicMesh3 Mesh = MakeBox();
    FMeshRenderBuildOptions Options;
    Options.ColorMode = EDynamicMeshComponentColorOverrideMode::Polygroups;
    FMeshRenderBuffers Buffers;
    Buffers.Build(Mesh, Options);
    for (size_t Slot = 0; Slot < Buffers.GetTriangleOrder().size(); ++Slot)
    {
        const FColor Expected = FMeshRenderBuffers::GetGroupColor(Mesh.GetTriangleGroup(Buffers.GetTriangleOrder()[Slot]));
        EXPECT_EQ(Buffers.GetVertices()[Slot * 3].Color[0], Expected.R);
    }
    EXPECT_NE(FMeshRenderBuffers::GetGroupColor(1).R * 65536 + FMeshRenderBuffers::GetGroupColor(1).G * 256 + FMeshRenderBuffers::GetGroupColor(1).B,
              FMeshRenderBuffers::GetGroupColor(2).R * 65536 + FMeshRenderBuffers::GetGroupColor(2).G * 256 + FMeshRenderBuffers::GetGroupColor(2).B);
}
