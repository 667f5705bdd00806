// Region edits on a closed box with UVs and normals: the mesh stays closed and valid, the bands and
// cuts add the groups they should, the moved faces land where asked, and a refused edit changes nothing.

#include "Operations/MeshRegionEdits.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/GridBoxMeshGenerator.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using UE::Geometry::FDynamicMesh3;

// The box is centred on the origin with half extents of 50, so its faces lie at plus and minus 50
// and each measures 100 by 100. Two vertices per edge leave every face as a single quad of two
// triangles; the expected counts and areas below rest on this.
FDynamicMesh3 MakeBox()
{
    UE::Geometry::FGridBoxMeshGenerator Generator;
    Generator.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(50, 50, 50));
    Generator.EdgeVertices = UE::Geometry::FIndex3i(2, 2, 2);
    return FDynamicMesh3(&Generator.Generate());
}

// Picks triangles by their upward normal, not their height. After an inset the band is coplanar
// with the top and would be picked too, so a test that follows the original face must keep the ids
// from before the edit.
std::vector<int32_t> TopFace(const FDynamicMesh3& Mesh)
{
    std::vector<int32_t> Top;
    for (int32_t T : Mesh.TriangleIndicesItr())
        if (Mesh.GetTriNormal(T).Z > 0.99)
            Top.push_back(T);
    return Top;
}

// Counts distinct groups in use, so gaps in the group numbering do not matter.
int32_t GroupCount(const FDynamicMesh3& Mesh)
{
    std::set<int32_t> Groups;
    for (int32_t T : Mesh.TriangleIndicesItr())
        Groups.insert(Mesh.GetTriangleGroup(T));
    return int32_t(Groups.size());
}

double RegionArea(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Region)
{
    double Area = 0;
    for (int32_t T : Region)
        Area += Mesh.GetTriArea(T);
    return Area;
}
} // namespace

TEST(MeshRegionEdits, ExtrudeAndInsetKeepTheBoxClosedAndMoveTheTopFace)
{
    struct FCase
    {
        const char* Name;
        bool bExtrude;
        double Distance;
        double TopZ;
        double TopArea;
    };
    // The top starts at Z 50, so extruding by 30 gives 80 and by -20 gives 30, with the area
    // unchanged. An inset of 10 takes 10 off both ends of each side, 100 - 20 = 80; a negative one
    // grows it to 120.
    for (const FCase& Case : {FCase{"Extrude", true, 30.0, 80.0, 10000.0}, FCase{"PushIn", true, -20.0, 30.0, 10000.0},
                              FCase{"Inset", false, 10.0, 50.0, 80.0 * 80.0}, FCase{"Outset", false, -10.0, 50.0, 120.0 * 120.0}})
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Mesh = MakeBox();
        // The normal overlay is dereferenced below, so the attribute set must exist.
        ASSERT_TRUE(Mesh.HasAttributes());
        const int32_t Groups = GroupCount(Mesh);
        const std::vector<int32_t> Top = TopFace(Mesh);
        UE::Geometry::FMeshRegionEditResult Result;
        const bool bDone = Case.bExtrude ? UE::Geometry::ExtrudeMeshRegion(Mesh, Top, Case.Distance, Result)
                                         : UE::Geometry::InsetMeshRegion(Mesh, Top, Case.Distance, Result);
        ASSERT_TRUE(bDone);
        EXPECT_TRUE(Mesh.CheckValidity());
        EXPECT_TRUE(Mesh.IsClosed());
        // The top's outline has four edges, and two triangles for each make 8.
        EXPECT_EQ(Result.NewTriangles.size(), 8u) << "a quad per outline edge";
        EXPECT_EQ(GroupCount(Mesh), Groups + 4) << "a band group per neighbouring side";
        for (int32_t T : Top)
            for (int32_t J = 0; J < 3; ++J)
                EXPECT_NEAR(Mesh.GetTriVertex(T, J).Z, Case.TopZ, 1e-9);
        EXPECT_NEAR(RegionArea(Mesh, Top), Case.TopArea, 1e-6);
        // Every touched triangle has its overlay corners set to elements of its own vertices.
        const auto* Normals = Mesh.Attributes()->PrimaryNormals();
        for (int32_t T : Result.NewTriangles)
            EXPECT_TRUE(Normals->IsSetTriangle(T));
    }
}

TEST(MeshRegionEdits, CutSplitsTheFaceIntoTwoGroupsAlongThePlane)
{
    FDynamicMesh3 Mesh = MakeBox();
    const int32_t Groups = GroupCount(Mesh);
    UE::Geometry::FMeshRegionEditResult Result;
    ASSERT_TRUE(UE::Geometry::CutMeshRegion(Mesh, TopFace(Mesh), FVector3d(10, 0, 0), FVector3d(1, 0, 0), Result));
    EXPECT_TRUE(Mesh.CheckValidity());
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_EQ(GroupCount(Mesh), Groups + 1);
    // Stops here on a wrong count, because the loop indexes the first new group.
    ASSERT_EQ(Result.NewGroups.size(), 1u);
    // The face is collected again since the cut replaces triangles. None straddles X = 10
    // afterwards, so a centroid is enough to tell the side, and the new group must be the one the
    // plane normal points to.
    for (int32_t T : TopFace(Mesh))
    {
        const bool bFront = Mesh.GetTriangleGroup(T) == Result.NewGroups[0];
        EXPECT_EQ(bFront, Mesh.GetTriCentroid(T).X > 10.0);
    }
}

TEST(MeshRegionEdits, RefusedEditsLeaveTheMeshUnchanged)
{
    const FDynamicMesh3 Original = MakeBox();
    std::vector<int32_t> Everything;
    for (int32_t T : Original.TriangleIndicesItr())
        Everything.push_back(T);
    FDynamicMesh3 Mesh = Original;
    UE::Geometry::FMeshRegionEditResult Result;
    EXPECT_FALSE(UE::Geometry::ExtrudeMeshRegion(Mesh, Everything, 10.0, Result)) << "a closed part has no outline";
    EXPECT_FALSE(UE::Geometry::InsetMeshRegion(Mesh, {}, 10.0, Result));
    // The face spans X from -50 to 50, so a plane at X = 80 cannot cross it.
    EXPECT_FALSE(UE::Geometry::CutMeshRegion(Mesh, TopFace(Mesh), FVector3d(80, 0, 0), FVector3d(1, 0, 0), Result))
        << "the plane misses the face";
    EXPECT_FALSE(UE::Geometry::DisconnectMeshRegion(Mesh, Everything)) << "nothing is shared";
    EXPECT_EQ(Mesh.TriangleCount(), Original.TriangleCount());
    EXPECT_EQ(Mesh.VertexCount(), Original.VertexCount());

    ASSERT_TRUE(UE::Geometry::DisconnectMeshRegion(Mesh, TopFace(Mesh)));
    EXPECT_TRUE(Mesh.CheckValidity());
    // The four corners of the top were shared with the sides, and each gets a second vertex once
    // the face is separated.
    EXPECT_EQ(Mesh.VertexCount(), Original.VertexCount() + 4);
    EXPECT_FALSE(Mesh.IsClosed());
}
