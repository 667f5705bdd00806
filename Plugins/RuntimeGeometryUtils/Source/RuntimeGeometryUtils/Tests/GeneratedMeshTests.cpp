/*
 * Exercises a generated mesh from creation through appending spheres, resetting, reading OBJ files
 * and editing in place. Each test makes its own object and judges it through GetMesh(), with
 * Centroid and RadiusRange reducing the vertices to a position and a size. The append transform is
 * the state that links the calls: it acts on appends made after it is set and lasts until it is
 * cleared, the mesh is reset or a file is read successfully. The file tests first give the object
 * a sphere and a moved transform, so that both replacing and keeping can be seen.
 */
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "TestOBJFiles.h"
#include "UObject/Class.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace UE::Geometry;

namespace
{
UGeneratedMesh* MakeGeneratedMesh() { return NewObject<UGeneratedMesh>(GetTransientPackage()); }

// Averages the vertices without weighting by area, which finds the centre of these spheres because
// their vertices are spread evenly around it. The mesh must have vertices, since the sum is
// divided by their count.
FVector3d Centroid(const FDynamicMesh3& Mesh)
{
    FVector3d Sum = FVector3d::Zero();
    for (const int32_t V : Mesh.VertexIndicesItr()) Sum += Mesh.GetVertex(V);
    return Sum / double(Mesh.VertexCount());
}

// Smallest and largest distance of any vertex from Centre.
std::pair<double, double> RadiusRange(const FDynamicMesh3& Mesh, const FVector3d& Centre)
{
    // The starting values lose to any real distance; a mesh without vertices would return them
    // unchanged, as {1e300, 0}.
    double Min = 1e300, Max = 0;
    for (const int32_t V : Mesh.VertexIndicesItr())
    {
        const double D = (Mesh.GetVertex(V) - Centre).Length();
        Min = std::min(Min, D);
        Max = std::max(Max, D);
    }
    return {Min, Max};
}

TEST(GeneratedMesh, NewObjectIsEmptyWithGroupsAttributesAndIdentityTransform)
{
    UClass* Class = UGeneratedMesh::StaticClass();
    EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_Transient));
    EXPECT_EQ(Class->GetPathName(), "/Script/RuntimeGeometryUtils.GeneratedMesh");

    const UGeneratedMesh* Generated = MakeGeneratedMesh();
    EXPECT_EQ(Generated->GetMesh().VertexCount(), 0);
    EXPECT_TRUE(Generated->GetMesh().HasTriangleGroups());
    EXPECT_TRUE(Generated->GetMesh().HasAttributes());
    EXPECT_TRUE(Generated->GetAppendTransform().Equals(FTransform::Identity));
}

TEST(GeneratedMesh, AppendSphereCountsAndRadius)
{
    struct FCase
    {
        // The expected counts follow Slices * (Stacks - 2) + 2 vertices and 2 * Slices * (Stacks -
        // 2) triangles. For 16 x 8 that is 16 * 6 + 2 = 98 and 2 * 16 * 6 = 192; for 2 x 2, raised
        // to 3 x 3, it is 5 and 6.
        int32 Slices, Stacks, Vertices, Triangles;
    };
    // Counts below 3 are raised to 3.
    const FCase Cases[] = {{2, 2, 5, 6}, {3, 3, 5, 6}, {-4, 0, 5, 6}, {16, 8, 98, 192}, {5, 4, 12, 20}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Slices << " x " << Case.Stacks);
        UGeneratedMesh* Generated = MakeGeneratedMesh();
        EXPECT_EQ(Generated->AppendSphere(25.0f, Case.Slices, Case.Stacks), Generated);
        const FDynamicMesh3& Mesh = Generated->GetMesh();
        EXPECT_EQ(Mesh.VertexCount(), Case.Vertices);
        EXPECT_EQ(Mesh.TriangleCount(), Case.Triangles);
        EXPECT_TRUE(Mesh.IsClosed());
        const auto [MinR, MaxR] = RadiusRange(Mesh, FVector3d::Zero());
        EXPECT_NEAR(MinR, 25.0, 1e-4);
        EXPECT_NEAR(MaxR, 25.0, 1e-4);
        // The sphere carries its normals and UVs into the generated mesh.
        const FDynamicMeshNormalOverlay* Normals = Mesh.Attributes()->PrimaryNormals();
        // As many normals as vertices means that the triangles around a vertex share one element.
        EXPECT_EQ(Normals->ElementCount(), Case.Vertices);
        EXPECT_TRUE(Normals->IsSetTriangle(0));
        EXPECT_TRUE(Mesh.CheckValidity());
    }
}

