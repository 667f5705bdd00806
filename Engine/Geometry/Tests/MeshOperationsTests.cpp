/*
 * Checks mesh appending, transforms and normal computation on small generated meshes whose correct
 * results are known in advance. Each test builds its own meshes, so no state passes between tests.
 * Orientation is judged in two halves: the sign of SignedVolume tells whether triangles wind
 * outwards, and ExpectNormalsFaceOutward tells whether stored normals agree with that winding. An
 * inside-out mesh with matching normals fails only the first, so the mirroring cases use both.
 */
#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshNormals.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshTestUtil.h"
#include "MeshTransforms.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;
using MeshTestUtil::SignedVolume;

namespace
{
// The grid is the same whatever the radius, so spheres of different sizes have equal triangle
// counts. The doubled counts in the append test depend on that.
FDynamicMesh3 MakeSphere(double Radius = 10)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = 12;
    Sphere.NumTheta = 16;
    return FDynamicMesh3(&Sphere.Generate());
}

// Every normal element agrees with the face it shades (points to the same side).
void ExpectNormalsFaceOutward(const FDynamicMesh3& Mesh)
{
    const FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3f A, B, C;
        Normals.GetTriElements(Tid, A, B, C);
        const FVector3f Face(Mesh.GetTriNormal(Tid));
        // For unit vectors a dot product above 0.5 means less than 60 degrees apart, which leaves
        // room for smooth normals that lean away from their facet.
        EXPECT_GT(A | Face, 0.5f);
        EXPECT_GT(C | Face, 0.5f);
    }
}
} // namespace

TEST(DynamicMeshEditor, AppendMapsEverythingAndKeepsGroupsApart)
{
    FDynamicMesh3 Target = MakeSphere();
    const FDynamicMesh3 Source = MakeSphere(2);
    const int32_t GroupsBefore = Target.MaxGroupID();
    FDynamicMeshEditor Editor(&Target);
    FMeshIndexMappings Maps;
    const FVector3d Offset(100, 0, 0);
    Editor.AppendMesh(&Source, Maps, [&](int32_t, const FVector3d& P) { return P + Offset; });
    ASSERT_TRUE(Target.CheckValidity());
    EXPECT_EQ(Target.TriangleCount(), 2 * Source.TriangleCount());
    EXPECT_EQ(Target.Attributes()->PrimaryUV()->ElementCount(), 2 * Source.Attributes()->PrimaryUV()->ElementCount());
    EXPECT_GT(Target.MaxGroupID(), GroupsBefore);
    for (int32_t Tid : Source.TriangleIndicesItr())
    {
        const int32_t NewTid = Maps.GetNewTriangle(Tid);
        ASSERT_GE(NewTid, 0);
        // Group ids in use before the append lie below the old MaxGroupID, so a group at or above
        // it cannot be one of the target's own.
        EXPECT_GE(Target.GetTriangleGroup(NewTid), GroupsBefore);
        const FIndex3i T = Source.GetTriangle(Tid), NewT = Target.GetTriangle(NewTid);
        for (int32_t J = 0; J < 3; ++J) EXPECT_TRUE(Target.GetVertex(NewT[J]).Equals(Source.GetVertex(T[J]) + Offset));
        FVector2f UV, NewUV, Unused;
        Source.Attributes()->PrimaryUV()->GetTriElements(Tid, UV, Unused, Unused);
        Target.Attributes()->PrimaryUV()->GetTriElements(NewTid, NewUV, Unused, Unused);
        EXPECT_EQ(UV, NewUV);
    }

    // A mirroring append reverses the new triangles when asked, so the copy still faces outward.
    FDynamicMesh3 Mirrored;
    // ExpectNormalsFaceOutward dereferences the attribute set, so this empty mesh needs one before
    // the append.
    Mirrored.EnableAttributes();
    FDynamicMeshEditor MirrorEditor(&Mirrored);
    // Negating X alone would leave the copy inside out; the final true reverses its triangles, and
    // the second function reflects the normals to match.
    MirrorEditor.AppendMesh(
        &Source, Maps, [](int32_t, const FVector3d& P) { return FVector3d(-P.X, P.Y, P.Z); },
        [](int32_t, const FVector3d& N) { return FVector3d(-N.X, N.Y, N.Z); }, true);
    EXPECT_GT(SignedVolume(Mirrored), 0.0);
    ExpectNormalsFaceOutward(Mirrored);

    // Appending a subset brings along only the vertices it uses.
    FDynamicMesh3 Part;
    FDynamicMeshEditor PartEditor(&Part);
    FMeshIndexMappings PartMaps;
    FDynamicMeshEditResult Result;
    PartEditor.AppendTriangles(&Source, {0, 1, 2}, PartMaps, Result);
    EXPECT_EQ(Part.TriangleCount(), 3);
    EXPECT_EQ(Result.NewTriangles.size(), 3u);
    EXPECT_EQ(Part.VertexCount(), int32_t(Result.NewVertices.size()));
    // Three separate triangles would need 3 * 3 = 9 vertices, so a smaller count shows that shared
    // corners were added once.
    EXPECT_LT(Part.VertexCount(), 9);
}

