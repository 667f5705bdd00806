// Bulk appends into a dynamic mesh: a million vertices one by one, in one AppendVertices call, and as
// a plain copy of the positions into a vector (the floor for any bulk append); and AppendTriangles on
// grids from a few thousand triangles (a grid editor chunk) up to a large scan's two million, timed by
// the wall clock and by the whole process's CPU clock, whose ratio shows worker threads woken (and left
// spinning) by an append. The anchor is CGAL's polygon soup to Surface_mesh conversion, which builds
// the same connectivity (edges, and each vertex's neighbourhood) from the same indexed triangles.
// Last, an attribute overlay filled in bulk on the two-million-triangle grid (AppendElements, then
// SetTriangles), against a plain vector copy of the same element values and corner triples.
#include "BenchmarkMeshes.h"

#include "DynamicMesh/DynamicMeshOverlay.h"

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

// Overlay fills on the soup grid: normals shared per vertex (argument 0) and UVs of their own per
// corner (argument 1), each with its elements appended and then all triangles set in one call. The
// fastest of the runs is kept: fresh pages cost a varying amount on a shared machine.
std::map<std::string, std::pair<double, double>> GOverlayFill; // kind -> (AppendElements, SetTriangles) seconds
std::map<std::string, double> GOverlayCopy;                    // kind -> plain copy of the same data, seconds

struct FOverlayFillInput
{
    FDynamicMesh3 Mesh;
    std::vector<int32_t> TriangleIDs;
    std::vector<FIndex3i> PerVertex, PerCorner;
};

FOverlayFillInput& OverlayFillInput()
{
    static FOverlayFillInput Input = [] {
        FOverlayFillInput Out;
        const FGridInput Grid = MakeGrid(SoupTriangles);
        std::vector<int32_t> Results;
        Out.Mesh.AppendVertices(MakePositions(Grid.NumVertices));
        Out.Mesh.AppendTriangles(Grid.Triangles, {}, Results);
        for (int32_t Tid = 0; Tid < Out.Mesh.MaxTriangleID(); ++Tid)
        {
            Out.TriangleIDs.push_back(Tid);
            Out.PerVertex.push_back(Out.Mesh.GetTriangle(Tid));
            Out.PerCorner.emplace_back(3 * Tid, 3 * Tid + 1, 3 * Tid + 2);
        }
        return Out;
    }();
    return Input;
}

template <typename RealType, int ElementSize>
void RunOverlayFill(benchmark::State& State, const std::string& Kind, const std::vector<FIndex3i>& Corners, int32_t NumElements)
{
    FOverlayFillInput& Input = OverlayFillInput();
    FDynamicMesh3& Mesh = Input.Mesh;
    std::vector<RealType> Values(size_t(NumElements) * ElementSize);
    for (size_t I = 0; I < Values.size(); ++I) Values[I] = RealType(I % 1024) * RealType(0.001);
    // The anchor runs first and apart, so that the pages the fills free do not change what it pays.
    double Append = 1e9, Set = 1e9, Copy = 1e9;
    for (int32_t Run = 0; Run < 5; ++Run)
    {
        std::vector<RealType> ValuesCopy;
        std::vector<FIndex3i> CornersCopy;
        Copy = std::min(Copy, GeometryBenchmarks::TimeSeconds([&] {
            ValuesCopy.assign(Values.begin(), Values.end());
            CornersCopy.assign(Corners.begin(), Corners.end());
        }));
        benchmark::DoNotOptimize(ValuesCopy.data());
        benchmark::DoNotOptimize(CornersCopy.data());
    }
    for (auto _ : State)
    {
        TDynamicMeshOverlay<RealType, ElementSize> Overlay(&Mesh);
        Overlay.InitializeTriangles(Mesh.MaxTriangleID());
        Append = std::min(Append, GeometryBenchmarks::TimeSeconds([&] { Overlay.AppendElements(Values.data(), NumElements); }));
        int32_t NumSet = 0;
        Set = std::min(Set, GeometryBenchmarks::TimeSeconds([&] { NumSet = Overlay.SetTriangles(Input.TriangleIDs, Corners); }));
        if (NumSet != int32_t(Corners.size())) State.SkipWithError("not every triangle was set");
    }
    GOverlayFill[Kind] = {Append, Set};
    GOverlayCopy[Kind] = Copy;
}

void BM_OverlayFill(benchmark::State& State)
{
    FOverlayFillInput& Input = OverlayFillInput();
    if (State.range(0) == 0) RunOverlayFill<float, 3>(State, "normals per vertex", Input.PerVertex, Input.Mesh.MaxVertexID());
    else RunOverlayFill<float, 2>(State, "UVs per corner", Input.PerCorner, Input.Mesh.MaxTriangleID() * 3);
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
    if (!GOverlayFill.empty()) std::printf("\nOverlay fill of a %d-triangle mesh, fastest run (against a plain copy of the same values and corners):\n", SoupTriangles);
    for (const auto& [Kind, Times] : GOverlayFill)
    {
        const double Fill = Times.first + Times.second;
        std::printf("  %-20s AppendElements %7.2f ms  SetTriangles %7.2f ms  plain copy %7.2f ms: fill takes %.2f x the copy\n", Kind.c_str(),
                    Times.first * 1e3, Times.second * 1e3, GOverlayCopy[Kind] * 1e3, Fill / GOverlayCopy[Kind]);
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
BENCHMARK(BM_OverlayFill)->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
#if QELMARK_WITH_CGAL
BENCHMARK(BM_CGALMeshFromSoup)->Iterations(2)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary); }
