#pragma once

// Small meshes with polygroups for the conversion tests.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <cmath>

namespace ZVConversionTest
{
using namespace UE::Geometry;

// Gives every triangle corner its own normal (the triangle's) and UV element (triangle id, corner).
inline void AddPerCornerNormalsAndUVs(FDynamicMesh3& Mesh)
{
    Mesh.EnableAttributes();
    FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
    FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
    Normals.ClearElements();
    UVs.ClearElements();
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FVector3d N = Mesh.GetTriNormal(T);
        FIndex3i NormalIds, UVIds;
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            NormalIds[Corner] = Normals.AppendElement(FVector3f(float(N.X), float(N.Y), float(N.Z)));
            UVIds[Corner] = UVs.AppendElement(FVector2f(float(T), float(Corner)));
        }
        Normals.SetTriangle(T, NormalIds);
        UVs.SetTriangle(T, UVIds);
    }
}

// A closed prism over a regular pentagon: both caps one group each (three triangles), five side
// quads one group each. 10 vertices, 16 triangles.
inline FDynamicMesh3 MakePentagonalPrism()
{
    FDynamicMesh3 Mesh;
    for (int32_t Ring = 0; Ring < 2; ++Ring)
    {
        for (int32_t K = 0; K < 5; ++K)
        {
            const double Angle = 2.0 * 3.14159265358979323846 * K / 5.0;
            Mesh.AppendVertex(FVector3d(std::cos(Angle), std::sin(Angle), double(Ring)));
        }
    }
    Mesh.EnableTriangleGroups(0);
    for (int32_t K = 1; K < 4; ++K)
    {
        Mesh.AppendTriangle(0, K + 1, K, 1);
        Mesh.AppendTriangle(5, 5 + K, 6 + K, 2);
    }
    for (int32_t I = 0; I < 5; ++I)
    {
        const int32_t J = (I + 1) % 5;
        Mesh.AppendTriangle(I, J, J + 5, 10 + I);
        Mesh.AppendTriangle(I, J + 5, I + 5, 10 + I);
    }
    return Mesh;
}

// A tetrahedron with one group per triangle.
inline FDynamicMesh3 MakeTetrahedron()
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(1, 0, 0));
    Mesh.AppendVertex(FVector3d(0, 1, 0));
    Mesh.AppendVertex(FVector3d(0, 0, 1));
    Mesh.EnableTriangleGroups(0);
    Mesh.AppendTriangle(0, 2, 1, 4);
    Mesh.AppendTriangle(0, 1, 3, 5);
    Mesh.AppendTriangle(0, 3, 2, 6);
    Mesh.AppendTriangle(1, 2, 3, 7);
    return Mesh;
}

// A flat square fan of four triangles split by the diagonal 0-4-2 into two groups: each face is a lens
// bounded by two group edges.
inline FDynamicMesh3 MakeLensPair()
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(1, 0, 0));
    Mesh.AppendVertex(FVector3d(1, 1, 0));
    Mesh.AppendVertex(FVector3d(0, 1, 0));
    Mesh.AppendVertex(FVector3d(0.5, 0.5, 0));
    Mesh.EnableTriangleGroups(0);
    Mesh.AppendTriangle(4, 0, 1, 1);
    Mesh.AppendTriangle(4, 1, 2, 1);
    Mesh.AppendTriangle(4, 2, 3, 2);
    Mesh.AppendTriangle(4, 3, 0, 2);
    return Mesh;
}
}
