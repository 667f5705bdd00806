// Meshes and rays shared by the geometry benchmarks.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Ray.h"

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
} // namespace GeometryBenchmarks
