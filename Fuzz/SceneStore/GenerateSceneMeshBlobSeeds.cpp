// Writes the seed inputs of FuzzSceneMeshBlob into the folder given as the only argument: the blobs
// a scene file stores for a small sphere (normals and UVs), a box with groups, one triangle, and a
// compacted mesh with holes in its ids.
#include "GeometryBuffersConversion.h"

#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace UE::Geometry;

namespace
{
void WriteBlob(const std::string& Path, const FDynamicMesh3& Mesh)
{
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    if (!MeshToGeometryBuffers(Mesh, Bytes, bCompacted))
        std::fprintf(stderr, "could not pack %s\n", Path.c_str());
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}
} // namespace

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", Arguments[0]);
        return 2;
    }
    const std::string Folder = Arguments[1];
    FSphereGenerator Sphere;
    Sphere.NumPhi = 5;
    Sphere.NumTheta = 6;
    FDynamicMesh3 SphereMesh(&Sphere.Generate());
    WriteBlob(Folder + "/sphere.bin", SphereMesh);

    FGridBoxMeshGenerator Box;
    WriteBlob(Folder + "/box.bin", FDynamicMesh3(&Box.Generate()));

    FDynamicMesh3 Triangle;
    Triangle.AppendVertex(FVector3d(0, 0, 0));
    Triangle.AppendVertex(FVector3d(1, 0, 0));
    Triangle.AppendVertex(FVector3d(0, 1, 0));
    Triangle.AppendTriangle(0, 1, 2);
    WriteBlob(Folder + "/triangle.bin", Triangle);

    for (int32 TriangleID = 0; TriangleID < SphereMesh.MaxTriangleID(); TriangleID += 3)
        SphereMesh.RemoveTriangle(TriangleID);
    WriteBlob(Folder + "/sphere-with-holes.bin", SphereMesh);
    return 0;
}
