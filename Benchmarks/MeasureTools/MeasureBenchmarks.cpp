// Measurements on large meshes: the plane section (curves, lengths, enclosed area) and the area and
// volume of a 2M-triangle mesh against their budgets (50 ms and 20 ms), and every vertex's distance
// to another 1M-triangle surface (tree build included) against CGAL's approximate Hausdorff
// distance sampling the same vertices, in the same run. The summary prints the times and ratios.

#include "BenchmarkMeshes.h"

#include "Operations/Measure/MeshMeasurements.h"
#include "Operations/Measure/MeshPlaneSection.h"
#include "Spatial/MeshSurfaceDistance.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FCgalMesh = CGAL::Surface_mesh<FKernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Built on the first call and shared by the section and the area benchmarks, which both fetch it
// before their timing loops.
const FDynamicMesh3& SectionMesh()
{
    static const FDynamicMesh3 Mesh = GeometryBenchmarks::MakeBumpySphere(2'000'000);
    return Mesh;
}

/** The compared pair: a bumpy sphere and a slightly larger, shifted one of its own tessellation. */
const FDynamicMesh3& CompareMesh(int32_t Index)
{
    // The first call builds both meshes whichever index it asks for, so that cost falls on whoever
    // calls first and must stay outside a timed section.
    static const FDynamicMesh3 First = GeometryBenchmarks::MakeBumpySphere(1'000'000);
    static const FDynamicMesh3 Second = [] {
        FDynamicMesh3 Mesh = GeometryBenchmarks::MakeBumpySphere(1'000'000);
        // Scales about the origin and then shifts: a vertex at (10, 0, 0) moves to (10.9, -0.4,
        // 0.3). Only positions change, so the triangles stay those of the first mesh.
        for (const int32_t Vertex : Mesh.VertexIndicesItr())
            Mesh.SetVertex(Vertex, Mesh.GetVertex(Vertex) * 1.02 + FVector3d(0.7, -0.4, 0.3));
        return Mesh;
    }();
    // Zero selects the first mesh; any other index gives the second.
    return Index == 0 ? First : Second;
}

// Carries results from the benchmarks to the summary. Times keep the minimum over all iterations,
// while the measured values are simply overwritten by the latest one, as the input does not change
// between iterations.
struct FFigures
{
    // The huge start value loses to any real time in the minimum and also marks a benchmark that
    // has not run, which the summary tests for.
    double SectionSeconds = 1e30, AreaVolumeSeconds = 1e30, OursDistanceSeconds = 1e30, CgalDistanceSeconds = 1e30;
    double SectionLength = 0, SectionArea = 0, Area = 0, Volume = 0, OursMax = 0, CgalMax = 0;
    int32_t Curves = 0;
} GFigures;

void BM_PlaneSection(benchmark::State& State)
{
    const FDynamicMesh3& Mesh = SectionMesh();
    // The plane passes through (0, 0, 3) with its normal tilted about 12.6 degrees from Z, so the
    // cut is not aligned with the axes.
    const FFrame3d Plane(FVector3d(0, 0, 3.0), FVector3d(0.2, 0.1, 1.0).GetSafeNormal());
    for (auto _ : State)
    {
        // Declared outside the timed lambda so that its figures can be read, and its memory
        // released, after the clock has stopped.
        FMeshPlaneSection Section;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { Section = ComputeMeshPlaneSection(Mesh, Plane); });
        State.SetIterationTime(Seconds);
        GFigures.SectionSeconds = std::min(GFigures.SectionSeconds, Seconds);
        GFigures.Curves = int32_t(Section.Curves.size());
        GFigures.SectionLength = Section.TotalLength;
        GFigures.SectionArea = Section.EnclosedArea;
    }
    // Shown by the library as an extra column next to the time.
    State.counters["triangles"] = double(Mesh.TriangleCount());
}

void BM_AreaAndVolume(benchmark::State& State)
{
    const FDynamicMesh3& Mesh = SectionMesh();
    for (auto _ : State)
    {
        FMeshAreaVolume Measures;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { Measures = ComputeMeshAreaAndVolume(Mesh); });
        State.SetIterationTime(Seconds);
        GFigures.AreaVolumeSeconds = std::min(GFigures.AreaVolumeSeconds, Seconds);
        GFigures.Area = Measures.Area;
        GFigures.Volume = Measures.Volume;
    }
}

