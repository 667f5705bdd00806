// Splitting meshes into parts and combining meshes into one: parts keep every attribute of their
// triangles, groups split one shell only when asked, and a combine moves each input's material ids
// by its offset, carries layers only some inputs have, and keeps mirrored inputs facing outwards.

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/DynamicSubmesh3.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "MeshTestUtil.h"
#include "Operations/CombineMeshes.h"
#include "Operations/SplitMeshIntoParts.h"

#include <gtest/gtest.h>

using namespace UE::Geometry;

namespace
{
/** Three separate grids side by side, one of them in two triangle groups, with test attributes. */
FDynamicMesh3 ThreeShells()
{
    // Of the four flags only the last is on, which gives the mesh the triangle groups that the
    // split by group and the group comparison below depend on.
    FDynamicMesh3 Mesh(false, false, false, true);
    for (int32_t Shell = 0; Shell < 3; ++Shell)
    {
        // The grids get wider from shell to shell (2, 3, 4), so the parts differ in size and a
        // mix-up between them shows in the triangle counts.
        const FDynamicMesh3 Grid = MeshTestUtil::MakeGrid(2 + Shell, 2, Shell == 1);
        FMeshIndexMappings Maps;
        // Shells start at x = 0, 10 and 20, further apart than the widest grid, so they stay
        // separate in space as well as in connectivity.
        FDynamicMeshEditor(&Mesh).AppendMesh(&Grid, Maps, [Shell](int32_t, const FVector3d& P) { return P + FVector3d(10.0 * Shell, 0, 0); });
    }
    // Attributes are added after the last append, so a single pass covers the triangles of all
    // three shells.
    MeshTestUtil::AddTestAttributes(Mesh);
    return Mesh;
}

// Sums the signed volumes of the tetrahedra that join each triangle to the origin, A · (B × C) /
// 6. On a closed mesh the parts outside the surface cancel, and reversing every triangle flips the
// sign of the total, so the sign tells which way the mesh faces.
double SignedVolume(const FDynamicMesh3& Mesh)
{
    double Volume = 0;
    for (int32_t TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        Volume += (A | (B ^ C)) / 6.0;
    }
    return Volume;
}

// The box is centred on the origin, so mirroring it in X maps it onto itself and leaves only the
// triangle winding to tell the two apart.
FDynamicMesh3 MakeUnitBox()
{
    FGridBoxMeshGenerator Box;
    Box.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    return FDynamicMesh3(&Box.Generate());
}
} // namespace

TEST(SplitMeshIntoParts, PartsKeepEveryAttributeOfTheirTriangles)
{
    const FDynamicMesh3 Mesh = ThreeShells();
    const std::vector<std::vector<int32_t>> Parts = FindMeshParts(Mesh, EMeshPartConnection::SharedEdge);
    ASSERT_EQ(Parts.size(), 3u);
    // One part each for the outer shells and two for the middle one make 4.
    EXPECT_EQ(FindMeshParts(Mesh, EMeshPartConnection::SharedEdgeAndGroup).size(), 4u) << "the middle shell has two groups";
    EXPECT_TRUE(FindMeshParts(FDynamicMesh3(), EMeshPartConnection::SharedEdge).empty());

    const FDynamicMeshAttributeSet& From = *Mesh.Attributes();
    for (const std::vector<int32_t>& Part : Parts)
    {
        FMeshIndexMappings Maps;
        const FDynamicMesh3 Submesh = ExtractSubmesh(Mesh, Part, &Maps);
        ASSERT_EQ(Submesh.TriangleCount(), int32_t(Part.size()));
        // These are fatal checks because the loop below dereferences the material and colour
        // layers.
        ASSERT_TRUE(Submesh.HasAttributes() && Submesh.Attributes()->HasMaterialID() && Submesh.Attributes()->HasPrimaryColors());
        EXPECT_TRUE(Submesh.HasTriangleGroups());
        EXPECT_EQ(Submesh.MaxVertexID(), Submesh.VertexCount()) << "only the vertices the part uses, compactly";
        const FDynamicMeshAttributeSet& To = *Submesh.Attributes();
        for (int32_t TriangleID : Part)
        {
            const int32_t NewID = Maps.GetNewTriangle(TriangleID);
            // A negative id means the triangle was not mapped; stopping here keeps it from being
            // used as an index below.
            ASSERT_GE(NewID, 0);
            EXPECT_EQ(To.GetMaterialID()->GetValue(NewID), From.GetMaterialID()->GetValue(TriangleID));
            EXPECT_EQ(Submesh.GetTriangleGroup(NewID), Mesh.GetTriangleGroup(TriangleID));
            for (int32_t Corner = 0; Corner < 3; ++Corner)
            {
                // Element and vertex ids may be renumbered in the submesh, so the values reached
                // through each corner are compared, not the ids. This also pins the corner order.
                EXPECT_EQ(To.PrimaryUV()->GetElement(To.PrimaryUV()->GetTriangle(NewID)[Corner]),
                          From.PrimaryUV()->GetElement(From.PrimaryUV()->GetTriangle(TriangleID)[Corner]));
                EXPECT_EQ(To.PrimaryColors()->GetElement(To.PrimaryColors()->GetTriangle(NewID)[Corner]),
                          From.PrimaryColors()->GetElement(From.PrimaryColors()->GetTriangle(TriangleID)[Corner]));
                EXPECT_EQ(Submesh.GetVertex(Submesh.GetTriangle(NewID)[Corner]), Mesh.GetVertex(Mesh.GetTriangle(TriangleID)[Corner]));
            }
        }
    }
}

