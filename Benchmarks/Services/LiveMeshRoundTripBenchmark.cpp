// A 1M-triangle mesh through the live link's files, as a sync to Meshmixer and a read back do it:
// pack, write the live-mesh file, read it, build the engine mesh (with its normals). There is no
// outside anchor: the figure to meet is one second for the round trip.

#include "MeshmixerLiveMesh.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "Generators/SphereGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
UE::Geometry::FDynamicMesh3 MakeSphere()
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 100;
    Sphere.NumPhi = 708;
    Sphere.NumTheta = 708;
    return UE::Geometry::FDynamicMesh3(&Sphere.Generate());
}

void BM_LiveMeshRoundTrip(benchmark::State& State)
{
    static const UE::Geometry::FDynamicMesh3 Source = MakeSphere();
    FString Path;
    GetLiveMeshTempPath(Path);
    for (auto _ : State)
    {
        FPackedLiveMesh Packed;
        ToPackedLiveMesh(Source, Packed);
        WritePackedLiveMesh(Path.c_str(), Packed);
        FPackedLiveMesh Read;
        ReadPackedLiveMesh(Path.c_str(), Read);
        UE::Geometry::FDynamicMesh3 Back;
        BuildMeshFromPackedLiveMesh(Read, Back);
        benchmark::DoNotOptimize(Back.TriangleCount());
    }
    State.counters["triangles"] = double(Source.TriangleCount());
    std::remove(Path.c_str());
}
BENCHMARK(BM_LiveMeshRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