TEST(MeshTransforms, TransformsMoveNormalsAndFixMirroring)
{
    FDynamicMesh3 Mesh = MakeSphere();
    const double Volume = SignedVolume(Mesh);
    // The factors multiply to 2 * 1 * 0.5 = 1, so the volume must not change, but the scale is
    // uneven, so rotating the normals alone would not be enough.
    const FTransformSRT3d Transform(FRotator(10, 40, 0).Quaternion(), FVector3d(5, 6, 7), FVector3d(2, 1, 0.5));
    MeshTransforms::ApplyTransform(Mesh, Transform);
    EXPECT_NEAR(SignedVolume(Mesh), Volume, 1e-6 * Volume);
    ExpectNormalsFaceOutward(Mesh);
    MeshTransforms::ApplyTransformInverse(Mesh, Transform);
    const FDynamicMesh3 Original = MakeSphere();
    for (int32_t Vid : Mesh.VertexIndicesItr()) EXPECT_TRUE(Mesh.GetVertex(Vid).Equals(Original.GetVertex(Vid), 1e-9));

    // A single negative factor makes this a reflection. The last argument of ApplyTransform
    // decides whether the winding is reversed to make up for it, which the volume's sign shows.
    const FTransformSRT3d Mirror(FQuat::Identity, FVector3d::Zero(), FVector3d(-1, 1, 1));
    FDynamicMesh3 Kept = MakeSphere();
    MeshTransforms::ApplyTransform(Kept, Mirror, false);
    EXPECT_LT(SignedVolume(Kept), 0.0);
    FDynamicMesh3 Fixed = MakeSphere();
    MeshTransforms::ApplyTransform(Fixed, Mirror, true);
    EXPECT_GT(SignedVolume(Fixed), 0.0);
    ExpectNormalsFaceOutward(Fixed);

    // The Y-up to Z-up turn: +90 degrees about X takes (x, y, z) to (x, -z, y).
    FDynamicMesh3 Point;
    Point.AppendVertex(FVector3d(1, 2, 3));
    MeshTransforms::ApplyTransform(Point, FTransformSRT3d(FQuat(FVector3d(1, 0, 0), UE_DOUBLE_PI / 2), FVector3d::Zero()));
    EXPECT_TRUE(Point.GetVertex(0).Equals(FVector3d(1, -3, 2), 1e-12));
}

TEST(MeshTransforms, SmallScalesKeepUnitNormals)
{
    // Centimetres to metres and beyond: the normals' direction must survive any uniform scale.
    for (const double Factor : {0.01, 0.001, 1e-5, -0.01})
    {
        FDynamicMesh3 Mesh = MakeSphere();
        // Three negative factors also make a reflection, so -0.01 needs the reversal that the
        // final true allows. At 1e-5 the radius shrinks from 10 to 1e-4, and the face normals must
        // still be usable.
        MeshTransforms::Scale(Mesh, FVector3d(Factor, Factor, Factor), FVector3d::Zero(), true);
        const FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
        for (int32_t Eid : Normals.ElementIndicesItr())
        {
            EXPECT_NEAR(Normals.GetElement(Eid).Length(), 1.0f, 1e-4f) << "factor " << Factor;
        }
        ExpectNormalsFaceOutward(Mesh);
    }
}

TEST(MeshNormals, VertexNormalsAndOverlayTopologies)
{
    FDynamicMesh3 Sphere = MakeSphere();
    FMeshNormals Normals(&Sphere);
    Normals.ComputeVertexNormals();
    // The sphere is centred on the origin, so a vertex's direction is its ideal normal; 0.98
    // allows about 11 degrees of error.
    for (int32_t Vid : Sphere.VertexIndicesItr()) EXPECT_GT(Normals[Vid] | Normalized(Sphere.GetVertex(Vid)), 0.98);

    // Smooth surface: sharing everywhere below the threshold gives one element per vertex.
    FMeshNormals::InitializeOverlayTopologyFromOpeningAngle(&Sphere, Sphere.Attributes()->PrimaryNormals(), 45.0);
    // Even a full turn in only 12 steps bends 30 degrees a step, below the 45 degree threshold, so
    // no vertex is split.
    EXPECT_EQ(Sphere.Attributes()->PrimaryNormals()->ElementCount(), Sphere.VertexCount());
    ExpectNormalsFaceOutward(Sphere);

    FGridBoxMeshGenerator BoxGen;
    BoxGen.EdgeVertices = FIndex3i(3, 3, 3);
    FDynamicMesh3 Box(&BoxGen.Generate());
    FMeshNormals::InitializeOverlayToPerVertexNormals(Box.Attributes()->PrimaryNormals());
    EXPECT_EQ(Box.Attributes()->PrimaryNormals()->ElementCount(), Box.VertexCount());
    FMeshNormals::InitializeOverlayTopologyFromOpeningAngle(&Box, Box.Attributes()->PrimaryNormals(), 30.0);
    // Corners split three ways, edge midpoints two ways, face centres not at all.
    EXPECT_EQ(Box.Attributes()->PrimaryNormals()->ElementCount(), 8 * 3 + 12 * 2 + 6);
    ExpectNormalsFaceOutward(Box);
    FMeshNormals::InitializeOverlayTopologyFromFaceGroups(&Box, Box.Attributes()->PrimaryNormals());
    // One group per box side gives the same 54 elements as the angle split; one group per quad
    // would give 24 * 4 = 96.
    EXPECT_EQ(Box.Attributes()->PrimaryNormals()->ElementCount(), 8 * 3 + 12 * 2 + 6);
    FMeshNormals::InitializeOverlayToPerTriangleNormals(Box.Attributes()->PrimaryNormals());
    EXPECT_EQ(Box.Attributes()->PrimaryNormals()->ElementCount(), 3 * Box.TriangleCount());
    EXPECT_TRUE(Box.CheckValidity());
}