TEST(GeneratedMesh, AppendTransformPlacesLaterPrimitivesUntilCleared)
{
    UGeneratedMesh* Generated = MakeGeneratedMesh();
    // Scale acts before translation: the radius grows from 10 to 20 and the centre lands at 100,
    // not at 200.
    const FTransform Moved(FQuat::Identity, FVector(100, 0, 0), FVector(2, 2, 2));
    Generated->SetAppendTransform(Moved)->AppendSphere(10.0f, 12, 8);
    // A copy, not a reference, because Generated is reset below while First is still needed for
    // its vertex count.
    FDynamicMesh3 First = Generated->GetMesh();
    EXPECT_LT((Centroid(First) - FVector3d(100, 0, 0)).Length(), 1e-6);
    const auto [MinR, MaxR] = RadiusRange(First, FVector3d(100, 0, 0));
    EXPECT_NEAR(MinR, 20.0, 1e-4);
    EXPECT_NEAR(MaxR, 20.0, 1e-4);
    // Normals were carried along: the element at a vertex still points away from the centre.
    const FDynamicMeshNormalOverlay* Normals = First.Attributes()->PrimaryNormals();
    const int32_t Vertex = First.GetTriangle(0).A;
    const FVector3f Normal = Normals->GetElement(Normals->GetElementIDAtVertex(0, Vertex));
    const FVector3d Outward = (First.GetVertex(Vertex) - FVector3d(100, 0, 0)).GetSafeNormal();
    // The dot product is 1 only if the normal kept unit length and points straight out, so a
    // normal left scaled by 2 would fail as well.
    EXPECT_NEAR(FVector3d(Normal.X, Normal.Y, Normal.Z).Dot(Outward), 1.0, 1e-5);

    Generated->ClearAppendTransform()->ResetMesh()->AppendSphere(10.0f, 12, 8);
    EXPECT_LT(Centroid(Generated->GetMesh()).Length(), 1e-6);

    // Appending adds to what is there; the transform does not touch earlier triangles.
    Generated->SetAppendTransform(FTransform(FVector(0, 50, 0)))->AppendSphere(10.0f, 12, 8);
    EXPECT_EQ(Generated->GetMesh().VertexCount(), 2 * First.VertexCount());
    // Equal numbers of vertices around (0, 0, 0) and (0, 50, 0) average to y = 25; had the first
    // sphere moved too, the result would be 50.
    EXPECT_LT((Centroid(Generated->GetMesh()) - FVector3d(0, 25, 0)).Length(), 1e-6);
}

TEST(GeneratedMesh, ResetMeshEmptiesAndResetsTheTransform)
{
    UGeneratedMesh* Generated = MakeGeneratedMesh();
    // Without a transform other than identity and some geometry, the checks after the reset would
    // pass even if it did nothing.
    Generated->SetAppendTransform(FTransform(FVector(1, 2, 3)))->AppendSphere(1.0f, 8, 6);
    EXPECT_EQ(Generated->ResetMesh(), Generated);
    EXPECT_EQ(Generated->GetMesh().VertexCount(), 0);
    EXPECT_EQ(Generated->GetMesh().TriangleCount(), 0);
    EXPECT_TRUE(Generated->GetMesh().HasTriangleGroups());
    EXPECT_TRUE(Generated->GetMesh().HasAttributes());
    EXPECT_TRUE(Generated->GetAppendTransform().Equals(FTransform::Identity));
}

