// Bulk appends into a dynamic mesh: a million vertices one by one, in one AppendVertices call, and as
// a plain copy of the positions into a vector (the floor for any bulk append); and AppendTriangles on
// grids from a few thousand triangles (a grid editor chunk) up, timed by the wall clock and by the
// whole process's CPU clock, whose ratio shows worker threads woken (and left spinning) by an append.
#include "BenchmarkMeshes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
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
        std::printf("  %8lld triangles: wall %8.3f ms  process CPU %8.3f ms  ratio %.2f\n", static_cast<long long>(Triangles), Times.first * 1e3,
                    Times.second * 1e3, Times.second / Times.first);
    }
}
} // namespace

BENCHMARK(BM_AppendVertexOneByOne)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendVertices)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorCopy)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendTriangles)->RangeMultiplier(2)->Range(2048, 262144)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary); }
