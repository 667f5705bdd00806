// Mirroring: a half sphere mirrored and welded along its cut becomes one closed sphere; an in-place
// mirror keeps the mesh facing outwards; a bad plane changes nothing.
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/SphereGenerator.h"
#include "MeshBoundaryLoops.h"
#include "Operations/MeshPlaneCut.h"
#include "Operations/Mirror/MeshMirror.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace UE::Geometry;

FDynamicMesh3 MakeSphere(double Radius)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 30;
    Sphere.NumTheta = 40;
    return FDynamicMesh3(&Sphere.Generate());
}

double SignedVolume(const FDynamicMesh3& Mesh)
{
    double Sum = 0.0;
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(T, A, B, C);
        // Mesh winding: the normal is (C - A) x (B - A).
        Sum += (A | (C ^ B)) / 6.0;
    }
    return Sum;
}

TEST(MeshMirror, HalfSphereWeldsIntoAClosedSphere)
{
    FDynamicMesh3 Full = MakeSphere(5.0);
    const double FullVolume = SignedVolume(Full);
    ASSERT_GT(FullVolume, 0.0);
    for (const bool bWeld : {true, false})
    {
        FDynamicMesh3 Half = Full;
        // A plane off the sphere's own rings, so that the cut makes a fresh border in the plane.
        FMeshPlaneCut Cut(&Half, FVector3d(0, 0.0, 0), FVector3d(1, 0.1, 0));
        ASSERT_TRUE(Cut.Cut());
        FMeshMirror Mirror(&Half, FVector3d(0, 0, 0), FVector3d(1, 0.1, 0));
        Mirror.bWeldAlongPlane = bWeld;
        const int32_t HalfTriangles = Half.TriangleCount();
        const FMeshMirrorResult Result = Mirror.MirrorAndAppend();
        ASSERT_TRUE(Result.IsOk());
        EXPECT_EQ(Half.TriangleCount(), 2 * HalfTriangles);
        EXPECT_TRUE(Half.CheckValidity());
        EXPECT_EQ(Half.IsClosed(), bWeld);
        EXPECT_EQ(FMeshBoundaryLoops(&Half).GetLoopCount(), bWeld ? 0 : 2);
        // Both halves face outwards: the volume is positive and about that of the sphere.
        EXPECT_NEAR(SignedVolume(Half), FullVolume, 0.02 * FullVolume);
        // Reflected normals point away from the centre as well.
        const FDynamicMeshNormalOverlay& Normals = *Half.Attributes()->PrimaryNormals();
        for (int32_t T : Half.TriangleIndicesItr())
        {
            const FIndex3i Tri = Half.GetTriangle(T);
            EXPECT_GT(FVector3d(Normals.GetElementAtVertex(T, Tri.A)) | Half.GetVertex(Tri.A), 0.0);
        }
    }
}

TEST(MeshMirror, InPlaceMirrorReflectsAndKeepsOrientation)
{
    FDynamicMesh3 Mesh = MakeSphere(2.0);
    for (int32_t V : Mesh.VertexIndicesItr()) Mesh.SetVertex(V, Mesh.GetVertex(V) + FVector3d(10, 0, 0));
    const double Volume = SignedVolume(Mesh);
    FMeshMirror Mirror(&Mesh, FVector3d(0, 0, 0), FVector3d(2, 0, 0));
    ASSERT_TRUE(Mirror.Mirror().IsOk());
    EXPECT_NEAR(Mesh.GetBounds().Center().X, -10.0, 1e-9);
    EXPECT_NEAR(SignedVolume(Mesh), Volume, 1e-9 * Volume);

    const int32_t Triangles = Mesh.TriangleCount();
    FMeshMirror Bad(&Mesh, FVector3d(0, 0, 0), FVector3d(0, 0, 0));
    EXPECT_EQ(Bad.MirrorAndAppend().Status, EMeshMirrorStatus::InvalidInput);
    EXPECT_EQ(Mesh.TriangleCount(), Triangles);
}
} // namespace