TEST(GeneratedMesh, ReadMeshFromFileReplacesTheMeshAndResetsTheTransform)
{
    FTestOBJFiles Files;
    const std::string Path = Files.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    for (const bool bFlip : {false, true})
    {
        UGeneratedMesh* Generated = MakeGeneratedMesh();
        Generated->SetAppendTransform(FTransform(FVector(7, 0, 0)))->AppendSphere(1.0f, 8, 6);
        ASSERT_TRUE(Generated->ReadMeshFromFile(Path, bFlip));
        const FDynamicMesh3& Mesh = Generated->GetMesh();
        EXPECT_EQ(Mesh.VertexCount(), 3);
        ASSERT_EQ(Mesh.TriangleCount(), 1);
        // OBJ indices start at 1, so "f 1 2 3" becomes (0, 1, 2); flipping swaps the last two
        // corners, which reverses the winding.
        EXPECT_EQ(Mesh.GetTriangle(0), bFlip ? FIndex3i(0, 2, 1) : FIndex3i(0, 1, 2));
        EXPECT_TRUE(Mesh.HasAttributes());
        // The file gives no colours, yet the mesh must have them enabled after reading.
        EXPECT_TRUE(Mesh.HasVertexColors());
        EXPECT_TRUE(Generated->GetAppendTransform().Equals(FTransform::Identity));
    }
}

// A readable file is a success even when none of its faces makes a triangle: its points replace the mesh.
TEST(GeneratedMesh, ReadMeshFromFileWithoutUsableTrianglesKeepsThePoints)
{
    FTestOBJFiles Files;
    struct FCase
    {
        const char* Name;
        const char* Text;
        int32_t Vertices;
    };
    // In the second row the face names point 9 of 3, so the face is dropped while the three points
    // stay.
    const FCase Cases[] = {
        {"points only", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", 3},
        {"faces past the last point", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", 3},
        {"empty file", "", 0},
    };
    for (const FCase& Case : Cases)
    {
        UGeneratedMesh* Generated = MakeGeneratedMesh();
        Generated->SetAppendTransform(FTransform(FVector(7, 0, 0)))->AppendSphere(1.0f, 8, 6);
        // Each case writes over the same file name, so the file must be read before the next case
        // starts.
        ASSERT_TRUE(Generated->ReadMeshFromFile(Files.Write("points.obj", Case.Text), false)) << Case.Name;
        EXPECT_EQ(Generated->GetMesh().VertexCount(), Case.Vertices) << Case.Name;
        EXPECT_EQ(Generated->GetMesh().TriangleCount(), 0) << Case.Name;
        EXPECT_TRUE(Generated->GetMesh().HasAttributes()) << Case.Name;
    }
}

TEST(GeneratedMesh, ReadMeshFromFileFailureKeepsEverything)
{
    FTestOBJFiles Files;
    // One path names no file and one names an existing folder, so a check that the path exists
    // would not be enough.
    const std::string Paths[] = {Files.Missing(), Files.MakeFolder("folder.obj"), ""};
    for (const std::string& Path : Paths)
    {
        SCOPED_TRACE(Path);
        UGeneratedMesh* Generated = MakeGeneratedMesh();
        const FTransform Moved(FVector(7, 0, 0));
        Generated->SetAppendTransform(Moved)->AppendSphere(1.0f, 8, 6);
        const int32_t Vertices = Generated->GetMesh().VertexCount();

        // Capturing starts after the setup, so the warning that is found can only come from the
        // read.
        FCapturedLog Log;
        EXPECT_FALSE(Generated->ReadMeshFromFile(Path, false));
        EXPECT_TRUE(Log.Contains("Error reading mesh file " + Path, ELogVerbosity::Warning));
        EXPECT_EQ(Generated->GetMesh().VertexCount(), Vertices);
        EXPECT_TRUE(Generated->GetAppendTransform().Equals(Moved));
    }
}

TEST(GeneratedMesh, EditMeshInPlaceHandsOutTheOwnedMesh)
{
    UGeneratedMesh* Generated = MakeGeneratedMesh();
    int32 Calls = 0;
    // The count shows that the callback runs once and before EditMeshInPlace returns; the added
    // vertex shows that it worked on the object's own mesh and not on a copy.
    Generated->EditMeshInPlace([&](FDynamicMesh3& Mesh) {
        ++Calls;
        Mesh.AppendVertex(FVector3d(1, 2, 3));
    });
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Generated->GetMesh().VertexCount(), 1);
}
} // namespace
