// Isotropic remeshing: ours (RemeshMesh, full passes) against CGAL's isotropic remeshing at the same
// target edge length and iteration count, on the same inputs in the same run. Besides the time, each
// run records the quality of its result (smallest angle, share of triangles with an angle under 30
// degrees); the ratios and both qualities are printed at the end.
#include "BenchmarkMeshes.h"

#include "Math/VectorUtil.h"
#include "Operations/Remesh/RemeshMesh.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FSurfaceMesh = CGAL::Surface_mesh<FKernel::Point_3>;

// Each benchmark takes a shared input from GetInput, remeshes a fresh copy of it under its own
// stopwatch, then measures the output outside the timed span and stores the figures in GResults.
// Entries are keyed by input name, thread setting and library, and PrintRatios rebuilds the same
// keys to pair them, so Key is the one place that decides their spelling. main hands PrintRatios
// to RunThenSummarise together with the command line. Both libraries read the edge length stored
// with the input and this iteration count, which keeps the two workloads comparable.
constexpr int32_t Iterations = 5;

struct FInput
{
    const char* Name;
    FDynamicMesh3 Mesh;
    double TargetEdgeLength;
};

double MeanEdgeLength(const FDynamicMesh3& Mesh)
{
    double Sum = 0;
    for (int32_t Eid : Mesh.EdgeIndicesItr())
    {
        const FIndex2i V = Mesh.GetEdgeV(Eid);
        Sum += Distance(Mesh.GetVertex(V.A), Mesh.GetVertex(V.B));
    }
    // The divisor is at least 1, so a mesh without edges gives 0 instead of dividing by zero.
    return Sum / std::max(1, Mesh.EdgeCount());
}

// 0: the bumpy 131k-triangle sphere at its own mean edge length (pure quality work);
// 1: the bunny scaled up and refined to about 250k triangles.
const FInput& GetInput(int32_t Index)
{
    // Built on first request and kept until the program ends, so the returned reference stays
    // valid and each benchmark and PrintRatios see the same mesh. Index must be 0 or 1.
    static std::unique_ptr<FInput> Inputs[2];
    if (!Inputs[Index])
    {
        if (Index == 0)
        {
            FDynamicMesh3 Sphere = GeometryBenchmarks::MakeBumpySphere(131072);
            // Measured before the mesh is moved into the input on the next line; afterwards Sphere
            // no longer holds it.
            const double Length = MeanEdgeLength(Sphere);
            Inputs[0] = std::make_unique<FInput>(FInput{"sphere 131k", std::move(Sphere), Length});
        }
        else
        {
            FDynamicMesh3 Bunny = GeometryBenchmarks::LoadScaledBunny(QELMARK_BUNNY_OBJ, 100.0);
            double Area = 0;
            for (int32_t Tid : Bunny.TriangleIndicesItr()) Area += Bunny.GetTriArea(Tid);
            // The length comes from the total area of the already scaled bunny, so changing the
            // scale factor changes the target length too.
            const double Length = EdgeLengthForTriangleCount(Area, 250000);
            Inputs[1] = std::make_unique<FInput>(FInput{"bunny x100", std::move(Bunny), Length});
        }
    }
    return *Inputs[Index];
}

struct FQuality
{
    double Seconds = 0;
    int64_t Triangles = 0;
    // Starts at the largest angle a triangle can have, so that the first triangle visited replaces
    // it; a result without triangles keeps 180.
    double MinAngleDeg = 180;
    double PercentUnder30 = 0;
};
std::map<std::string, FQuality> GResults;

// Takes the angle at each corner from the dot product of the two unit edge vectors leaving it. An
// equilateral triangle gives 0.5 at each corner, hence 60 degrees.
double MinAngleDeg(const FVector3d& A, const FVector3d& B, const FVector3d& C)
{
    const auto Angle = [](const FVector3d& O, const FVector3d& P, const FVector3d& Q) {
        const FVector3d U = Normalized(P - O), V = Normalized(Q - O);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN; the clamp prevents that.
        return std::acos(std::clamp(U | V, -1.0, 1.0)) * 180.0 / UE_DOUBLE_PI;
    };
    return std::min({Angle(A, B, C), Angle(B, C, A), Angle(C, A, B)});
}

// Triangles is a function that receives a visitor and calls it once per triangle with three corner
// positions. This lets both mesh types go through the same measurement.
template <typename ForEachTriangle> FQuality MeasureQuality(ForEachTriangle&& Triangles)
{
    FQuality Quality;
    int64_t Under30 = 0;
    Triangles([&](const FVector3d& A, const FVector3d& B, const FVector3d& C) {
        const double Angle = MinAngleDeg(A, B, C);
        Quality.MinAngleDeg = std::min(Quality.MinAngleDeg, Angle);
        // Adds 1 when the comparison holds; an angle of exactly 30 is not counted. With 3 such
        // triangles out of 200 the share below becomes 1.5 percent.
        Under30 += Angle < 30.0;
        ++Quality.Triangles;
    });
    Quality.PercentUnder30 = 100.0 * double(Under30) / double(std::max<int64_t>(1, Quality.Triangles));
    return Quality;
}

