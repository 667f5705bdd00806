// Dynamic mesh appends and compaction at ten million triangles, AABB tree builds, and one million ray
// casts through our tree and through Embree 3 on the same meshes and rays; the ratio is printed last.
#include "BenchmarkMeshes.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#if QELMARK_WITH_EMBREE
#include <embree3/rtcore.h>
#endif

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace UE::Geometry;
using GeometryBenchmarks::MakeBumpySphere;
using GeometryBenchmarks::MakeRays;

namespace
{
// Sets the length of the shared ray list, the end of the parallel ranges and the divisor for time
// per ray, so the three must stay equal.
constexpr int32_t RayCount = 1000000;

// Meshes, trees and rays are built once per size and shared by the benchmarks that only read them.
const FDynamicMesh3& SharedMesh(int32_t Triangles)
{
    // Calls with the same size return the same mesh. The map is filled without a lock, so call
    // this from the benchmark's own thread, as now, and not from inside a TBB body.
    static std::map<int32_t, std::unique_ptr<FDynamicMesh3>> Meshes;
    auto& Slot = Meshes[Triangles];
    if (!Slot) Slot = std::make_unique<FDynamicMesh3>(MakeBumpySphere(Triangles));
    return *Slot;
}

const FDynamicMeshAABBTree3& SharedTree(int32_t Triangles)
{
    static std::map<int32_t, std::unique_ptr<FDynamicMeshAABBTree3>> Trees;
    auto& Slot = Trees[Triangles];
    // The tree is built over the shared mesh rather than a copy, so that mesh must not change
    // afterwards; BM_CompactMesh edits a copy for this reason.
    if (!Slot) Slot = std::make_unique<FDynamicMeshAABBTree3>(&SharedMesh(Triangles));
    return *Slot;
}

const std::vector<FRay3d>& SharedRays()
{
    // The tree and Embree benchmarks read this one list, which makes their hit counts and times
    // comparable.
    static const std::vector<FRay3d> Rays = MakeRays(RayCount, 2024);
    return Rays;
}

// Seconds per ray of each measured variant, for the summary.
std::map<std::string, double> GSecondsPerRay;

using GeometryBenchmarks::TimeSeconds;

void BM_AppendMesh(benchmark::State& State)
{
    for (auto _ : State)
    {
        // Making the mesh and destroying it at the end of the loop body both fall inside the
        // measured time.
        FDynamicMesh3 Mesh = MakeBumpySphere(int32_t(State.range(0)));
        benchmark::DoNotOptimize(Mesh.TriangleCount());
        State.counters["triangles"] = double(Mesh.TriangleCount());
    }
}

void BM_CompactMesh(benchmark::State& State)
{
    for (auto _ : State)
    {
        // The copy and the removals are set-up and stay off the clock. A fresh copy per iteration
        // is needed because compaction would leave nothing to do the second time.
        State.PauseTiming();
        FDynamicMesh3 Mesh(SharedMesh(int32_t(State.range(0))));
        // Every tenth triangle goes, with the vertices only it used.
        for (int32_t Tid = 0; Tid < Mesh.MaxTriangleID(); Tid += 10) Mesh.RemoveTriangle(Tid, true);
        State.ResumeTiming();
        FCompactMaps Maps;
        Mesh.CompactInPlace(&Maps);
        benchmark::DoNotOptimize(Mesh.IsCompact());
    }
}

void BM_BuildTree(benchmark::State& State)
{
    // Fetched before the loop, so a first-use build of the mesh is not charged to the tree.
    const FDynamicMesh3& Mesh = SharedMesh(int32_t(State.range(0)));
    for (auto _ : State)
    {
        FDynamicMeshAABBTree3 Tree(&Mesh);
        benchmark::DoNotOptimize(Tree.GetTriangleCount());
    }
    State.counters["triangles"] = double(Mesh.TriangleCount());
}

// The first argument is the triangle count, the second picks one thread (0) or TBB (1). The time
// per ray goes to GSecondsPerRay, where PrintRatios looks it up after the run.
void BM_RayCastTree(benchmark::State& State)
{
    const int32_t Triangles = int32_t(State.range(0));
    const bool bParallel = State.range(1) != 0;
    const FDynamicMeshAABBTree3& Tree = SharedTree(Triangles);
    const std::vector<FRay3d>& Rays = SharedRays();
    int64_t Hits = 0;
    double Seconds = 0;
    for (auto _ : State)
    {
        Seconds += TimeSeconds([&] {
            if (bParallel)
            {
                // Each body adds to its own running count and std::plus joins the partial counts,
                // so no counter is shared between threads. Ranges of 1024 rays or fewer are not
                // split further.
                Hits = tbb::parallel_reduce(
                    tbb::blocked_range<int32_t>(0, RayCount, 1024), int64_t(0),
                    [&](const tbb::blocked_range<int32_t>& R, int64_t Acc) {
                        // A negative triangle id means the ray missed.
                        for (int32_t I = R.begin(); I < R.end(); ++I) Acc += Tree.FindNearestHitTriangle(Rays[size_t(I)]) >= 0 ? 1 : 0;
                        return Acc;
                    },
                    std::plus<int64_t>());
            }
            else
            {
                // Starting from zero keeps the counter at the hits of one pass, however many
                // iterations run.
                Hits = 0;
                for (const FRay3d& Ray : Rays) Hits += Tree.FindNearestHitTriangle(Ray) >= 0 ? 1 : 0;
            }
        });
    }
    // The key has to match the one PrintRatios builds, such as "tree parallel 1000000". With one
    // iteration of 0.5 s, the value is 0.5 / 1 / 1000000 = 5e-7 s, printed as 500.0 ns.
    GSecondsPerRay[(bParallel ? "tree parallel " : "tree ") + std::to_string(Triangles)] = Seconds / double(State.iterations()) / RayCount;
    State.counters["hits"] = double(Hits);
    State.counters["rays/s"] = benchmark::Counter(double(RayCount) * double(State.iterations()), benchmark::Counter::kIsRate);
}

#if QELMARK_WITH_EMBREE
// Owns one reference to the device and one to the scene. A copy would release both twice, so it is
// passed around by unique_ptr.
struct FEmbreeScene
{
    RTCDevice Device = nullptr;
    RTCScene Scene = nullptr;
    ~FEmbreeScene()
    {
        // The scene goes before the device it was made from; the null tests cover a half-built
        // object.
        if (Scene) rtcReleaseScene(Scene);
        if (Device) rtcReleaseDevice(Device);
    }
};

std::unique_ptr<FEmbreeScene> BuildEmbreeScene(const FDynamicMesh3& Mesh)
{
    auto Result = std::make_unique<FEmbreeScene>();
    Result->Device = rtcNewDevice(nullptr);
    Result->Scene = rtcNewScene(Result->Device);
    RTCGeometry Geometry = rtcNewGeometry(Result->Device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Sized by the highest vertex id, not the vertex count, so our ids can serve as Embree indices
    // unchanged even where ids have gaps.
    float* Vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(Geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), size_t(Mesh.MaxVertexID())));
    unsigned* Indices = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(Geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), size_t(Mesh.TriangleCount())));
    for (int32_t Vid = 0; Vid < Mesh.MaxVertexID(); ++Vid)
    {
        const FVector3d P = Mesh.GetVertex(Vid);
        Vertices[3 * Vid] = float(P.X);
        Vertices[3 * Vid + 1] = float(P.Y);
        Vertices[3 * Vid + 2] = float(P.Z);
    }
    // Counts indices, not triangles, and packs the valid triangles without gaps. An Embree
    // primitive number is therefore a position in this walk, not our triangle id.
    size_t Slot = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        Indices[Slot++] = unsigned(T.A);
        Indices[Slot++] = unsigned(T.B);
        Indices[Slot++] = unsigned(T.C);
    }
    // The geometry must be committed before the scene is. Attaching gives the scene its own
    // reference, so the local one can be released, and committing the scene builds the search
    // structure.
    rtcCommitGeometry(Geometry);
    rtcAttachGeometry(Result->Scene, Geometry);
    rtcReleaseGeometry(Geometry);
    rtcCommitScene(Result->Scene);
    return Result;
}

