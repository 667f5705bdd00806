// The stamp region of a stamp 300 texels wide on a one-million-triangle UV-mapped sheet with a
// 4096 x 4096 texture: the cut of the triangles that reach the stamp square, the exponential map
// and the stamp coordinates, as the live stamp tool rebuilds it on every click and drag step.
// Budget: 20 ms. And the live stamp's "Apply Stamp" with a stamp of that size: the write of a
// 256 x 256 full-colour stamp into the texels under the square, on a sheet of 80,000 triangles
// whose UVs cover a quarter of the 4096 x 4096 texture. No outside library builds this region or
// writes a stamp through it, so the figures are printed on their own at the end.

#include "WavedSheetMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/LiveStamp/QKLiveStampWrite.h"
#include "Tools/Stamps/QKStamp.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "ZVTaskParallelForBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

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
double g_LiveStampSeconds = 0.0;
size_t g_LiveStampTexels = 0;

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

// The live stamp's scene: 2048 texels over the sheet's 1000 units, so the 300-texel square has a
// half side of 73 units and the write's ball (2 x the corner radius) holds six times its texels.
struct FLiveStampScene
{
    FDynamicMesh3 Sheet = MakeWavedSheetMesh(FWavedSheetShape{200, Extent, 10.0, 120.0, 150.0, 0.5});
    std::vector<FColor> Pixels;
    FQKPaintSurface Surface;
    FQKStampROI Region;
    FVector3d Center;
    FQKStamp Stamp;
};

FLiveStampScene& LiveStampScene()
{
    static FLiveStampScene* Built = [] {
        static const bool bRegistered = ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        (void)bRegistered;
        auto* Scene = new FLiveStampScene();
        Scene->Pixels.assign(size_t(TextureSize) * TextureSize, FColor(200, 180, 160, 255));
        QK::InitializePaintSurface(Scene->Surface, Scene->Sheet, TextureSize, TextureSize, Scene->Pixels, true, -1);
        UE::Geometry::FDynamicMeshAABBTree3 Tree(&Scene->Sheet, true);
        double Distance = 0;
        const int32 Seed = Tree.FindNearestTriangle(FVector3d(500, 500, 0), Distance);
        Scene->Center = Scene->Sheet.GetTriCentroid(Seed);
        const double Radius = 0.5 * StampTexels * Extent / (TextureSize / 2) * std::sqrt(2.0);
        const FVector3d Normal = QK::GetTriangleNormalAtPoint(Scene->Sheet, Seed, Scene->Center);
        QK::BuildStampROIMesh(Scene->Region, Scene->Sheet, Seed, QK::MakeStampFrameAlignedToAxes(Scene->Center, Normal, 30.0), Radius);
        Scene->Stamp.Width = Scene->Stamp.Height = 256;
        for (int32 Pixel = 0; Pixel < 256 * 256; ++Pixel)
            Scene->Stamp.Pixels.push_back(FColor(uint8(Pixel % 251), uint8(Pixel / 256), 90, uint8(128 + Pixel % 128)));
        return Scene;
    }();
    return *Built;
}

void BM_LiveStampApply(benchmark::State& State)
{
    FLiveStampScene& Scene = LiveStampScene();
    if (!Scene.Region.Submesh)
    {
        State.SkipWithError("the stamp region could not be built");
        return;
    }
    const QK::FQKStampApplyTarget Target{&Scene.Surface, &Scene.Pixels, TextureSize, true};
    for (auto _ : State)
    {
        std::vector<FQKTexelColorChange> Changes;
        const auto Start = std::chrono::steady_clock::now();
        QK::ApplyLiveStampToSurface(Scene.Region, Scene.Sheet, Scene.Center, Scene.Stamp, Target, Changes);
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        g_LiveStampSeconds = g_LiveStampSeconds == 0.0 ? Seconds : std::min(g_LiveStampSeconds, Seconds);
        g_LiveStampTexels = Changes.size();
    }
    State.counters["texels"] = double(g_LiveStampTexels);
}
BENCHMARK(BM_LiveStampApply)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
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
    if (g_LiveStampSeconds > 0.0)
        std::printf("Live stamp apply, 256 x 256 stamp %.0f texels wide: %.2f ms for %zu texels (best of the runs)\n", StampTexels,
                    g_LiveStampSeconds * 1e3, g_LiveStampTexels);
    return 0;
}
