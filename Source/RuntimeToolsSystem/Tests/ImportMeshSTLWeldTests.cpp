// The STL weld with facets the welded mesh cannot take: they keep corners of their own, and every
// facet keeps its place in the triangle order.

#include "Tools/ZVAppImportMeshOp.h"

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
