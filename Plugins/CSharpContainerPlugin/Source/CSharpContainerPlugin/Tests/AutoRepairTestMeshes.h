#pragma once

// Meshes for the repair tests: a cube, broken in the ways real files are (a soup of loose triangles,
// a missing face, flipped faces, stacked copies), an ASCII STL reader for the shared test models, and
// the checks a repaired mesh must pass.

#include "DynamicMesh/DynamicMesh3.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace AutoRepairTest
{
using namespace UE::Geometry;

using FTriangleSoup = std::vector<std::array<FVector3d, 3>>;

/** The twelve triangles of an axis-aligned cube, wound outward (clockwise seen from outside, as the
    engine winds front faces). */
inline FTriangleSoup CubeTriangles(const FVector3d& Center = FVector3d(0, 0, 0), double Half = 1.0)
{
    std::array<FVector3d, 8> C;
    for (int32 Index = 0; Index < 8; ++Index)
        C[size_t(Index)] = Center + FVector3d((Index & 1) ? Half : -Half, (Index & 2) ? Half : -Half, (Index & 4) ? Half : -Half);
    const int32 Faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    FTriangleSoup Soup;
    for (const auto& Face : Faces)
        Soup.push_back({C[size_t(Face[0])], C[size_t(Face[2])], C[size_t(Face[1])]});
    return Soup;
}

/** Every triangle on vertices of its own, as STL files and careless exporters store meshes. */
inline FDynamicMesh3 SoupMesh(const FTriangleSoup& Soup)
{
    FDynamicMesh3 Mesh;
    for (const auto& Triangle : Soup)
    {
        const int32 A = Mesh.AppendVertex(Triangle[0]);
        const int32 B = Mesh.AppendVertex(Triangle[1]);
        const int32 C = Mesh.AppendVertex(Triangle[2]);
        Mesh.AppendTriangle(A, B, C);
    }
    return Mesh;
}

/** The "vertex x y z" triples of an ASCII STL file; empty when it cannot be read. */
inline FTriangleSoup ReadAsciiStl(const std::string& Path)
{
    std::ifstream File(Path);
    FTriangleSoup Soup;
    std::vector<FVector3d> Corners;
    std::string Word;
    while (File >> Word && Soup.size() < 1000000)
    {
        if (Word != "vertex")
            continue;
        FVector3d Corner;
        if (!(File >> Corner.X >> Corner.Y >> Corner.Z))
            return {};
        Corners.push_back(Corner);
        if (Corners.size() == 3)
        {
            Soup.push_back({Corners[0], Corners[1], Corners[2]});
            Corners.clear();
        }
    }
    return Soup;
}

/** Positive for a closed mesh wound outward in the engine's sense. */
inline double SignedVolume(const FDynamicMesh3& Mesh)
{
    double Volume = 0.0;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        Volume += A.Dot(C.Cross(B)) / 6.0;
    }
    return Volume;
}

/** Each edge is traversed once in each direction by its two triangles. */
inline bool IsConsistentlyOriented(const FDynamicMesh3& Mesh)
{
    for (int32 EdgeID : Mesh.EdgeIndicesItr())
    {
        const FIndex2i EdgeV = Mesh.GetEdgeV(EdgeID);
        const FIndex2i EdgeT = Mesh.GetEdgeT(EdgeID);
        if (EdgeT.B == FDynamicMesh3::InvalidID)
            continue;
        const auto Forward = [&](int32 TriangleID) {
            const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
            for (int32 Corner = 0; Corner < 3; ++Corner)
                if (Tri[Corner] == EdgeV.A && Tri[(Corner + 1) % 3] == EdgeV.B)
                    return true;
            return false;
        };
        if (Forward(EdgeT.A) == Forward(EdgeT.B))
            return false;
    }
    return true;
}
} // namespace AutoRepairTest