const FEmbreeScene& SharedEmbree(int32_t Triangles)
{
    static std::map<int32_t, std::unique_ptr<FEmbreeScene>> Scenes;
    auto& Slot = Scenes[Triangles];
    if (!Slot) Slot = BuildEmbreeScene(SharedMesh(Triangles));
    return *Slot;
}

bool EmbreeHit(RTCScene Scene, const FRay3d& Ray)
{
    RTCIntersectContext Context;
    rtcInitIntersectContext(&Context);
    RTCRayHit Hit{};
    Hit.ray.org_x = float(Ray.Origin.X);
    Hit.ray.org_y = float(Ray.Origin.Y);
    Hit.ray.org_z = float(Ray.Origin.Z);
    Hit.ray.dir_x = float(Ray.Direction.X);
    Hit.ray.dir_y = float(Ray.Direction.Y);
    Hit.ray.dir_z = float(Ray.Direction.Z);
    Hit.ray.tnear = 0.0f;
    // From 0 to infinity, the ray covers everything ahead of its origin.
    Hit.ray.tfar = std::numeric_limits<float>::infinity();
    Hit.ray.mask = 0xFFFFFFFFu;
    // Embree writes this field only on a hit, so it must start as invalid for the test at the end
    // to recognise a miss.
    Hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(Scene, &Context, &Hit);
    return Hit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

void BM_BuildEmbree(benchmark::State& State)
{
    const FDynamicMesh3& Mesh = SharedMesh(int32_t(State.range(0)));
    // The temporary scene dies at the end of the statement, so the time covers filling the
    // buffers, the build and the release.
    for (auto _ : State) benchmark::DoNotOptimize(BuildEmbreeScene(Mesh).get());
}

void BM_RayCastEmbree(benchmark::State& State)
{
    const int32_t Triangles = int32_t(State.range(0));
    const bool bParallel = State.range(1) != 0;
    // A borrowed handle: the static map in SharedEmbree keeps the scene alive.
    RTCScene Scene = SharedEmbree(Triangles).Scene;
    const std::vector<FRay3d>& Rays = SharedRays();
    int64_t Hits = 0;
    double Seconds = 0;
    for (auto _ : State)
    {
        Seconds += TimeSeconds([&] {
            if (bParallel)
            {
                // The same split as in BM_RayCastTree. Threads share the committed scene, while
                // each EmbreeHit call has its own context and ray record.
                Hits = tbb::parallel_reduce(
                    tbb::blocked_range<int32_t>(0, RayCount, 1024), int64_t(0),
                    [&](const tbb::blocked_range<int32_t>& R, int64_t Acc) {
                        for (int32_t I = R.begin(); I < R.end(); ++I) Acc += EmbreeHit(Scene, Rays[size_t(I)]) ? 1 : 0;
                        return Acc;
                    },
                    std::plus<int64_t>());
            }
            else
            {
                Hits = 0;
                for (const FRay3d& Ray : Rays) Hits += EmbreeHit(Scene, Ray) ? 1 : 0;
            }
        });
    }
    GSecondsPerRay[(bParallel ? "embree parallel " : "embree ") + std::to_string(Triangles)] = Seconds / double(State.iterations()) / RayCount;
    State.counters["hits"] = double(Hits);
    State.counters["rays/s"] = benchmark::Counter(double(RayCount) * double(State.iterations()), benchmark::Counter::kIsRate);
}
#endif

void PrintRatios()
{
    std::printf("\nRay casts, %d rays (time per ray, ours / Embree):\n", RayCount);
    // An empty mode gives the suffix "1000000" and the other gives "parallel 1000000", the endings
    // the two ray cast benchmarks store.
    for (const char* Mode : {"", "parallel "})
    {
        for (int32_t Triangles : {1000000, 10000000})
        {
            const std::string Suffix = std::string(Mode) + std::to_string(Triangles);
            const auto Ours = GSecondsPerRay.find("tree " + Suffix), Theirs = GSecondsPerRay.find("embree " + Suffix);
            // Nothing is stored for a benchmark that did not run, for example under a filter, so
            // its row is left out.
            if (Ours == GSecondsPerRay.end()) continue;
            if (Theirs == GSecondsPerRay.end())
            {
                std::printf("  %-20s ours %7.1f ns\n", Suffix.c_str(), Ours->second * 1e9);
                continue;
            }
            // A ratio below 1 means our tree is faster: 300 ns against 400 ns prints 0.75.
            std::printf("  %-20s ours %7.1f ns  embree %7.1f ns  ratio %.2f\n", Suffix.c_str(), Ours->second * 1e9, Theirs->second * 1e9,
                        Ours->second / Theirs->second);
        }
    }
}
} // namespace

BENCHMARK(BM_AppendMesh)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactMesh)->Arg(10000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTree)->Arg(1000000)->Arg(10000000)->Iterations(3)->Unit(benchmark::kMillisecond);
// Pairs of triangle count and parallel flag. A size added here also has to go into the list in
// PrintRatios to show in the summary.
BENCHMARK(BM_RayCastTree)->Args({1000000, 0})->Args({10000000, 0})->Args({1000000, 1})->Args({10000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
#if QELMARK_WITH_EMBREE
BENCHMARK(BM_BuildEmbree)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayCastEmbree)->Args({1000000, 0})->Args({10000000, 0})->Args({1000000, 1})->Args({10000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintRatios); }
