// Small meshes that the geometry tests build on, and the exhaustive searches they check trees against.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/SphereGenerator.h"
#include "Math/AxisAlignedBox.h"
#include "Math/VectorUtil.h"

#include <vector>

namespace MeshTestUtil
{
using namespace UE::Geometry;

// The triangles whose bounding boxes meet Box, by an exhaustive search, in id order.
inline std::vector<int32_t> TrianglesWhoseBoxesMeet(const FDynamicMesh3& Mesh, const FAxisAlignedBox3d& Box)
{
    std::vector<int32_t> Found;
    for (int32_t TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        FAxisAlignedBox3d TriBox;
        TriBox.Contain(A);
        TriBox.Contain(B);
        TriBox.Contain(C);
        if (TriBox.Intersects(Box)) Found.push_back(TriangleID);
    }
    return Found;
}

// A flat grid of Cols x Rows quads in the XY plane, unit spacing, two triangles per quad, facing +Z.
inline FDynamicMesh3 MakeGrid(int32_t Cols, int32_t Rows, bool bWithGroups = false)
{
    FDynamicMesh3 Mesh(false, false, false, bWithGroups);
    for (int32_t Y = 0; Y <= Rows; ++Y)
        for (int32_t X = 0; X <= Cols; ++X) Mesh.AppendVertex(FVector3d(X, Y, 0));
    const auto V = [Cols](int32_t X, int32_t Y) { return Y * (Cols + 1) + X; };
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t Group = bWithGroups ? (X < Cols / 2 ? 1 : 2) : 0;
            // Clockwise seen from +Z (X forward, Y right) faces +Z.
            Mesh.AppendTriangle(V(X, Y), V(X, Y + 1), V(X + 1, Y), Group);
            Mesh.AppendTriangle(V(X + 1, Y), V(X, Y + 1), V(X + 1, Y + 1), Group);
        }
    return Mesh;
}

// Gives every triangle UV elements shared per vertex (UV = position XY), per-triangle normal elements
// (so every interior edge is a normal seam), colours, and material ids by triangle id parity.
/** A UV sphere of Rings rings and twice as many points a ring, moved to Centre. */
inline FDynamicMesh3 MakeSphere(const FVector3d& Centre, double Radius, int32_t Rings)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = Rings;
    Sphere.NumTheta = 2 * Rings;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    for (int32_t V : Mesh.VertexIndicesItr()) Mesh.SetVertex(V, Mesh.GetVertex(V) + Centre);
    return Mesh;
}

inline void AddTestAttributes(FDynamicMesh3& Mesh)
{
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attr = *Mesh.Attributes();
    FDynamicMeshUVOverlay& UV = *Attr.PrimaryUV();
    std::vector<int32_t> VertexElement(size_t(Mesh.MaxVertexID()), -1);
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(Vid);
        VertexElement[size_t(Vid)] = UV.AppendElement(FVector2f(float(P.X), float(P.Y)));
    }
    FDynamicMeshNormalOverlay& Normals = *Attr.PrimaryNormals();
    Attr.EnablePrimaryColors();
    FDynamicMeshColorOverlay& Colors = *Attr.PrimaryColors();
    Attr.EnableMaterialID();
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        UV.SetTriangle(Tid, FIndex3i(VertexElement[size_t(T.A)], VertexElement[size_t(T.B)], VertexElement[size_t(T.C)]));
        const FVector3f N(Mesh.GetTriNormal(Tid));
        Normals.SetTriangle(Tid, FIndex3i(Normals.AppendElement(N), Normals.AppendElement(N), Normals.AppendElement(N)));
        const int32_t C = Colors.AppendElement(FVector4f(float(Tid), 0, 0, 1));
        (void)C;
        const FVector4f Corner(float(Tid), 1, 0, 1);
        Colors.SetTriangle(Tid, FIndex3i(Colors.AppendElement(Corner), Colors.AppendElement(Corner), Colors.AppendElement(Corner)));
        Attr.GetMaterialID()->SetValue(Tid, Tid % 2);
    }
    Colors.FreeUnusedElements();
}
} // namespace MeshTestUtil

namespace MeshTestUtil
{
// Signed volume with the engine winding: positive when triangles face outward.
inline double SignedVolume(const UE::Geometry::FDynamicMesh3& Mesh)
{
    double Volume = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        Volume += (A | (C ^ B)) / 6.0;
    }
    return Volume;
}

inline int32_t CountBoundaryEdges(const UE::Geometry::FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (int32_t Eid : Mesh.BoundaryEdgeIndicesItr())
    {
        (void)Eid;
        ++Count;
    }
    return Count;
}
} // namespace MeshTestUtil
