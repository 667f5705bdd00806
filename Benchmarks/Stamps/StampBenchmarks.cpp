// The stamp region of a stamp 300 texels wide on a one-million-triangle UV-mapped sheet with a
// 4096 x 4096 texture: the cut of the triangles that reach the stamp square, the exponential map
// and the stamp coordinates, as the live stamp tool rebuilds it on every click and drag step.
// Budget: 20 ms. No outside library builds this region, so the figure stands against the budget,
// printed at the end.

#include "WavedSheetMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Tools/Stamps/QKStampROI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

using UE::Geometry::FDynamicMesh3;

namespace
{
constexpr int32 TextureSize = 4096;
constexpr int32 Cells = 708; // 708 x 708 quads: 1,002,528 triangles
constexpr double Extent = 1000.0;
constexpr double StampTexels = 300.0;

double g_Seconds = 0.0;
double g_MapSeconds = 0.0;
int32 g_RegionTriangles = 0;

// A gently waved square sheet, UV-mapped by its x and y.
const FDynamicMesh3& Mesh()
{
    static const FDynamicMesh3 Sheet = MakeWavedSheetMesh(FWavedSheetShape{Cells, Extent, 20.0, 80.0, 110.0, 1.0});
    return Sheet;
}

void BM_StampRegion(benchmark::State& State)
{
    const FDynamicMesh3& Sheet = Mesh();
    // The stamp square is 300 texels a side, so its corners lie at R = half-side * sqrt(2).
    const double Radius = 0.5 * StampTexels * Extent / TextureSize * std::sqrt(2.0);
    const int32 Seed = 2 * (Cells / 2 * Cells + Cells / 2);
    const FVector3d Center = Sheet.GetTriCentroid(Seed);
    const UE::Geometry::FFrame3d Frame =
        QK::MakeStampFrameAlignedToAxes(Center, QK::GetTriangleNormalAtPoint(Sheet, Seed, Center), 0.0);
    FQKStampROI Region;
    double Total = 0.0;
    int64 Runs = 0;
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        const bool bBuilt = QK::BuildStampROIMesh(Region, Sheet, Seed, Frame, Radius);
        Total += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        ++Runs;
        benchmark::DoNotOptimize(bBuilt);
    }
    g_Seconds = Total / double(std::max<int64>(Runs, 1));
    g_RegionTriangles = Region.Mesh.TriangleCount();
}
BENCHMARK(BM_StampRegion)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The exponential map alone over the same seed and stop distance: the share of the region's time
// that the geometry library's map takes.
void BM_ExponentialMapAlone(benchmark::State& State)
{
    const FDynamicMesh3& Sheet = Mesh();
    const double Radius = 0.5 * StampTexels * Extent / TextureSize * std::sqrt(2.0);
    const int32 Seed = 2 * (Cells / 2 * Cells + Cells / 2);
    const FVector3d Center = Sheet.GetTriCentroid(Seed);
    const UE::Geometry::FFrame3d Frame =
        QK::MakeStampFrameAlignedToAxes(Center, QK::GetTriangleNormalAtPoint(Sheet, Seed, Center), 0.0);
    double Total = 0.0;
    int64 Runs = 0;
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        UE::Geometry::FMeshLocalParam Param(&Sheet);
        benchmark::DoNotOptimize(Param.ComputeFromTriangle(Frame, Seed, 1.2 * Radius));
        Total += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        ++Runs;
    }
    g_MapSeconds = Total / double(std::max<int64>(Runs, 1));
}
BENCHMARK(BM_ExponentialMapAlone)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Stamp region, %d triangles, %d x %d texture, stamp %.0f texels wide (%d region triangles): %.2f ms "
                "(budget 20 ms), of which the exponential map alone %.2f ms\n",
                Cells * Cells * 2, TextureSize, TextureSize, StampTexels, g_RegionTriangles, g_Seconds * 1e3, g_MapSeconds * 1e3);
    return 0;
}
