// Texel-triangle map of a one-million-triangle mesh at 4096 x 4096, built on the serial backend and on
// the oneTBB backend; the last line printed is the parallel speed-up.

#include "ZorvaneCore/TexelTriangleMap.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// Times one texture-map build per backend over a shared mesh that is generated once. Each
// benchmark run selects its backend, hands the mesh to the builder as a UV view plus a callback
// that turns a triangle and weights into a surface point, and keeps its fastest time in a global
// array. After the runs, main reads that array and prints the ratio, provided both backends left a
// time.
constexpr int Columns = 1000;
constexpr int Rows = 500; // Columns x Rows cells of two triangles: 1,000,000 triangles
constexpr int TextureSize = 4096;

// A wavy sheet whose UV layout is a regular grid over the unit square.
struct BenchmarkMesh
{
    std::vector<ZV::Vector2d> UVs;
    std::vector<ZV::Vector3d> Positions;
    std::vector<ZV::Index3i> Triangles;

    BenchmarkMesh()
    {
        // Both loops include their upper bound because n cells need n + 1 vertices per axis: 1001
        // x 501 = 501,501 vertices, stored row by row.
        for (int y = 0; y <= Rows; ++y)
        {
            for (int x = 0; x <= Columns; ++x)
            {
                const double u = double(x) / Columns;
                const double v = double(y) / Rows;
                UVs.push_back({u, v});
                Positions.push_back({u * 200.0, v * 100.0, 5.0 * std::sin(u * 20.0) * std::cos(v * 13.0)});
            }
        }
        Triangles.reserve(std::size_t(Columns) * Rows * 2);
        for (int y = 0; y < Rows; ++y)
        {
            for (int x = 0; x < Columns; ++x)
            {
                // Lower-left vertex of the cell; a row holds Columns + 1 vertices. Cell (0, 0)
                // gives triangles (0, 1, 1002) and (0, 1002, 1001), which share the diagonal
                // 0-1002 and wind the same way in UV space.
                const int v = y * (Columns + 1) + x;
                Triangles.push_back({v, v + 1, v + Columns + 2});
                Triangles.push_back({v, v + Columns + 2, v + Columns + 1});
            }
        }
    }

    // The view holds raw pointers into the vectors, so it is valid only while this mesh lives and
    // its vectors are not resized.
    ZV::UVMeshView View() const
    {
        ZV::UVMeshView view;
        view.UVs = UVs.data();
        view.UVStride = sizeof(ZV::Vector2d);
        view.Triangles = Triangles.data();
        view.TriangleCount = static_cast<int>(Triangles.size());
        view.TriangleStride = sizeof(ZV::Index3i);
        return view;
    }

    // Blends the corner positions by barycentric weights: w = (1, 0, 0) gives corner a. The
    // weights must sum to 1 for the result to lie in the triangle's plane.
    ZV::Vector3d SurfacePoint(int triangle, const ZV::Vector3d& w) const
    {
        const ZV::Index3i& t = Triangles[std::size_t(triangle)];
        return Positions[std::size_t(t.a)] * w.x + Positions[std::size_t(t.b)] * w.y + Positions[std::size_t(t.c)] * w.z;
    }
};

// Built on the first call, which the benchmark makes before its timed loop.
const BenchmarkMesh& Mesh()
{
    static const BenchmarkMesh mesh;
    return mesh;
}

// The values double as benchmark arguments and as indices into g_bestSeconds.
enum Backend : int
{
    Serial = 0,
    Tbb = 1,
};

// Fastest build per backend, for the speed-up line.
double g_bestSeconds[2] = {0.0, 0.0};

void BM_TexelTriangleMapBuild(benchmark::State& state)
{
    const Backend backend = static_cast<Backend>(state.range(0));
    if (backend == Serial)
        ZV::Testing::UseSerialBackend();
    else
        ZV::Testing::UseTbbBackend();
    const BenchmarkMesh& mesh = Mesh();
    const ZV::UVMeshView view = mesh.View();
    auto position = [&](int triangle, const ZV::Vector3d& w) { return mesh.SurfacePoint(triangle, w); };

    ZV::TexelTriangleMap map;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // A failed build leaves no time behind, so main omits the speed-up line.
        if (!ZV::TexelTriangleMap::Build(map, view, TextureSize, TextureSize, position))
        {
            state.SkipWithError("the texel-triangle map could not be built");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double& best = g_bestSeconds[backend];
        // Zero means no time yet; a plain minimum would stay at zero forever.
        best = best == 0.0 ? seconds : std::min(best, seconds);
        benchmark::DoNotOptimize(map.Samples.data());
    }
    state.counters["samples"] = static_cast<double>(map.Samples.size());
    // The library multiplies this per-build count of 16,777,216 texels by the iterations and
    // divides by the elapsed time.
    state.counters["texels/s"] = benchmark::Counter(double(TextureSize) * TextureSize, benchmark::Counter::kIsIterationInvariantRate);
}
// Wall-clock time is used because the main thread's CPU time would miss work done on other
// threads.
BENCHMARK(BM_TexelTriangleMapBuild)->ArgName("tbb")->Arg(Serial)->Arg(Tbb)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A backend excluded by a benchmark filter still has zero here, so the check also prevents a
    // division by zero.
    if (g_bestSeconds[Serial] > 0.0 && g_bestSeconds[Tbb] > 0.0)
        std::printf("Texel-triangle map, %d x %d texels over %d triangles: serial %.0f ms, oneTBB %.0f ms, speed-up %.2fx\n", TextureSize,
                    TextureSize, Columns * Rows * 2, g_bestSeconds[Serial] * 1e3, g_bestSeconds[Tbb] * 1e3,
                    g_bestSeconds[Serial] / g_bestSeconds[Tbb]);
    return 0;
}