void BM_OursVertexDistances(benchmark::State& State)
{
    const FDynamicMesh3& Source = CompareMesh(0);
    const FDynamicMesh3& Target = CompareMesh(1);
    for (auto _ : State)
    {
        // A new vector each iteration, so growing it is part of the measured time every time
        // rather than only in the first pass.
        std::vector<double> Distances;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            // The tree is built inside the clock on purpose: the CGAL call also builds its own
            // search tree, and timing only our queries would skew the ratio.
            const FDynamicMeshAABBTree3 Tree(&Target);
            ComputeVertexDistancesToSurface(Source, Tree, Distances);
        });
        State.SetIterationTime(Seconds);
        GFigures.OursDistanceSeconds = std::min(GFigures.OursDistanceSeconds, Seconds);
        // Reduced to the maximum after timing, since that is the one value the CGAL call returns
        // and the two can then be compared.
        GFigures.OursMax = SummarizeSurfaceDistances(Distances).Max;
    }
}

void BM_CgalApproximateHausdorff(benchmark::State& State)
{
    // Converting to CGAL's mesh type happens once, before the loop, so the ratio compares only the
    // distance computations.
    const FCgalMesh Source = GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(CompareMesh(0));
    const FCgalMesh Target = GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(CompareMesh(1));
    for (auto _ : State)
    {
        double Distance = 0.0;
        // Sampling exactly the vertices makes the work the same as ours: each vertex against the surface.
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            // The distance is one-sided, from the source's samples to the target's surface, so the
            // argument order has to match our benchmark; swapping it would measure something else.
            Distance = PMP::approximate_Hausdorff_distance<CGAL::Parallel_if_available_tag>(
                Source, Target,
                PMP::parameters::use_random_uniform_sampling(false).do_sample_vertices(true).do_sample_edges(false).do_sample_faces(false));
        });
        State.SetIterationTime(Seconds);
        GFigures.CgalDistanceSeconds = std::min(GFigures.CgalDistanceSeconds, Seconds);
        GFigures.CgalMax = Distance;
    }
}

void PrintSummary()
{
    const FFigures& F = GFigures;
    // The limit lies between any real time and the 1e30 start value, so it separates benchmarks
    // that ran from those a filter left out.
    const auto Ran = [](double Seconds) { return Seconds < 1e29; };
    std::printf("\nMeasurements (best times):\n");
    if (Ran(F.SectionSeconds))
        std::printf("  plane section of %d triangles: %.2f ms (budget 50 ms), %d curves, length %.3f, area %.3f\n",
                SectionMesh().TriangleCount(), F.SectionSeconds * 1e3, F.Curves, F.SectionLength, F.SectionArea);
    if (Ran(F.AreaVolumeSeconds))
        std::printf("  area and volume: %.2f ms (budget 20 ms), area %.3f, volume %.3f\n", F.AreaVolumeSeconds * 1e3, F.Area, F.Volume);
    // The ratio needs both times, so the line is left out if either benchmark did not run. Ours at
    // 300 ms against 1200 ms would print 0.25, and values below 1 mean ours is faster. The two
    // maxima beside it show whether both sides measured the same thing.
    if (Ran(F.OursDistanceSeconds) && Ran(F.CgalDistanceSeconds))
        std::printf("  vertex distances, 1M against 1M triangles: ours %.1f ms, CGAL approximate Hausdorff %.1f ms, ratio %.2f "
                "(ours / CGAL); max distance ours %.5f, CGAL %.5f\n",
                F.OursDistanceSeconds * 1e3, F.CgalDistanceSeconds * 1e3, F.OursDistanceSeconds / F.CgalDistanceSeconds, F.OursMax, F.CgalMax);
}
} // namespace

// Fixed iteration counts replace the library's own choice: ten for the two single-mesh
// measurements, three for the distance pair.
BENCHMARK(BM_PlaneSection)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaAndVolume)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursVertexDistances)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalApproximateHausdorff)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The summary is handed over as a callback because its figures are filled in only while the
    // benchmarks run.
    return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary);
}
