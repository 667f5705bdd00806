// Bulk appends into a dynamic mesh: a million vertices one by one, in one AppendVertices call, and as
// a plain copy of the positions into a vector (the floor for any bulk append); and AppendTriangles on
// grids from a few thousand triangles (a grid editor chunk) up to a large scan's two million, timed by
// the wall clock and by the whole process's CPU clock, whose ratio shows worker threads woken (and left
// spinning) by an append. The anchor is CGAL's polygon soup to Surface_mesh conversion, which builds
// the same connectivity (edges, and each vertex's neighbourhood) from the same indexed triangles.
#include "BenchmarkMeshes.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#if QELMARK_WITH_CGAL
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <array>
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace UE::Geometry;

namespace
{
constexpr int32_t VertexCount = 1000000;

std::vector<FVector3d> MakePositions(int32_t Count)
{
    std::vector<FVector3d> Positions(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I) Positions[size_t(I)] = FVector3d(I % 1000, (I / 1000) % 1000, I * 1e-6);
    return Positions;
}

const std::vector<FVector3d>& SharedPositions()
{
    static const std::vector<FVector3d> Positions = MakePositions(VertexCount);
    return Positions;
}

std::map<std::string, double> GSeconds;

void BM_AppendVertexOneByOne(benchmark::State& State)
{
    const std::vector<FVector3d>& Positions = SharedPositions();
    double Seconds = 0;
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        Seconds += GeometryBenchmarks::TimeSeconds([&] {
            Mesh.ReserveVertices(VertexCount);
            for (const FVector3d& P : Positions) Mesh.AppendVertex(P);
        });
        benchmark::DoNotOptimize(Mesh.MaxVertexID());
    }
    GSeconds["one by one"] = Seconds / double(State.iterations());
}

void BM_AppendVertices(benchmark::State& State)
{
    const std::vector<FVector3d>& Positions = SharedPositions();
    double Seconds = 0;
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        Seconds += GeometryBenchmarks::TimeSeconds([&] { Mesh.AppendVertices(Positions); });
        benchmark::DoNotOptimize(Mesh.MaxVertexID());
    }
    GSeconds["bulk"] = Seconds / double(State.iterations());
}

void BM_PlainVectorCopy(benchmark::State& State)
{
    const std::vector<FVector3d>& Positions = SharedPositions();
    double Seconds = 0;
    for (auto _ : State)
    {
        std::vector<FVector3d> Copy;
        Seconds += GeometryBenchmarks::TimeSeconds([&] { Copy.assign(Positions.begin(), Positions.end()); });
        benchmark::DoNotOptimize(Copy.data());
    }
    GSeconds["plain copy"] = Seconds / double(State.iterations());
}

double ProcessCpuSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

// A grid of Cols x Rows quads as triangles, with its vertices appended.
struct FGridInput
{
    int32_t NumVertices = 0;
    std::vector<FIndex3i> Triangles;
};

FGridInput MakeGrid(int32_t NumTriangles)
{
    const int32_t Cols = 64, Rows = std::max(1, NumTriangles / (2 * Cols));
    FGridInput Grid;
    Grid.NumVertices = (Cols + 1) * (Rows + 1);
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t A = Y * (Cols + 1) + X;
            Grid.Triangles.emplace_back(A, A + 1, A + Cols + 2);
            Grid.Triangles.emplace_back(A, A + Cols + 2, A + Cols + 1);
        }
    return Grid;
}

std::map<int64_t, std::pair<double, double>> GTriangleAppend; // triangles -> (wall, process CPU) seconds per append

void BM_AppendTriangles(benchmark::State& State)
{
    const FGridInput Grid = MakeGrid(int32_t(State.range(0)));
    const std::vector<FVector3d> Positions = MakePositions(Grid.NumVertices);
    double Wall = 0, Cpu = 0;
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        Mesh.AppendVertices(Positions);
        std::vector<int32_t> Results;
        const double CpuStart = ProcessCpuSeconds();
        Wall += GeometryBenchmarks::TimeSeconds([&] { Mesh.AppendTriangles(Grid.Triangles, {}, Results); });
        Cpu += ProcessCpuSeconds() - CpuStart;
        benchmark::DoNotOptimize(Results.data());
    }
    GTriangleAppend[int64_t(Grid.Triangles.size())] = {Wall / double(State.iterations()), Cpu / double(State.iterations())};
    State.counters["triangles"] = double(Grid.Triangles.size());
}

// The same grids appended one triangle at a time: what AppendTriangles must beat at every size.
std::map<int64_t, double> GOneByOne; // triangles -> wall seconds per append

void BM_AppendTriangleOneByOne(benchmark::State& State)
{
    const FGridInput Grid = MakeGrid(int32_t(State.range(0)));
    const std::vector<FVector3d> Positions = MakePositions(Grid.NumVertices);
    double Wall = 0;
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        Mesh.AppendVertices(Positions);
        Wall += GeometryBenchmarks::TimeSeconds([&] {
            for (const FIndex3i& T : Grid.Triangles) Mesh.AppendTriangle(T);
        });
        benchmark::DoNotOptimize(Mesh.MaxTriangleID());
    }
    GOneByOne[int64_t(Grid.Triangles.size())] = Wall / double(State.iterations());
}

