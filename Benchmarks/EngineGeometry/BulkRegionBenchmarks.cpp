// A region of 200k triangles (a tenth of a 2M-triangle sphere, in a scattered order, as a remeshing
// stroke's undo record lists them) taken out of the mesh and put back under its ids: one call each for the whole region,
// against the anchor, RemoveTriangle and InsertTriangle on each triangle in turn, on the same mesh and
// region in the same run. The ratio is printed last.
#include "BenchmarkMeshes.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

using namespace UE::Geometry;

namespace
{
constexpr int32_t MeshTriangles = 2000000;

struct FRegionFixture
{
    FDynamicMesh3 Mesh;
    std::vector<int32_t> IDs;
    std::vector<FIndex3i> Triangles;
    std::vector<int32_t> Groups;
    int32_t TriangleCount = 0;
};

FRegionFixture& Fixture()
{
    static FRegionFixture* Shared = [] {
        auto* Made = new FRegionFixture{GeometryBenchmarks::MakeBumpySphere(MeshTriangles), {}, {}, {}, 0};
        Made->TriangleCount = Made->Mesh.TriangleCount();
        Made->Mesh.EnableTriangleGroups();
        // Both layers an undo restores: their hooks run on every removal and insertion.
        Made->Mesh.EnableAttributes();
        const FAxisAlignedBox3d Bounds = Made->Mesh.GetBounds();
        // A cap of a tenth of the triangles: those nearest the top of the bounds.
        const FVector3d Top(Bounds.Center().X, Bounds.Center().Y, Bounds.Max.Z);
        for (const int32_t T : Made->Mesh.TriangleIndicesItr()) Made->IDs.push_back(T);
        const auto Nearer = [&](int32_t A, int32_t B) {
            return (Made->Mesh.GetTriCentroid(A) - Top).SquaredLength() < (Made->Mesh.GetTriCentroid(B) - Top).SquaredLength();
        };
        const size_t Count = Made->IDs.size() / 10;
        std::nth_element(Made->IDs.begin(), Made->IDs.begin() + std::ptrdiff_t(Count), Made->IDs.end(), Nearer);
        Made->IDs.resize(Count);
        // A remeshing stroke's record lists triangles whose ids came off the free list from all over the
        // mesh: a scattered order stands for that.
        std::mt19937 Random(11);
        std::shuffle(Made->IDs.begin(), Made->IDs.end(), Random);
        for (const int32_t T : Made->IDs)
        {
            Made->Triangles.push_back(Made->Mesh.GetTriangle(T));
            Made->Groups.push_back(Made->Mesh.GetTriangleGroup(T));
        }
        return Made;
    }();
    return *Shared;
}

/** Each iteration takes the region out and puts it back, so the mesh ends as it began. */
template <typename RemoveType, typename InsertType> void RoundTrip(benchmark::State& State, RemoveType&& Remove, InsertType&& Insert)
{
    FRegionFixture& Region = Fixture();
    double RemoveSeconds = 0.0, InsertSeconds = 0.0;
    for (auto _ : State)
    {
        RemoveSeconds += GeometryBenchmarks::TimeSeconds([&] { Remove(Region); });
        InsertSeconds += GeometryBenchmarks::TimeSeconds([&] { Insert(Region); });
    }
    State.counters["region_triangles"] = double(Region.IDs.size());
    State.counters["remove_ms"] = 1000.0 * RemoveSeconds / double(State.iterations());
    State.counters["insert_ms"] = 1000.0 * InsertSeconds / double(State.iterations());
    if (Region.Mesh.TriangleCount() != Region.TriangleCount) State.SkipWithError("the region did not go back whole");
}

void BM_RegionRoundTripOneByOne(benchmark::State& State)
{
    RoundTrip(
        State, [](FRegionFixture& R) { for (const int32_t T : R.IDs) R.Mesh.RemoveTriangle(T, false, false); },
        [](FRegionFixture& R) {
            for (size_t I = 0; I < R.IDs.size(); ++I) R.Mesh.InsertTriangle(R.IDs[I], R.Triangles[I], R.Groups[I]);
        });
}

void BM_RegionRoundTripBulk(benchmark::State& State)
{
    RoundTrip(
        State, [](FRegionFixture& R) { R.Mesh.RemoveTriangles(R.IDs); },
        [](FRegionFixture& R) {
            if (R.Mesh.InsertTriangles(R.IDs, R.Triangles, R.Groups) != EMeshResult::Ok) R.Mesh.Clear();
        });
}
} // namespace

BENCHMARK(BM_RegionRoundTripOneByOne)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionRoundTripBulk)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QelmarkBench::FRatioReporter Reporter({{"BM_RegionRoundTripBulk", "BM_RegionRoundTripOneByOne", 0.3}});
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nA region of 200k triangles out and back in, bulk against one by one:\n");
    Reporter.PrintRatios();
    return 0;
}
