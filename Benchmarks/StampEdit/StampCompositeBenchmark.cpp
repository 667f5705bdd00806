// The stamp-based edit tool's hot paths on a 4096 x 4096 texture whose mesh (a gently waved sheet of
// 80,000 triangles) covers a quarter of it, with a stamp square of 1024 x 1024 texels:
//
// - Apply: the edited 1024 x 1024 stamp image written back into every texel under the square (the
//   region's texels, stamp coordinates, bilinear sample, blend, texel write, dirty tiles, undo
//   list): goal 30 ms.
// - Capture: the same texels resampled into the 1024 x 1024 stamp image (nearest samples by grid).
// - Blend: the radial blend of the edited image over the capture, 1024 x 1024.
// - Ball query: the surface cache's texels within a ball (the brushes' query; the stamp's ball of
//   2 x its radius holds the whole sheet here, a brush-sized one an eighth of that radius), against
//   CGAL's k-d tree with a fuzzy-sphere range search over the same texel centres (the anchor, built
//   once outside the timing), when CGAL is there.
//
// No outside library writes an image into a texture through a mesh's surface parameterisation, nor
// blends by this rule, so Apply, Capture and Blend stand against their goal; the ball query prints
// its ratio to the anchor.

#include "WavedSheetMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/StampEdit/QKStampImages.h"
#include "Tools/StampEdit/QKStampSurfaceFrame.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "Tools/TexturePaint/QKTexelChangeList.h"
#include "ZVTaskParallelForBackend.h"

#include <benchmark/benchmark.h>

#if QK_BENCH_WITH_CGAL
#include <CGAL/Fuzzy_sphere.h>
#include <CGAL/Kd_tree.h>
#include <CGAL/Search_traits_3.h>
#include <CGAL/Search_traits_adapter.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/property_map.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

using UE::Geometry::FDynamicMesh3;