// The whole build of a mesh from a soup, ours and the anchor's: vertices and triangles into an empty mesh.
// Ours runs on every worker (argument 0) and on one thread (argument 1), as the anchor does.
constexpr int32_t SoupTriangles = 2097152;
std::map<std::string, double> GSoupSeconds;

void BM_MeshFromSoup(benchmark::State& State)
{
    std::unique_ptr<tbb::global_control> OneThread;
    if (State.range(0) == 1) OneThread = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
    const FGridInput Grid = MakeGrid(SoupTriangles);
    const std::vector<FVector3d> Positions = MakePositions(Grid.NumVertices);
    double Seconds = 0;
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        std::vector<int32_t> Results;
        Seconds += GeometryBenchmarks::TimeSeconds([&] {
            Mesh.AppendVertices(Positions);
            Mesh.AppendTriangles(Grid.Triangles, {}, Results);
        });
        benchmark::DoNotOptimize(Results.data());
    }
    GSoupSeconds[State.range(0) == 1 ? "ours, one thread" : "ours"] = Seconds / double(State.iterations());
}

#if QELMARK_WITH_CGAL
void BM_CGALMeshFromSoup(benchmark::State& State)
{
    using FPoint = CGAL::Simple_cartesian<double>::Point_3;
    const FGridInput Grid = MakeGrid(SoupTriangles);
    const std::vector<FVector3d> Positions = MakePositions(Grid.NumVertices);
    std::vector<FPoint> Points;
    for (const FVector3d& P : Positions) Points.emplace_back(P.X, P.Y, P.Z);
    std::vector<std::array<size_t, 3>> Polygons;
    for (const FIndex3i& T : Grid.Triangles) Polygons.push_back({size_t(T.A), size_t(T.B), size_t(T.C)});
    double Seconds = 0;
    for (auto _ : State)
    {
        CGAL::Surface_mesh<FPoint> Mesh;
        Seconds += GeometryBenchmarks::TimeSeconds([&] { CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(Points, Polygons, Mesh); });
        benchmark::DoNotOptimize(Mesh.number_of_faces());
    }
    GSoupSeconds["CGAL"] = Seconds / double(State.iterations());
}
#endif

void PrintSummary()
{
    if (GSeconds.count("bulk") && GSeconds.count("one by one") && GSeconds.count("plain copy"))
    {
        std::printf("\n%d vertices: one by one %.2f ms, AppendVertices %.2f ms, plain vector copy %.2f ms\n", VertexCount,
                    GSeconds["one by one"] * 1e3, GSeconds["bulk"] * 1e3, GSeconds["plain copy"] * 1e3);
        std::printf("  AppendVertices takes %.2f x the plain copy; one by one takes %.2f x AppendVertices\n",
                    GSeconds["bulk"] / GSeconds["plain copy"], GSeconds["one by one"] / GSeconds["bulk"]);
    }
    if (!GTriangleAppend.empty()) std::printf("\nAppendTriangles on a grid (process CPU / wall: above 1 when workers run):\n");
    for (const auto& [Triangles, Times] : GTriangleAppend)
    {
        std::printf("  %8lld triangles: wall %8.3f ms  process CPU %8.3f ms  ratio %.2f", static_cast<long long>(Triangles), Times.first * 1e3,
                    Times.second * 1e3, Times.second / Times.first);
        if (GOneByOne.count(Triangles)) std::printf("  (one by one %8.3f ms: %.1f x bulk)", GOneByOne[Triangles] * 1e3, GOneByOne[Triangles] / Times.first);
        std::printf("\n");
    }
    if (GSoupSeconds.count("CGAL")) std::printf("\nMesh from a %d-triangle soup: CGAL polygon_soup_to_polygon_mesh %.1f ms\n", SoupTriangles, GSoupSeconds["CGAL"] * 1e3);
    for (const char* Ours : {"ours", "ours, one thread"})
    {
        if (!GSoupSeconds.count(Ours) || !GSoupSeconds.count("CGAL")) continue;
        std::printf("  %-16s %8.1f ms: CGAL takes %.1f x ours\n", Ours, GSoupSeconds[Ours] * 1e3, GSoupSeconds["CGAL"] / GSoupSeconds[Ours]);
    }
}
} // namespace

BENCHMARK(BM_AppendVertexOneByOne)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendVertices)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorCopy)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendTriangles)->RangeMultiplier(2)->Range(2048, 262144)->MinTime(0.2)->Unit(benchmark::kMicrosecond);
// The size of a large scan (a 2M-triangle scene open or STL import): about a million vertices.
BENCHMARK(BM_AppendTriangles)->Arg(2097152)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendTriangleOneByOne)->RangeMultiplier(2)->Range(2048, 262144)->Arg(2097152)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshFromSoup)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
#if QELMARK_WITH_CGAL
BENCHMARK(BM_CGALMeshFromSoup)->Iterations(2)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary); }
