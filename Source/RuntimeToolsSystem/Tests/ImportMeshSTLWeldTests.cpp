// The STL weld joins coincident edges: facets the welded mesh cannot take keep corners of their own,
// every facet keeps its place in the triangle order, and shells touching at a point stay apart.

#include "Tools/ZVAppImportMeshOp.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace UE::Geometry;

TEST(ImportMeshSTLWeld, RefusedFacetsKeepOwnCornersAndFacetOrder)
{
    const ZV::Vector3f C[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
    const float NaN = std::nanf("");
    // A closed cube with a repeated facet, a third facet on edge 0-1 and a non-finite facet mixed in.
    const ZV::Vector3f Facets[][3] = {{C[0], C[2], C[1]}, {C[0], C[3], C[2]}, {C[4], C[5], C[6]}, {C[1], C[0], C[2]},
                                      {C[4], C[6], C[7]}, {C[0], {NaN, 0, 0}, C[1]}, {C[0], C[1], C[5]}, {C[1], C[0], C[6]},
                                      {C[0], C[5], C[4]}, {C[1], C[2], C[6]}, {C[1], C[6], C[5]}, {C[2], C[3], C[7]},
                                      {C[2], C[7], C[6]}, {C[3], C[0], C[4]}, {C[3], C[4], C[7]}};
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = EZVAppImportMeshFormatType::STLFormat;
    Content->bSTLWeldVertices = true;
    for (const auto& F : Facets)
    {
        ZV::STLTriangle Facet;
        Facet.Vertex0 = F[0];
        Facet.Vertex1 = F[1];
        Facet.Vertex2 = F[2];
        Content->STLData.Triangles.push_back(Facet);
    }
    FZVAppImportMeshOp Op;
    Op.Content = Content;
    Op.HandedTransform = EZVAppImportMeshHandedMode::Unmodified;
    Op.bInvert = false;
    Op.CalculateResult(nullptr);
    const FDynamicMesh3 Mesh = *Op.ExtractResult();

    ASSERT_EQ(Mesh.TriangleCount(), 14);
    EXPECT_EQ(Mesh.VertexCount(), 8 + 2 * 3);
    const int32 OwnCorners[] = {3, 6}; // triangle ids of the repeat and the third facet on edge 0-1
    int32 Tid = 0;
    for (size_t F = 0; F < std::size(Facets); ++F)
    {
        if (F == 5) continue; // the non-finite facet is dropped
        const FIndex3i T = Mesh.GetTriangle(Tid);
        for (int32 K = 0; K < 3; ++K)
        {
            const FVector3d P = Mesh.GetVertex(T[K]);
            EXPECT_EQ(P, FVector3d(Facets[F][K].x, Facets[F][K].y, Facets[F][K].z)) << "facet " << F;
            const bool bOwn = std::find(std::begin(OwnCorners), std::end(OwnCorners), Tid) != std::end(OwnCorners);
            if (bOwn) EXPECT_EQ(Mesh.GetVtxTriangleCount(T[K]), 1) << "facet " << F;
        }
        ++Tid;
    }
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST(ImportMeshSTLWeld, ShellsTouchingAtACornerStayApartThere)
{
    // Two closed tetrahedra whose apexes meet at the origin; the weld joins edges, not points.
    const ZV::Vector3f O{0, 0, 0};
    const ZV::Vector3f A[3] = {{10, 0, -10}, {-10, 10, -10}, {-10, -10, -10}};
    const ZV::Vector3f B[3] = {{10, 0, 10}, {-10, -10, 10}, {-10, 10, 10}};
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = EZVAppImportMeshFormatType::STLFormat;
    Content->bSTLWeldVertices = true;
    for (const ZV::Vector3f* Base : {A, B})
    {
        const ZV::Vector3f Faces[4][3] = {{O, Base[0], Base[1]}, {O, Base[1], Base[2]}, {O, Base[2], Base[0]}, {Base[0], Base[2], Base[1]}};
        for (const auto& F : Faces)
        {
            ZV::STLTriangle Facet;
            Facet.Vertex0 = F[0];
            Facet.Vertex1 = F[1];
            Facet.Vertex2 = F[2];
            Content->STLData.Triangles.push_back(Facet);
        }
    }
    FZVAppImportMeshOp Op;
    Op.Content = Content;
    Op.HandedTransform = EZVAppImportMeshHandedMode::Unmodified;
    Op.bInvert = false;
    Op.CalculateResult(nullptr);
    const FDynamicMesh3 Mesh = *Op.ExtractResult();

    ASSERT_EQ(Mesh.TriangleCount(), 8);
    EXPECT_EQ(Mesh.VertexCount(), 8) << "one apex vertex per shell";
    EXPECT_TRUE(Mesh.IsClosed());
    std::vector<int32> Apexes;
    for (int32 Vid : Mesh.VertexIndicesItr())
    {
        if (Mesh.GetVertex(Vid) == FVector3d(0, 0, 0)) Apexes.push_back(Vid);
    }
    ASSERT_EQ(Apexes.size(), 2u);
    EXPECT_EQ(Mesh.GetVtxTriangleCount(Apexes[0]), 3);
    EXPECT_EQ(Mesh.GetVtxTriangleCount(Apexes[1]), 3);
    // Each apex keeps the normal of its own shell: one points down, the other up.
    const FDynamicMeshNormalOverlay* Normals = Mesh.Attributes()->PrimaryNormals();
    std::vector<double> ApexNormalZ;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        for (int32 K = 0; K < 3; ++K)
        {
            if (T[K] == Apexes[0] || T[K] == Apexes[1]) ApexNormalZ.push_back(Normals->GetElement(Normals->GetTriangle(Tid)[K]).Z);
        }
    }
    ASSERT_EQ(ApexNormalZ.size(), 6u);
    EXPECT_EQ(std::count_if(ApexNormalZ.begin(), ApexNormalZ.end(), [](double Z) { return Z > 0.5; }), 3);
    EXPECT_EQ(std::count_if(ApexNormalZ.begin(), ApexNormalZ.end(), [](double Z) { return Z < -0.5; }), 3);
}
