// The stamp-based edit tool's hot paths on a 4096 x 4096 texture whose mesh (a gently waved sheet of
// 80,000 triangles) covers a quarter of it, with a stamp square of 1024 x 1024 texels:
//
// - Apply: the edited 1024 x 1024 stamp image written back into every texel under the square (ball
//   query, stamp coordinates, bilinear sample, blend, texel write, dirty tiles, undo list): goal 30 ms.
// - Capture: the same texels resampled into the 1024 x 1024 stamp image (nearest samples by box tree).
// - Blend: the radial blend of the edited image over the capture, 1024 x 1024.
//
// No outside library writes an image into a texture through a mesh's surface parameterisation, nor
// blends by this rule, so there is no anchor to run beside; the figures stand against the goal,
// printed at the end.

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/StampEdit/QKStampImages.h"
#include "Tools/StampEdit/QKStampSurfaceFrame.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "ZVTaskParallelForBackend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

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
    static const FDynamicMesh3 Sheet = [] {
        FDynamicMesh3 Result;
        for (int32 J = 0; J <= Cells; ++J)
            for (int32 I = 0; I <= Cells; ++I)
            {
                const double X = Extent * I / Cells, Y = Extent * J / Cells;
                Result.AppendVertex(FVector3d(X, Y, 10.0 * std::sin(X / 120.0) * std::cos(Y / 150.0)));
            }
        auto Vertex = [](int32 I, int32 J) { return J * (Cells + 1) + I; };
        for (int32 J = 0; J < Cells; ++J)
            for (int32 I = 0; I < Cells; ++I)
            {
                Result.AppendTriangle(Vertex(I, J), Vertex(I + 1, J), Vertex(I + 1, J + 1));
                Result.AppendTriangle(Vertex(I, J), Vertex(I + 1, J + 1), Vertex(I, J + 1));
            }
        Result.EnableAttributes();
        UE::Geometry::FDynamicMeshUVOverlay* UVs = Result.Attributes()->PrimaryUV();
        UVs->ClearElements();
        for (int32 VertexID = 0; VertexID < Result.MaxVertexID(); ++VertexID)
        {
            const FVector3d P = Result.GetVertex(VertexID);
            const float UV[2] = {float(0.5 * P.X / Extent), float(0.5 * P.Y / Extent)};
            UVs->AppendElement(UV);
        }
        for (int32 Triangle = 0; Triangle < Result.MaxTriangleID(); ++Triangle)
            UVs->SetTriangle(Triangle, Result.GetTriangle(Triangle));
        return Result;
    }();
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

double g_Seconds[5] = {0, 0, 0, 0, 0};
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
    for (auto _ : State)
    {
        std::vector<FQKTexelColorChange> Changes;
        const auto Start = std::chrono::steady_clock::now();
        QK::ApplyStampImageToSurface(S.Region, Mesh(), S.Center, S.Stamp, Target, Changes);
        Keep(0, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        g_Texels = Changes.size();
        benchmark::DoNotOptimize(Changes.data());
    }
    State.counters["texels"] = double(g_Texels);
}
BENCHMARK(BM_ApplyEditedStamp)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The surface cache's ball query alone, which Apply and Capture start with: the share of their time
// that lies outside the stamp code.
void BM_BallQuery(benchmark::State& State)
{
    FScene& S = Scene();
    ZV::unsafe_vector<int32> Found;
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        S.Surface.SurfaceCache->FindTexelsInBall(S.Center, 2.0 * S.Region.Radius, Found);
        Keep(4, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    State.counters["texels"] = double(Found.size());
}
BENCHMARK(BM_BallQuery)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    std::printf("Stamp edit, %d x %d texture, %d x %d stamp: apply %.1f ms for %zu texels (goal 30 ms; "
                "%.1f ms of it the surface cache's ball query), capture %.1f ms "
                "(%.1f ms of it collecting the samples), blend %.1f ms. No outside library does this surface-mapped write or this blend, so no ratio is printed.\n",
                TextureSize, TextureSize, StampSize, StampSize, g_Seconds[0] * 1e3, g_Texels, g_Seconds[4] * 1e3, g_Seconds[1] * 1e3, g_Seconds[3] * 1e3, g_Seconds[2] * 1e3);
    return 0;
}