namespace
{
constexpr int32 TextureSize = 4096;
constexpr int32 Cells = 200; // 200 x 200 quads: 80,000 triangles
constexpr double Extent = 1000.0;
// The sheet's UVs cover [0, 0.5]^2: 2048 texels over 1000 units, so a stamp square of 1024 texels
// has a side of 500 units and a radius of 500 / sqrt(2).
constexpr double StampRadius = 500.0 / 1.4142135623730951;
constexpr int32 StampSize = 1024;

const FDynamicMesh3& Mesh()
{
    static const FDynamicMesh3 Sheet = MakeWavedSheetMesh(FWavedSheetShape{Cells, Extent, 10.0, 120.0, 150.0, 0.5});
    return Sheet;
}

struct FScene
{
    std::vector<FColor> Pixels;
    FQKPaintSurface Surface;
    FQKStampROI Region;
    FVector3d Center;
    FImage Stamp;
};

FScene& Scene()
{
    static FScene* Built = [] {
        static const bool bRegistered = ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        (void)bRegistered;
        auto* Result = new FScene();
        Result->Pixels.assign(size_t(TextureSize) * TextureSize, FColor(200, 180, 160, 255));
        QK::InitializePaintSurface(Result->Surface, Mesh(), TextureSize, TextureSize, Result->Pixels, true, -1, 0, 64);
        UE::Geometry::FDynamicMeshAABBTree3 Tree(&Mesh(), true);
        double Distance = 0;
        const int32 Triangle = Tree.FindNearestTriangle(FVector3d(500, 500, 0), Distance);
        Result->Center = FVector3d(500, 500, 10.0 * std::sin(500 / 120.0) * std::cos(500 / 150.0));
        const UE::Geometry::FFrame3d Frame = QK::MakeStampSurfaceFrame(Mesh(), Triangle, Result->Center);
        QK::BuildStampROIMesh(Result->Region, Mesh(), Triangle, Frame, StampRadius);
        Result->Stamp.Init(StampSize, StampSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        for (size_t Pixel = 0; Pixel < size_t(StampSize) * StampSize; ++Pixel)
        {
            const FColor Color(uint8(Pixel % 251), uint8(Pixel / StampSize % 253), 90, 255);
            std::memcpy(&Result->Stamp.RawData[Pixel * 4], &Color, 4);
        }
        return Result;
    }();
    return *Built;
}

double g_Seconds[8] = {0, 0, 0, 0, 0, 0, 0, 0};
size_t g_Texels = 0;

void Keep(int32 Which, double Seconds) { g_Seconds[Which] = g_Seconds[Which] == 0 ? Seconds : std::min(g_Seconds[Which], Seconds); }

void BM_ApplyEditedStamp(benchmark::State& State)
{
    FScene& S = Scene();
    if (!S.Region.Submesh)
    {
        State.SkipWithError("the stamp region could not be built");
        return;
    }
    const QK::FQKStampApplyTarget Target{&S.Surface, &S.Pixels, TextureSize, true};
    // The undo history keeps every record, so each apply fills fresh memory: so do the runs here.
    std::vector<FQKTexelChangeList> History;
    for (auto _ : State)
    {
        FQKTexelChangeList& Changes = History.emplace_back();
        const auto Start = std::chrono::steady_clock::now();
        QK::ApplyStampImageToSurface(S.Region, Mesh(), S.Center, S.Stamp, Target, Changes);
        Keep(0, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        g_Texels = Changes.size();
        benchmark::DoNotOptimize(Changes.GetSegments().data());
    }
    State.counters["texels"] = double(g_Texels);
}
BENCHMARK(BM_ApplyEditedStamp)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ball queries: State.range(0) is the divisor of the stamp's 2 x radius (1: the stamp's ball,
// 16: a brush). Seconds are kept in slots 4 and 5 (ours) and 6 and 7 (the anchor).
double BallRadius(const FScene& S, int64 Divisor) { return 2.0 * S.Region.Radius / double(Divisor); }

void BM_BallQuery(benchmark::State& State)
{
    FScene& S = Scene();
    ZV::unsafe_vector<int32> Found;
    const int32 Slot = State.range(0) == 1 ? 4 : 5;
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        S.Surface.SurfaceCache->FindTexelsInBall(S.Center, BallRadius(S, State.range(0)), Found);
        Keep(Slot, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    State.counters["texels"] = double(Found.size());
}
BENCHMARK(BM_BallQuery)->Arg(1)->Arg(16)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QK_BENCH_WITH_CGAL
using FKernel = CGAL::Simple_cartesian<double>;
using FPoint = FKernel::Point_3;
using FTraits = CGAL::Search_traits_adapter<int32, CGAL::Pointer_property_map<FPoint>::type, CGAL::Search_traits_3<FKernel>>;
using FTree = CGAL::Kd_tree<FTraits>;

struct FAnchor
{
    std::vector<FPoint> Points;
    std::unique_ptr<FTree> Tree;
};

FAnchor& Anchor()
{
    static FAnchor* Built = [] {
        auto* Result = new FAnchor();
        const FQKSurfaceCache& Cache = *Scene().Surface.SurfaceCache;
        Result->Points.reserve(Cache.Texels.size());
        for (const FQKSurfaceTexel& Texel : Cache.Texels)
            Result->Points.emplace_back(Texel.Position.x, Texel.Position.y, Texel.Position.z);
        std::vector<int32> Indices(Result->Points.size());
        std::iota(Indices.begin(), Indices.end(), 0);
        Result->Tree = std::make_unique<FTree>(Indices.begin(), Indices.end(), FTree::Splitter(),
                                               FTraits(CGAL::make_property_map(Result->Points)));
        Result->Tree->build();
        return Result;
    }();
    return *Built;
}

void BM_BallQueryCGAL(benchmark::State& State)
{
    FScene& S = Scene();
    FAnchor& A = Anchor();
    std::vector<int32> Found;
    const int32 Slot = State.range(0) == 1 ? 6 : 7;
    const FPoint Center(S.Center.X, S.Center.Y, S.Center.Z);
    for (auto _ : State)
    {
        Found.clear();
        const auto Start = std::chrono::steady_clock::now();
        const CGAL::Fuzzy_sphere<FTraits> Ball(Center, BallRadius(S, State.range(0)), 0.0, A.Tree->traits());
        A.Tree->search(std::back_inserter(Found), Ball);
        Keep(Slot, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    State.counters["texels"] = double(Found.size());
}
BENCHMARK(BM_BallQueryCGAL)->Arg(1)->Arg(16)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_CaptureStamp(benchmark::State& State)
{
    FScene& S = Scene();
    FImage Captured(StampSize, StampSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        const std::vector<FQKStampSample> Samples = QK::CollectStampSamples(S.Region, Mesh(), S.Center, S.Surface, StampSize, StampSize);
        const auto Collected = std::chrono::steady_clock::now();
        QK::FillStampImageFromSamples(Samples, Captured);
        Keep(1, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        Keep(3, std::chrono::duration<double>(Collected - Start).count());
    }
}
BENCHMARK(BM_CaptureStamp)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlendStamp(benchmark::State& State)
{
    FScene& S = Scene();
    FImage Captured = S.Stamp, Preview;
    std::memset(Captured.RawData.data(), 120, Captured.RawData.size());
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        QK::CompositeStampImages(Captured, S.Stamp, FQKStampBlend{}, Preview);
        Keep(2, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
}
BENCHMARK(BM_BlendStamp)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Stamp edit, %d x %d texture, %d x %d stamp: apply %.1f ms for %zu texels (goal 30 ms), capture %.1f ms "
                "(%.1f ms of it collecting the samples), blend %.1f ms. No outside library does this surface-mapped write "
                "or this blend.\n",
                TextureSize, TextureSize, StampSize, StampSize, g_Seconds[0] * 1e3, g_Texels, g_Seconds[1] * 1e3, g_Seconds[3] * 1e3,
                g_Seconds[2] * 1e3);
    for (int32 Query = 0; Query < 2; ++Query)
    {
        const double Ours = g_Seconds[4 + Query], Theirs = g_Seconds[6 + Query];
        if (Ours > 0 && Theirs > 0)
            std::printf("Ball query (%s): surface cache %.2f ms, CGAL k-d tree fuzzy sphere %.2f ms, ratio %.2f (ours / anchor).\n",
                        Query == 0 ? "stamp's ball" : "brush-sized ball", Ours * 1e3, Theirs * 1e3, Ours / Theirs);
        else if (Ours > 0)
            std::printf("Ball query (%s): surface cache %.2f ms; CGAL not built in, no ratio.\n",
                        Query == 0 ? "stamp's ball" : "brush-sized ball", Ours * 1e3);
    }
    return 0;
}
