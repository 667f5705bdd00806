// Texture painting on a one-million-triangle UV-mapped mesh with a 4096 x 4096 texture. No outside
// library paints textures on meshes the way the texture paint tool does, so there is no anchor to
// compare with: the figures stand against the budgets the tool must meet, printed at the end.
//
// - Surface cache build (texel coverage, UV islands, texels by triangle), in parallel: budget 1 s.
//   The tool hands the cache the box tree its preview mesh keeps for ray casts, so the tree is built
//   once outside the timing (its time is printed beside).
// - One brush stamp of radius 50 texels, as the tool runs it each frame: the pointer ray cast
//   against the mesh, the ball query, the blend of every texel in the ball into the stroke, the
//   texel writes, the dirty tiles merged into rectangles and copied into the texture: budget 4 ms.
//   Timed as the first stamp of a stroke (every texel new to the stroke) and inside a stroke, and
//   once more as the first stamp of a stroke with a 256 x 256 full-colour image stamp (every texel
//   samples the image bilinearly): the same budget.

#include "WavedSheetMesh.h"

#include "Engine/Texture2D.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/TexturePaint/QKBrushStamp.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "ZVTaskParallelForBackend.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

using UE::Geometry::FDynamicMesh3;

namespace
{
constexpr int32 TextureSize = 4096;
constexpr int32 Cells = 708; // 708 x 708 quads: 1,002,528 triangles
constexpr double Extent = 1000.0;
constexpr double StampRadiusTexels = 50.0;

// A gently waved square sheet, UV-mapped by its x and y.
const FDynamicMesh3& Mesh()
{
    static const FDynamicMesh3 Sheet = MakeWavedSheetMesh(FWavedSheetShape{Cells, Extent, 20.0, 80.0, 110.0, 1.0});
    return Sheet;
}

void UseTaskBackend()
{
    static const bool bRegistered = ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    (void)bRegistered;
}

double g_BuildSeconds = 0.0;
double g_TreeSeconds = 0.0;
double g_StampSeconds[3] = {0.0, 0.0, 0.0};
int64 g_StampTexels = 0;

void BM_SurfaceCacheBuild(benchmark::State& State)
{
    UseTaskBackend();
    const FDynamicMesh3& Sheet = Mesh();
    const auto TreeStart = std::chrono::steady_clock::now();
    const UE::Geometry::FDynamicMeshAABBTree3 Tree(&Sheet, true);
    g_TreeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - TreeStart).count();
    for (auto _ : State)
    {
        FQKSurfaceCache Cache;
        const auto Start = std::chrono::steady_clock::now();
        if (Cache.Build(Sheet, TextureSize, TextureSize, 0, -1, &Tree) != 0)
        {
            State.SkipWithError("the surface cache could not be built");
            return;
        }
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        g_BuildSeconds = g_BuildSeconds == 0.0 ? Seconds : std::min(g_BuildSeconds, Seconds);
        State.counters["texels"] = double(Cache.NumTexels());
    }
}
BENCHMARK(BM_SurfaceCacheBuild)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrushStamp(benchmark::State& State)
{
    UseTaskBackend();
    const FDynamicMesh3& Sheet = Mesh();
    const UE::Geometry::FDynamicMeshAABBTree3 Tree(&Sheet, true);
    FQKSurfaceCache Cache;
    if (Cache.Build(Sheet, TextureSize, TextureSize, 0, -1, &Tree) != 0)
    {
        State.SkipWithError("the surface cache could not be built");
        return;
    }
    ZV::unsafe_vector<ZV::Vector4f> Colors;
    Colors.resize(Cache.Texels.size());
    std::fill(Colors.begin(), Colors.end(), ZV::Vector4f{1, 1, 1, 1});
    std::vector<FColor> Pixels(size_t(TextureSize) * TextureSize, FColor(255, 255, 255, 255));
    UTexture2D* Texture = UTexture2D::CreateTransient(TextureSize, TextureSize);
    ZV::ImageTileMask Tiles;
    Tiles.Initialize(TextureSize, TextureSize, 64, 0);
    ZV::TexelStampAccumulator Accumulator;
    ZV::unsafe_vector<std::int32_t> Scratch;
    FQKBrushStampParams Params;
    Params.Color = FLinearColor(1, 0, 0, 1);
    const double Radius = StampRadiusTexels * Extent / TextureSize;
    std::vector<FColor> Region;
    const int32 Mode = int32(State.range(0));
    const bool bInStroke = Mode == 1;
    FQKStamp Stamp;
    if (Mode == 2)
    {
        Stamp.Width = Stamp.Height = 256;
        Stamp.Pixels.resize(size_t(Stamp.Width) * Stamp.Height);
        for (size_t Index = 0; Index < Stamp.Pixels.size(); ++Index)
            Stamp.Pixels[Index] = FColor(uint8(Index), uint8(Index >> 8), 128, 255);
        Params.Stamp = &Stamp;
    }
    int32 Step = 0;
    Accumulator.BeginStroke();
    for (auto _ : State)
    {
        // The first stamp of a stroke meets only texels the stroke has not touched, the costlier
        // case; inside a stroke stamps follow each other at the default spacing (10 % of the brush
        // size) along a line.
        const double X = bInStroke ? 100.0 + std::fmod(0.2 * Radius * Step, 800.0) : 100.0 + std::fmod(37.0 * Step, 800.0);
        const double Y = bInStroke ? 500.0 : 100.0 + std::fmod(53.0 * Step, 800.0);
        ++Step;
        const auto Start = std::chrono::steady_clock::now();
        double HitT = 0.0;
        int32 Triangle = -1;
        FVector3d Weights;
        if (!Tree.FindNearestHitTriangle(UE::Geometry::FRay3d(FVector3d(X, Y, 500.0), FVector3d(0, 0, -1)), HitT, Triangle, Weights))
        {
            State.SkipWithError("the ray missed the sheet");
            return;
        }
        const FVector3d Hit = FVector3d(X, Y, 500.0 - HitT);
        if (!bInStroke)
            Accumulator.BeginStroke();
        ZV::Frame3d Frame;
        Frame.Origin = ZV::Vector3d(Hit.X, Hit.Y, Hit.Z);
        QK::PaintBrushStamp(Cache, Colors, Accumulator, Pixels, TextureSize, Tiles, Frame, Radius, Params, {}, Scratch);
        Tiles.EnumerateMarkedRects(
            [&](const ZV::ImagePixelRect& Rect) {
                const int32 W = Rect.MaxX - Rect.MinX + 1, H = Rect.MaxY - Rect.MinY + 1;
                Region.resize(size_t(W) * H);
                for (int32 Row = 0; Row < H; ++Row)
                    std::memcpy(&Region[size_t(Row) * W], &Pixels[size_t(Rect.MinY + Row) * TextureSize + Rect.MinX], size_t(W) * 4);
                FUpdateTextureRegion2D Update;
                Update.DestX = Rect.MinX, Update.DestY = Rect.MinY, Update.Width = W, Update.Height = H;
                Texture->UpdateTextureRegions({Update}, reinterpret_cast<const uint8*>(Region.data()), W * 4, H);
            },
            255);
        std::fill(Tiles.Flags.begin(), Tiles.Flags.end(), std::uint8_t(0));
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        g_StampSeconds[Mode] += Seconds;
        Texture->PendingRegions.clear();
    }
    g_StampSeconds[Mode] /= double(State.iterations());
    if (Mode == 0)
        g_StampTexels = Accumulator.NumRecords();
}
BENCHMARK(BM_BrushStamp)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Texture paint, %d triangles, %d x %d texture: surface cache build %.0f ms (budget 1000 ms; the preview's "
                "box tree %.0f ms besides); one stamp of radius %.0f texels (%lld texels): %.2f ms as the first of a stroke, "
                "%.2f ms inside a stroke, %.2f ms with an image stamp (budget 4 ms)\n",
                Cells * Cells * 2, TextureSize, TextureSize, g_BuildSeconds * 1e3, g_TreeSeconds * 1e3, StampRadiusTexels,
                (long long)g_StampTexels, g_StampSeconds[0] * 1e3, g_StampSeconds[1] * 1e3, g_StampSeconds[2] * 1e3);
    return 0;
}