TEST(SplitMeshIntoParts, ByTriangleIDGivesOnePartPerValueInOrderOfFirstUse)
{
    const FDynamicMesh3 Mesh = ThreeShells();
    const std::vector<FDynamicMesh3> ByMaterial = SplitMeshByTriangleID(
        Mesh, [&Mesh](int32_t TriangleID) { return Mesh.Attributes()->GetMaterialID()->GetValue(TriangleID); });
    ASSERT_EQ(ByMaterial.size(), 2u);
    // The two counts must add up to the whole mesh, so a lost or doubled triangle shows here.
    EXPECT_EQ(ByMaterial[0].TriangleCount() + ByMaterial[1].TriangleCount(), Mesh.TriangleCount());
    // Part 0 holds material 0 because that value is met first in triangle order; one triangle
    // stands for its whole part.
    EXPECT_EQ(ByMaterial[0].Attributes()->GetMaterialID()->GetValue(*ByMaterial[0].TriangleIndicesItr().begin()), 0);
    EXPECT_EQ(ByMaterial[1].Attributes()->GetMaterialID()->GetValue(*ByMaterial[1].TriangleIndicesItr().begin()), 1);
}

TEST(AppendCombinedMeshes, MaterialIDsMoveByTheirInputsOffsetAndLayersAreUnited)
{
    FDynamicMesh3 WithIDs = MeshTestUtil::MakeGrid(2, 1);
    MeshTestUtil::AddTestAttributes(WithIDs);
    const FDynamicMesh3 Plain = MeshTestUtil::MakeGrid(1, 1);

    FDynamicMesh3 Target;
    // The plain input comes first, so the layers have to appear although the first mesh has none.
    // The null entry must be skipped, and its offset of 7 must not show up in the result.
    const std::vector<FCombineMeshesInput> Inputs{{&Plain, FTransformSRT3d(), 0},
                                                  {&WithIDs, FTransformSRT3d(FQuat::Identity, FVector3d(5, 0, 0)), 3},
                                                  {nullptr, FTransformSRT3d(), 7}};
    AppendCombinedMeshes(Target, Inputs);
    ASSERT_EQ(Target.TriangleCount(), Plain.TriangleCount() + WithIDs.TriangleCount());
    ASSERT_TRUE(Target.HasAttributes() && Target.Attributes()->HasMaterialID() && Target.Attributes()->HasPrimaryColors());
    std::vector<int32_t> IDs;
    for (int32_t TriangleID : Target.TriangleIndicesItr())
        IDs.push_back(Target.Attributes()->GetMaterialID()->GetValue(TriangleID));
    // The plain grid's two triangles read as material 0 plus offset 0. The other grid's four carry
    // 0, 1, 0, 1, and its offset of 3 turns them into 3, 4, 3, 4.
    EXPECT_EQ(IDs, (std::vector<int32_t>{0, 0, 3, 4, 3, 4}));
    EXPECT_DOUBLE_EQ(Target.GetBounds().Max.X, 7.0) << "the second input moved by its transform";

    // Into a target's own frame: positions go into world and back out through the target's transform.
    FDynamicMesh3 Local = MeshTestUtil::MakeGrid(1, 1);
    const FTransformSRT3d TargetToWorld(FQuat::Identity, FVector3d(0, 0, 10), FVector3d(2, 2, 2));
    AppendCombinedMeshes(Local, std::vector<FCombineMeshesInput>{{&Plain, FTransformSRT3d(), 0}}, &TargetToWorld);
    // The appended grid lies at z = 0 in the world, and the inverse of the target's transform
    // takes it to (0 - 10) / 2 = -5. The target's own grid stays at 0, so the minimum comes from
    // the new one.
    EXPECT_DOUBLE_EQ(Local.GetBounds().Min.Z, -5.0);
}

TEST(AppendCombinedMeshes, AMirroringTransformKeepsAClosedMeshFacingOutwards)
{
    const FDynamicMesh3 Box = MakeUnitBox();
    FDynamicMesh3 Mirrored;
    // A negative scale on one axis turns triangles inside out unless the combine reverses their
    // winding.
    const FTransformSRT3d Mirror(FQuat::Identity, FVector3d(0, 0, 0), FVector3d(-1, 1, 1));
    AppendCombinedMeshes(Mirrored, std::vector<FCombineMeshesInput>{{&Box, Mirror, 0}});
    ASSERT_EQ(Mirrored.TriangleCount(), Box.TriangleCount());
    // The product is positive only when both volumes have the same sign, so the check holds
    // whichever winding counts as outwards.
    EXPECT_GT(SignedVolume(Box) * SignedVolume(Mirrored), 0.0);
    EXPECT_TRUE(Mirrored.IsClosed());
}
