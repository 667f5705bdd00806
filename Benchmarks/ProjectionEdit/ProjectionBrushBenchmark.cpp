// One projection-brush dab finds the samples within its radius. A 2048 x 2048 texture seen whole
// through a 600 x 600 pixel capture gives about four million samples; a dab of radius 50 pixels
// covers about 2 % of them. Timed per query (the build separately), over the same points and the same
// sequence of dab centres:
// - the tool's screen grid (16-pixel cells, counting sort), the path the brush takes;
// - CGAL's k-d tree with a fuzzy-sphere range search, the anchor;
// - a scan of every sample, which is what a dab without an index costs.
// The ratios printed at the end compare the grid with the anchor and with the scan.

#include "BenchmarkRatios.h"
#include "Tools/ProjectionEdit/QKProjectionSampleGrid.h"

#include <CGAL/Fuzzy_sphere.h>
#include <CGAL/Kd_tree.h>
#include <CGAL/Search_traits_2.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Search_traits_adapter.h>
#include <CGAL/property_map.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using Kernel = CGAL::Simple_cartesian<float>;
using Point = Kernel::Point_2;
using Traits = CGAL::Search_traits_adapter<int32, CGAL::Pointer_property_map<Point>::type, CGAL::Search_traits_2<Kernel>>;
using Tree = CGAL::Kd_tree<Traits>;
using Sphere = CGAL::Fuzzy_sphere<Traits>;

constexpr int32 SampleCount = 4'000'000;
constexpr float RectSize = 600.0f;
constexpr float Radius = 50.0f;
constexpr int32 Dabs = 256;

const std::vector<FVector2f>& Points()
{
    static const std::vector<FVector2f> Result = [] {
        std::mt19937 Random(17);
        std::uniform_real_distribution<float> Coordinate(0.0f, RectSize);
        std::vector<FVector2f> P(SampleCount);
        for (FVector2f& Each : P)
            Each = FVector2f(Coordinate(Random), Coordinate(Random));
        return P;
    }();
    return Result;
}

const std::vector<FVector2f>& Centres()
{
    static const std::vector<FVector2f> Result = [] {
        std::mt19937 Random(5);
        std::uniform_real_distribution<float> Coordinate(Radius, RectSize - Radius);
        std::vector<FVector2f> C(Dabs);
        for (FVector2f& Each : C)
            Each = FVector2f(Coordinate(Random), Coordinate(Random));
        return C;
    }();
    return Result;
}

void BM_GridBuild(benchmark::State& State)
{
    FQKProjectionSampleGrid Grid;
    for (auto _ : State)
        Grid.Build(Points(), FVector2f(0, 0), FVector2f(RectSize, RectSize), 16.0f);
    benchmark::DoNotOptimize(Grid.IsEmpty());
}

void BM_GridDab(benchmark::State& State)
{
    FQKProjectionSampleGrid Grid;
    Grid.Build(Points(), FVector2f(0, 0), FVector2f(RectSize, RectSize), 16.0f);
    size_t Dab = 0, Found = 0;
    for (auto _ : State)
    {
        Grid.ForEachInDisc(Centres()[Dab++ % Dabs], Radius, [&](int32) { ++Found; });
        benchmark::DoNotOptimize(Found);
    }
    State.counters["found_per_dab"] = double(Found) / double(State.iterations());
}

std::vector<Point>& CgalPoints()
{
    static std::vector<Point> Result = [] {
        std::vector<Point> P;
        P.reserve(SampleCount);
        for (const FVector2f& Each : Points())
            P.emplace_back(Each.X, Each.Y);
        return P;
    }();
    return Result;
}

std::unique_ptr<Tree> MakeTree()
{
    std::vector<int32> Indices(SampleCount);
    for (int32 Index = 0; Index < SampleCount; ++Index)
        Indices[size_t(Index)] = Index;
    auto Result = std::make_unique<Tree>(Indices.begin(), Indices.end(), Tree::Splitter(),
                                         Traits(CGAL::make_property_map(CgalPoints())));
    Result->build();
    return Result;
}

void BM_CgalKdTreeBuild(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(MakeTree());
}

void BM_CgalKdTreeDab(benchmark::State& State)
{
    const std::unique_ptr<Tree> KdTree = MakeTree();
    size_t Dab = 0, Found = 0;
    std::vector<int32> Out;
    for (auto _ : State)
    {
        const FVector2f C = Centres()[Dab++ % Dabs];
        Out.clear();
        KdTree->search(std::back_inserter(Out), Sphere(Point(C.X, C.Y), Radius, 0.0f, KdTree->traits()));
        Found += Out.size();
        benchmark::DoNotOptimize(Out.data());
    }
    State.counters["found_per_dab"] = double(Found) / double(State.iterations());
}

void BM_ScanDab(benchmark::State& State)
{
    size_t Dab = 0, Found = 0;
    for (auto _ : State)
    {
        const FVector2f C = Centres()[Dab++ % Dabs];
        for (const FVector2f& P : Points())
        {
            const FVector2f D = P - C;
            Found += D.X * D.X + D.Y * D.Y <= Radius * Radius;
        }
        benchmark::DoNotOptimize(Found);
    }
    State.counters["found_per_dab"] = double(Found) / double(State.iterations());
}
} // namespace

BENCHMARK(BM_GridBuild)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CgalKdTreeBuild)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GridDab)->Iterations(Dabs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CgalKdTreeDab)->Iterations(Dabs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ScanDab)->Iterations(32)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return QelmarkBench::RunWithRatios(argc, argv,
                                       {{"BM_GridDab", "BM_CgalKdTreeDab", 1.0},
                                        {"BM_GridBuild", "BM_CgalKdTreeBuild", 1.0},
                                        {"BM_GridDab", "BM_ScanDab", 0.2}});
}
