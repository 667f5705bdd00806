#pragma once

// One check shared by the tests of the ways grid meshes reach a dynamic mesh: two meshes are the
// same when their vertex and triangle ids, positions, groups and material ids agree and every
// overlay gives each triangle the same element ids with the same values.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

namespace ZVGridMeshTest
{
/** The same elements (ids and values) at every triangle of Expected, and no other elements. */
template <typename OverlayType> void ExpectSameOverlay(const OverlayType* Expected, const OverlayType* Written, const UE::Geometry::FDynamicMesh3& Mesh,
                                                       const char* Name)
{
    SCOPED_TRACE(Name);
    ASSERT_EQ(Written != nullptr, Expected != nullptr);
    if (!Expected)
        return;
    EXPECT_EQ(Written->ElementCount(), Expected->ElementCount());
    int32 Mismatches = 0;
    for (int32 T : Mesh.TriangleIndicesItr())
    {
        const UE::Geometry::FIndex3i A = Expected->GetTriangle(T), B = Written->GetTriangle(T);
        bool bSame = A.A == B.A && A.B == B.B && A.C == B.C;
        for (int32 C = 0; C < 3 && bSame && A[C] >= 0; ++C)
            bSame = Expected->GetElement(A[C]) == Written->GetElement(B[C]);
        Mismatches += bSame ? 0 : 1;
    }
    EXPECT_EQ(Mismatches, 0) << "triangles whose elements differ";
}

inline void ExpectSameMeshes(const UE::Geometry::FDynamicMesh3& Expected, const UE::Geometry::FDynamicMesh3& Written)
{
    using namespace UE::Geometry;
    ASSERT_GT(Expected.TriangleCount(), 0);
    ASSERT_EQ(Written.VertexCount(), Expected.VertexCount());
    ASSERT_EQ(Written.MaxVertexID(), Expected.MaxVertexID());
    ASSERT_EQ(Written.TriangleCount(), Expected.TriangleCount());
    ASSERT_EQ(Written.MaxTriangleID(), Expected.MaxTriangleID());
    EXPECT_EQ(Written.MaxGroupID(), Expected.MaxGroupID());
    int32 VertexMismatches = 0, TriangleMismatches = 0;
    for (int32 V = 0; V < Expected.MaxVertexID(); ++V)
        VertexMismatches += Written.IsVertex(V) == Expected.IsVertex(V) && (!Expected.IsVertex(V) || Written.GetVertex(V) == Expected.GetVertex(V)) ? 0 : 1;
    const FDynamicMeshAttributeSet* A = Expected.Attributes();
    const FDynamicMeshAttributeSet* B = Written.Attributes();
    ASSERT_TRUE(A && B);
    ASSERT_EQ(B->HasMaterialID(), A->HasMaterialID());
    for (int32 T = 0; T < Expected.MaxTriangleID(); ++T)
    {
        if (!Expected.IsTriangle(T) || !Written.IsTriangle(T))
        {
            TriangleMismatches += Written.IsTriangle(T) == Expected.IsTriangle(T) ? 0 : 1;
            continue;
        }
        const FIndex3i VA = Expected.GetTriangle(T), VB = Written.GetTriangle(T);
        const bool bSame = VA.A == VB.A && VA.B == VB.B && VA.C == VB.C && Written.GetTriangleGroup(T) == Expected.GetTriangleGroup(T) &&
                           (!A->HasMaterialID() || B->GetMaterialID()->GetValue(T) == A->GetMaterialID()->GetValue(T));
        TriangleMismatches += bSame ? 0 : 1;
    }
    EXPECT_EQ(VertexMismatches, 0);
    EXPECT_EQ(TriangleMismatches, 0) << "triangles whose vertices, group or material id differ";
    ASSERT_EQ(B->NumUVLayers(), A->NumUVLayers());
    ExpectSameOverlay(A->PrimaryNormals(), B->PrimaryNormals(), Expected, "normals");
    ExpectSameOverlay(A->PrimaryColors(), B->PrimaryColors(), Expected, "colours");
    if (A->NumUVLayers() > 0)
        ExpectSameOverlay(A->PrimaryUV(), B->PrimaryUV(), Expected, "UVs");
}
} // namespace ZVGridMeshTest
