// Meshes, rays, timing, volumes and the run-then-summarise main shared by the geometry benchmarks.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Ray.h"

#include <chrono>
#include <vector>

namespace GeometryBenchmarks
{
// A closed, bumpy sphere of radius about 100 with close to TriangleCount triangles, built by appends.
UE::Geometry::FDynamicMesh3 MakeBumpySphere(int32_t TriangleCount);
// Rays from a shell around the mesh towards random points inside it: incoherent, most of them hit.
std::vector<UE::Geometry::FRay3d> MakeRays(int32_t Count, uint32_t Seed);
// The vertices and triangles of an OBJ file (such as the sample bunny), positions times Scale, facing
// out in our winding; an empty mesh when the file cannot be read.
UE::Geometry::FDynamicMesh3 LoadScaledBunny(const char* ObjPath, double Scale);

// The enclosed volume of a closed mesh in our winding: positive when it faces out.
double SignedVolume(const UE::Geometry::FDynamicMesh3& Mesh);

// Seconds on the steady clock since Start.
inline double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Seconds Func takes to run once.
template <typename FuncType> double TimeSeconds(FuncType&& Func)
{
    const auto Start = std::chrono::steady_clock::now();
    Func();
    return SecondsSince(Start);
}

// The mesh as a halfedge surface mesh of the kind CGAL's Surface_mesh is, vertices in ID order.
// Its faces are counter-clockwise seen from outside: our winding reversed.
template <class SurfaceMeshType> SurfaceMeshType ToSurfaceMesh(const UE::Geometry::FDynamicMesh3& Mesh)
{
    SurfaceMeshType Out;
    std::vector<typename SurfaceMeshType::Vertex_index> Map(size_t(Mesh.MaxVertexID()));
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(Vid);
        Map[size_t(Vid)] = Out.add_vertex(typename SurfaceMeshType::Point(P.X, P.Y, P.Z));
    }
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const UE::Geometry::FIndex3i T = Mesh.GetTriangle(Tid);
        Out.add_face(Map[size_t(T.A)], Map[size_t(T.C)], Map[size_t(T.B)]);
    }
    return Out;
}

// The body of each benchmark's main: runs the benchmarks the command line selects, then prints the
// summary (ratios against the anchors) from what they recorded. Returns the process exit code.
int RunThenSummarise(int argc, char** argv, void (*PrintSummary)());
} // namespace GeometryBenchmarks
