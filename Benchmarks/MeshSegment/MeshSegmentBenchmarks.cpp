// The cost of turning one segmentation mask into a triangle selection, the step a stream session
// runs on every frame: the tool's vote mapping (vertices, edge midpoints and centroids sampled in
// the mask, occlusion rays where the mask is set) on bumpy spheres of 100k and 500k triangles filling
// most of a 1024 × 1024 view, with a disc-shaped mask over part of them, against the renderer's
// triangle-ID view of the same view mapped through the same mask (its pixel-share rule). Both answer
// "which triangles are under the mask"; the summary prints their times, the ratio and how far their
// answers differ (mostly triangles smaller than a pixel, which pixel centres miss).

#include "BenchmarkMeshes.h"

#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/Segmentation/QKMeshSegmentMaskMapping.h"
#include "TriangleIdCapture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
using namespace UE::Geometry;

constexpr int32 ViewSize = 1024;

struct FScene
{
    FDynamicMesh3 Mesh;
    std::unique_ptr<FDynamicMeshAABBTree3> Tree;
    FSceneViewDesc Desc;
    FZVSceneViewInfo View;
    FImage Mask;
    std::vector<uint8> MaskBytes;
};

const FScene& Scene(int32 Triangles)
{
    static std::map<int32, std::unique_ptr<FScene>> Built;
    std::unique_ptr<FScene>& Slot = Built[Triangles];
    if (!Slot)
    {
        Slot = std::make_unique<FScene>();
        FScene& S = *Slot;
        S.Mesh = GeometryBenchmarks::MakeBumpySphere(Triangles);
        S.Tree = std::make_unique<FDynamicMeshAABBTree3>(&S.Mesh);
        const FAxisAlignedBox3d Bounds = S.Mesh.GetBounds();
        S.Desc.Location = FVector(-1.2 * Bounds.MaxDim(), 0, 0);
        S.Desc.FOVDegrees = 60.0f;
        S.Desc.ViewportSize = FIntPoint(ViewSize, ViewSize);
        const FSceneView SceneView(S.Desc);
        S.View.InitializeFromSceneView(&SceneView);
        S.Mask.Init(ViewSize, ViewSize, ERawImageFormat::G8, EGammaSpace::Linear);
        for (int32 Y = 0; Y < ViewSize; ++Y)
            for (int32 X = 0; X < ViewSize; ++X)
                S.Mask.RawData[size_t(Y) * ViewSize + X] = (X - 500) * (X - 500) + (Y - 540) * (Y - 540) < 200 * 200 ? 255 : 0;
        S.MaskBytes = S.Mask.RawData;
    }
    return *Slot;
}

struct FFigures
{
    double Votes = 1e30, IdView = 1e30;
    std::vector<int32> VoteTriangles, IdTriangles;
};
std::map<int32, FFigures> GFigures;

void BM_VoteMapping(benchmark::State& State)
{
    const FScene& S = Scene(int32(State.range(0)));
    FFigures& Figures = GFigures[int32(State.range(0))];
    QK::FSegmentMaskScratch Scratch;
    for (auto _ : State)
    {
        std::unordered_set<int32> Found;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            QK::MapSegmentMasksToTriangles(S.Mesh, *S.Tree, FTransform::Identity, S.View, {&S.Mask},
                                           QK::FSegmentMaskFrame{FIntPoint(0, 0), 1, FIntPoint(ViewSize, ViewSize)}, 4.0f, Scratch,
                                           Found);
        });
        State.SetIterationTime(Seconds);
        if (Seconds < Figures.Votes)
        {
            Figures.Votes = Seconds;
            Figures.VoteTriangles.assign(Found.begin(), Found.end());
            std::sort(Figures.VoteTriangles.begin(), Figures.VoteTriangles.end());
        }
    }
}

void BM_TriangleIdViewMapping(benchmark::State& State)
{
    const FScene& S = Scene(int32(State.range(0)));
    FFigures& Figures = GFigures[int32(State.range(0))];
    for (auto _ : State)
    {
        std::vector<int32> Triangles;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            const FTriangleIdImage Ids = CaptureTriangleIds(S.Mesh, FTransform::Identity, S.Desc);
            Triangles = MaskToTriangles(Ids, S.MaskBytes);
        });
        State.SetIterationTime(Seconds);
        if (Seconds < Figures.IdView)
        {
            Figures.IdView = Seconds;
            Figures.IdTriangles = std::move(Triangles);
        }
    }
}

void PrintSummary()
{
    std::printf("\nMask to triangles in a %d x %d view (best times):\n", ViewSize, ViewSize);
    for (const auto& [Triangles, F] : GFigures)
    {
        std::vector<int32> OnlyOne;
        std::set_symmetric_difference(F.VoteTriangles.begin(), F.VoteTriangles.end(), F.IdTriangles.begin(), F.IdTriangles.end(),
                                      std::back_inserter(OnlyOne));
        std::printf("  %d triangles: vote mapping %.2f ms, triangle-ID view + pixel share %.2f ms, ratio %.2f; "
                    "%zu vs %zu selected, %zu in only one\n",
                    Scene(Triangles).Mesh.TriangleCount(), F.Votes * 1e3, F.IdView * 1e3, F.Votes / F.IdView, F.VoteTriangles.size(),
                    F.IdTriangles.size(), OnlyOne.size());
    }
}
} // namespace

BENCHMARK(BM_VoteMapping)->Arg(100000)->Arg(500000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleIdViewMapping)->Arg(100000)->Arg(500000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary);
}
