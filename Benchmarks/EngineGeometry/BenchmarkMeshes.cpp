/*
 * Generates a bumpy sphere and random rays, reads an OBJ file into a mesh, measures enclosed
 * volume and carries a benchmark executable from start to summary. The sphere builder and the OBJ
 * loader both wind triangles clockwise seen from outside, and the volume sum takes its cross
 * product in the matching order, so the three must change together. The summary callback runs last
 * because it prints figures the benchmarks stored while running.
 */
#include "BenchmarkMeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace GeometryBenchmarks
{
using namespace UE::Geometry;

FDynamicMesh3 MakeBumpySphere(int32_t TriangleCount)
{
    // Latitude-longitude layout: Slices around, Rings between the poles, 2 * Slices * (Rings - 1) triangles.
    const int32_t Rings = std::max(3, int32_t(std::sqrt(double(TriangleCount) / 4.0)));
    // 131072 gives 181 rings and 362 slices. The two pole fans hold 2 * 362 triangles and the 180
    // bands between rings 2 * 362 each, 131044 in all.
    const int32_t Slices = std::max(3, TriangleCount / (2 * Rings));
    FDynamicMesh3 Mesh;
    Mesh.ReserveVertices(Rings * Slices + 2);
    Mesh.ReserveTriangles(2 * Slices * Rings);
    const auto Surface = [](double Phi, double Theta) {
        const double R = 100.0 + 4.0 * std::sin(7.0 * Theta) * std::sin(5.0 * Phi) + 1.5 * std::sin(31.0 * Theta + 17.0 * Phi);
        return FVector3d(R * std::sin(Phi) * std::cos(Theta), R * std::sin(Phi) * std::sin(Theta), R * std::cos(Phi));
    };
    // The north pole must be appended first: it takes ID 0, and V counts the ring vertices from 1.
    const int32_t North = Mesh.AppendVertex(FVector3d(0, 0, 100));
    for (int32_t Ring = 0; Ring < Rings; ++Ring)
    {
        // Phi stays strictly between 0 and pi, so no ring collapses onto a pole; three rings lie
        // at 45, 90 and 135 degrees.
        const double Phi = UE_DOUBLE_PI * double(Ring + 1) / double(Rings + 1);
        for (int32_t Slice = 0; Slice < Slices; ++Slice) Mesh.AppendVertex(Surface(Phi, 2.0 * UE_DOUBLE_PI * double(Slice) / double(Slices)));
    }
    const int32_t South = Mesh.AppendVertex(FVector3d(0, 0, -100));
    // The modulo joins the last slice to the first, which closes the seam without duplicate
    // vertices.
    const auto V = [Slices](int32_t Ring, int32_t Slice) { return 1 + Ring * Slices + Slice % Slices; };
    for (int32_t Slice = 0; Slice < Slices; ++Slice) Mesh.AppendTriangle(North, V(0, Slice + 1), V(0, Slice));
    for (int32_t Ring = 0; Ring + 1 < Rings; ++Ring)
    {
        for (int32_t Slice = 0; Slice < Slices; ++Slice)
        {
            Mesh.AppendTriangle(V(Ring, Slice), V(Ring, Slice + 1), V(Ring + 1, Slice));
            Mesh.AppendTriangle(V(Ring, Slice + 1), V(Ring + 1, Slice + 1), V(Ring + 1, Slice));
        }
    }
    for (int32_t Slice = 0; Slice < Slices; ++Slice) Mesh.AppendTriangle(South, V(Rings - 1, Slice), V(Rings - 1, Slice + 1));
    return Mesh;
}

std::vector<FRay3d> MakeRays(int32_t Count, uint32_t Seed)
{
    std::mt19937 Random(Seed);
    std::normal_distribution<double> Gaussian;
    std::uniform_real_distribution<double> Uniform(-60.0, 60.0);
    std::vector<FRay3d> Rays;
    Rays.reserve(size_t(Count));
    for (int32_t I = 0; I < Count; ++I)
    {
        // A normalised Gaussian triple favours no direction, unlike a normalised point from a
        // cube. The fallback covers a triple too short to normalise.
        const FVector3d Direction = FVector3d(Gaussian(Random), Gaussian(Random), Gaussian(Random)).GetSafeNormal(1e-12, FVector3d(1, 0, 0));
        const FVector3d Origin = Direction * 300.0;
        const FVector3d Target(Uniform(Random), Uniform(Random), Uniform(Random));
        // Targets lie at most about 104 from the centre and origins at 300, so the difference is
        // never near zero.
        Rays.emplace_back(Origin, Target - Origin);
    }
    return Rays;
}

FDynamicMesh3 LoadScaledBunny(const char* ObjPath, double Scale)
{
    FDynamicMesh3 Mesh;
    std::ifstream File(ObjPath);
    std::string Line;
    std::vector<int32_t> Vertices;
    while (std::getline(File, Line))
    {
        std::istringstream Fields(Line);
        std::string Tag;
        Fields >> Tag;
        if (Tag == "v")
        {
            double X = 0, Y = 0, Z = 0;
            Fields >> X >> Y >> Z;
            Vertices.push_back(Mesh.AppendVertex(FVector3d(X, Y, Z) * Scale));
        }
        else if (Tag == "f")
        {
            // Only the position index of each corner ("7", "7/1" or "7/1/3"); polygons become fans,
            // wound the other way round, since OBJ faces are counter-clockwise seen from the front.
            std::vector<int32_t> Corners;
            std::string Corner;
            while (Fields >> Corner)
            {
                const long Index = std::strtol(Corner.c_str(), nullptr, 10);
                // OBJ indices start at 1, and negative ones count back from the latest vertex:
                // with ten read, -1 becomes 9. Index 0 becomes -1 and is dropped below.
                const long Resolved = Index < 0 ? long(Vertices.size()) + Index : Index - 1;
                if (Resolved >= 0 && Resolved < long(Vertices.size())) Corners.push_back(Vertices[size_t(Resolved)]);
            }
            // A quad 0 1 2 3 becomes (0, 2, 1) and (0, 3, 2); fewer than three valid corners add
            // nothing.
            for (size_t I = 2; I < Corners.size(); ++I) Mesh.AppendTriangle(Corners[0], Corners[I], Corners[I - 1]);
        }
    }
    return Mesh;
}

double SignedVolume(const FDynamicMesh3& Mesh)
{
    double Sum = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        // Six times the signed volume of the tetrahedron from the origin to this triangle. On a
        // closed mesh the parts outside cancel, wherever the origin lies.
        Sum += A.Dot(C.Cross(B));
    }
    return Sum / 6.0;
}

int RunThenSummarise(int argc, char** argv, void (*PrintSummary)())
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is a mistake and ends the
    // program before a run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
} // namespace GeometryBenchmarks
