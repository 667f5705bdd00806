// Sculpt stamps on a sphere of about two million triangles, with a brush that covers about 2% of
// its surface: a single stamp (with and without remeshing the touched region), and a 200-stamp
// stroke around the sphere, whose time per stamp must not grow along the stroke, and what a stroke
// costs besides its stamps.

#include "Sculpting/MeshSculptStamper.h"

#include "Generators/SphereGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr double Radius = 100.0;

const FDynamicMesh3& LargeSphere()
{
    static const FDynamicMesh3 Mesh = [] {
        UE::Geometry::FSphereGenerator Sphere;
        Sphere.Radius = Radius;
        Sphere.NumPhi = 1002;
        Sphere.NumTheta = 1000;
        return FDynamicMesh3(&Sphere.Generate());
    }();
    return Mesh;
}

// A cap of height h has area 2 pi R h; 2% of the sphere is h = 0.04 R, reached by a brush of
// radius sqrt(2 R h).
double TwoPercentBrush()
{
    return std::sqrt(2.0 * Radius * 0.04 * Radius);
}

FMeshSculptStamp StampAt(double Angle, bool bRemesh, double EdgeLength)
{
    FMeshSculptStamp Stamp;
    Stamp.Kind = EMeshSculptStampKind::Offset;
    // Along the equator, where the sphere's triangles are alike, so stamps compare fairly.
    const FVector3d Normal(std::cos(Angle), std::sin(Angle), 0.0);
    Stamp.Center = Normal * Radius;
    Stamp.Direction = Normal;
    Stamp.Radius = TwoPercentBrush();
    Stamp.Strength = 0.05;
    Stamp.RemeshEdgeLength = bRemesh ? EdgeLength : 0.0;
    return Stamp;
}

void BM_SculptStamp(benchmark::State& State)
{
    const bool bRemesh = State.range(0) != 0;
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    const double EdgeLength = Stamper.GetInitialMeanEdgeLength();
    // The first stamp of a session sizes the stamper's per-vertex arrays to the mesh.
    Stamper.ApplyStamp(StampAt(0.3, bRemesh, EdgeLength));
    size_t Moved = 0;
    double Sign = 1.0;
    for (auto _ : State)
    {
        // Up and down in turn, so repeated stamps keep the surface where it was.
        FMeshSculptStamp Stamp = StampAt(0.3, bRemesh, EdgeLength);
        Stamp.Direction *= Sign;
        Sign = -Sign;
        Moved = Stamper.ApplyStamp(Stamp).MovedVertices.size();
        benchmark::DoNotOptimize(Moved);
    }
    State.counters["vertices"] = double(Moved);
    State.counters["triangles"] = double(Mesh.TriangleCount());
}
BENCHMARK(BM_SculptStamp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration is a whole stroke; the counters compare the first and last 20 stamps.
void BM_SculptStroke200(benchmark::State& State)
{
    const bool bRemesh = State.range(0) != 0;
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    const double EdgeLength = Stamper.GetInitialMeanEdgeLength();
    double First = 0.0, Last = 0.0;
    for (auto _ : State)
    {
        for (int32 Index = 0; Index < 200; ++Index)
        {
            const auto Start = std::chrono::steady_clock::now();
            Stamper.ApplyStamp(StampAt(0.01 * Index, bRemesh, EdgeLength));
            const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
            (Index < 20 ? First : Last) += Index < 20 || Index >= 180 ? Seconds : 0.0;
        }
        Stamper.RebuildSpatial();
    }
    State.counters["ms_per_stamp_first20"] = 1000.0 * First / (20.0 * double(State.iterations()));
    State.counters["ms_per_stamp_last20"] = 1000.0 * Last / (20.0 * double(State.iterations()));
}
BENCHMARK(BM_SculptStroke200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// What a stroke costs besides its stamps: a mesh copy for its undo step at the press and another at
// the release; and the spatial index rebuild, which strokes pay only once the index is worn.
void BM_SculptStrokeMeshCopy(benchmark::State& State)
{
    const FDynamicMesh3& Mesh = LargeSphere();
    for (auto _ : State)
    {
        FDynamicMesh3 Copy = Mesh;
        benchmark::DoNotOptimize(Copy);
    }
}
BENCHMARK(BM_SculptStrokeMeshCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SculptSpatialRebuild(benchmark::State& State)
{
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    for (auto _ : State)
        Stamper.RebuildSpatial();
}
BENCHMARK(BM_SculptSpatialRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