// Gives "sphere 131k 1 thread ours" for Threads 1 and "sphere 131k ours" for 0. The CGAL run
// passes 0, so its entry carries no thread label.
std::string Key(const char* Who, const FInput& Input, int64_t Threads)
{
    return std::string(Input.Name) + (Threads == 1 ? " 1 thread " : " ") + Who;
}

void BM_RemeshOurs(benchmark::State& State)
{
    const FInput& Input = GetInput(int32_t(State.range(0)));
    // The limit holds only while this object lives, so it is declared outside the loop and
    // released on return, leaving later benchmarks unrestricted. With argument 0 it stays null and
    // TBB keeps its default parallelism.
    std::unique_ptr<tbb::global_control> Limit;
    if (State.range(1) == 1) Limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
    FRemeshOptions Options;
    Options.bUseTargetEdgeLength = true;
    Options.TargetEdgeLength = Input.TargetEdgeLength;
    Options.RemeshIterations = Iterations;
    // A full step towards the smoothed position, as CGAL's single relaxation step per iteration takes.
    Options.SmoothingStrength = 1.0f;
    FDynamicMesh3 Result;
    double Seconds = 0;
    for (auto _ : State)
    {
        // RemeshMesh works in place, so each iteration needs a new copy. It is made before the
        // clock starts and stays out of the reported time.
        Result = Input.Mesh;
        const auto Start = std::chrono::steady_clock::now();
        const FRemeshResult Status = RemeshMesh(Result, Options);
        Seconds = GeometryBenchmarks::SecondsSince(Start);
        State.SetIterationTime(Seconds);
        if (!Status.Succeeded()) State.SkipWithError(Status.Message.c_str());
    }
    FQuality Quality = MeasureQuality([&](auto&& Visit) {
        for (int32_t Tid : Result.TriangleIndicesItr())
        {
            FVector3d A, B, C;
            Result.GetTriVertices(Tid, A, B, C);
            Visit(A, B, C);
        }
    });
    Quality.Seconds = Seconds;
    GResults[Key("ours", Input, State.range(1))] = Quality;
    State.counters["triangles"] = double(Quality.Triangles);
}

void BM_RemeshCGAL(benchmark::State& State)
{
    const FInput& Input = GetInput(int32_t(State.range(0)));
    FSurfaceMesh Result;
    double Seconds = 0;
    for (auto _ : State)
    {
        // The conversion to CGAL's mesh type is likewise left out of the timing.
        Result = GeometryBenchmarks::ToSurfaceMesh<FSurfaceMesh>(Input.Mesh);
        const auto Start = std::chrono::steady_clock::now();
        CGAL::Polygon_mesh_processing::isotropic_remeshing(faces(Result), Input.TargetEdgeLength, Result,
                                                           CGAL::parameters::number_of_iterations(Iterations));
        Seconds = GeometryBenchmarks::SecondsSince(Start);
        State.SetIterationTime(Seconds);
    }
    FQuality Quality = MeasureQuality([&](auto&& Visit) {
        for (FSurfaceMesh::Face_index Face : Result.faces())
        {
            FVector3d P[3];
            int32_t I = 0;
            for (FSurfaceMesh::Vertex_index V : vertices_around_face(Result.halfedge(Face), Result))
            {
                const FKernel::Point_3& Q = Result.point(V);
                // P has room for three corners; the check keeps a longer face loop from writing
                // past it.
                if (I < 3) P[I] = FVector3d(Q.x(), Q.y(), Q.z());
                ++I;
            }
            Visit(P[0], P[1], P[2]);
        }
    });
    Quality.Seconds = Seconds;
    GResults[Key("cgal", Input, 0)] = Quality;
    State.counters["triangles"] = double(Quality.Triangles);
}

void PrintRatios()
{
    std::printf("\nIsotropic remesh, %d iterations at the same target edge length (ours / CGAL):\n", Iterations);
    for (const int32_t Index : {0, 1})
    {
        const FInput& Input = GetInput(Index);
        // Looked up once per input: the parallel and the one-thread row are both compared with the
        // same CGAL run.
        const auto Theirs = GResults.find(Key("cgal", Input, 0));
        for (const int64_t Threads : {0, 1})
        {
            const auto Ours = GResults.find(Key("ours", Input, Threads));
            // A benchmark filter on the command line can leave either entry absent, and then the
            // row is dropped.
            if (Ours == GResults.end() || Theirs == GResults.end()) continue;
            const FQuality &O = Ours->second, &C = Theirs->second;
            std::printf("  %-12s %-9s ours %7.3f s  cgal %7.3f s  time ratio %.2f | min angle ours %5.2f cgal %5.2f deg | "
                        "under 30 deg ours %5.2f %% cgal %5.2f %% | triangles ours %lld cgal %lld\n",
                        Input.Name, Threads == 1 ? "1 thread" : "parallel", O.Seconds, C.Seconds, O.Seconds / C.Seconds, O.MinAngleDeg,
                        C.MinAngleDeg, O.PercentUnder30, C.PercentUnder30, (long long)O.Triangles, (long long)C.Triangles);
        }
    }
}
} // namespace

// The arguments are the input index and the thread setting, where 1 means one thread and 0 no
// limit. Manual time is needed so that the mesh copy inside the loop is not reported.
BENCHMARK(BM_RemeshOurs)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemeshCGAL)->Args({0, 0})->Args({1, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintRatios); }
