/*
 * Converts meshes between FDynamicMesh3 and FMeshDescription and checks what survives. The first
 * test makes the full round trip with one triangle. The second starts from a hand-written
 * description with bad indices and an edge used too often, and runs just the conversion to a
 * dynamic mesh.
 */
#include "MeshDescription/MeshDescription.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

using UE::Geometry::FDynamicMesh3;

TEST(MeshDescription, RoundTripKeepsCornersAndMaterialSlots)
{
    FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnableMaterialID();
    for (const FVector& P : {FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(1, 1, 0)})
    {
        Mesh.AppendVertex(P);
    }
    const int32 First = Mesh.AppendTriangle(0, 1, 2);
    const int32 Second = Mesh.AppendTriangle(1, 3, 2);
    Mesh.RemoveTriangle(First, false);  // a hole in the ids: the description is compact
    auto* UVs = Mesh.Attributes()->PrimaryUV();
    // The elements are in the corner order of triangle (1, 3, 2), so (0.25, 0.5) belongs to its
    // third corner, vertex 2; both directions are checked on that corner.
    const UE::Geometry::FIndex3i Elements(UVs->AppendElement(FVector2f(0, 0)), UVs->AppendElement(FVector2f(1, 0)),
                                          UVs->AppendElement(FVector2f(0.25f, 0.5f)));
    ASSERT_EQ(UVs->SetTriangle(Second, Elements), UE::Geometry::EMeshResult::Ok);
    Mesh.Attributes()->GetMaterialID()->SetValue(Second, 4);

    FMeshDescription Description;
    FDynamicMeshToMeshDescription().Convert(Mesh, Description);
    ASSERT_EQ(Description.NumTriangles(), 1);
    EXPECT_EQ(Description.Triangles[0].PolygonGroupID, 4);
    EXPECT_EQ(Description.Triangles[0].UVs[2], FVector2f(0.25f, 0.5f));

    FDynamicMesh3 Back;
    FMeshDescriptionToDynamicMesh().Convert(&Description, Back);
    ASSERT_EQ(Back.TriangleCount(), 1);
    const int32 TriangleID = *Back.TriangleIndicesItr().begin();
    EXPECT_EQ(Back.Attributes()->GetMaterialID()->GetValue(TriangleID), 4);
    FVector2f U0, U1, U2;
    Back.Attributes()->PrimaryUV()->GetTriElements(TriangleID, U0, U1, U2);
    EXPECT_EQ(U2, FVector2f(0.25f, 0.5f));
    // The position is compared because vertex ids may differ after the trip: corner B was vertex
    // 3, at (1, 1, 0).
    EXPECT_EQ(Back.GetVertex(Back.GetTriangle(TriangleID).B), FVector(1, 1, 0));
}

TEST(MeshDescription, TrianglesTheMeshCannotTakeAreDroppedOrSplit)
{
    FMeshDescription Description;
    Description.VertexPositions = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(0, 1, 0), FVector3f(0, 0, 1), FVector3f(0, 0, -1)};
    const auto Triangle = [](int32 A, int32 B, int32 C) {
        FMeshDescriptionTriangle T;
        T.VertexIDs = {A, B, C};
        return T;
    };
    Description.Triangles = {
        Triangle(0, 1, 2),
        Triangle(0, 1, 5),   // past the last vertex: dropped
        Triangle(-1, 1, 2),  // negative: dropped
        Triangle(0, 0, 2),   // degenerate: dropped
        Triangle(1, 0, 3),
        Triangle(0, 1, 4),   // a third triangle on edge 0-1: gets its own vertices
        Triangle(0, 1, 2),   // a duplicate: gets its own vertices
    };
    FDynamicMesh3 Mesh;
    FMeshDescriptionToDynamicMesh().Convert(&Description, Mesh);
    EXPECT_EQ(Mesh.TriangleCount(), 4);
    // Three of the seven triangles are dropped. The first and (1, 0, 3) take both sides of edge
    // 0-1 and use the five listed vertices; the last two bring three new vertices each, hence 5 +
    // 6.
    EXPECT_EQ(Mesh.VertexCount(), 5 + 6);

    // Mesh still holds four triangles here, so this also shows that a null description empties the
    // output.
    FMeshDescriptionToDynamicMesh().Convert(nullptr, Mesh);
    EXPECT_EQ(Mesh.TriangleCount(), 0);
}
