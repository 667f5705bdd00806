// Quadric simplification of a 2M-triangle bumpy sphere with a UV seam to 10% of its triangles: ours on
// all threads, ours with one queue on one thread, and meshoptimizer's simplifier on the same input in
// the same run (meshoptimizer sees the seam as split vertices). Prints the times, the time ratio to
// meshoptimizer and the symmetric Hausdorff distance of each result to the input, measured through our
// AABB tree, and whether the goal holds (within 1.5 x meshoptimizer's time, no farther from the input
// than meshoptimizer's and nearly as close as the one-thread result, the seam kept).
#include "BenchmarkMeshes.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/Simplify/QEMSimplification.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace UE::Geometry;

namespace
{
constexpr int32_t InputTriangles = 2000000;
constexpr double KeptShare = 0.1;
constexpr double GoalTimeRatio = 1.5;
// The blocks on all threads keep the one-queue result's quality: no more than a few percent farther
// from the input, and about as many seam edges (the seam holds the same line either way).
constexpr double GoalOneThreadHausdorffRatio = 1.05;
constexpr double GoalSeamShortfall = 0.1;

double UOf(const FVector3d& P)
{
    const double Theta = std::atan2(P.Y, P.X);
    return (Theta < 0 ? Theta + 2.0 * UE_DOUBLE_PI : Theta) / (2.0 * UE_DOUBLE_PI);
}

// The bumpy sphere with longitude-latitude UVs: vertices on the meridian U = 0 get a second element
// (U = 1) for the triangles on the far side, so the meridian is a UV seam.
const FDynamicMesh3& SharedInput()
{
    static std::unique_ptr<FDynamicMesh3> Mesh;
    if (Mesh) return *Mesh;
    Mesh = std::make_unique<FDynamicMesh3>(GeometryBenchmarks::MakeBumpySphere(InputTriangles));
    Mesh->EnableAttributes();
    FDynamicMeshUVOverlay& UV = *Mesh->Attributes()->PrimaryUV();
    std::vector<int32_t> Element(size_t(Mesh->MaxVertexID()), -1), WrapElement(size_t(Mesh->MaxVertexID()), -1);
    const auto VOf = [](const FVector3d& P) { return float(std::acos(std::clamp(P.Z / P.Length(), -1.0, 1.0)) / UE_DOUBLE_PI); };
    for (int32_t V : Mesh->VertexIndicesItr())
    {
        const FVector3d P = Mesh->GetVertex(V);
        Element[size_t(V)] = UV.AppendElement(FVector2f(float(UOf(P)), VOf(P)));
    }
    for (int32_t T : Mesh->TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh->GetTriangle(T);
        bool bFarSide = false;
        for (int32_t J = 0; J < 3; ++J) bFarSide |= UOf(Mesh->GetVertex(Tri[J])) > 0.75;
        FIndex3i Elements;
        for (int32_t J = 0; J < 3; ++J)
        {
            const FVector3d P = Mesh->GetVertex(Tri[J]);
            const bool bOnSeam = UOf(P) == 0.0 && std::abs(P.Z) < 99.999;
            if (bFarSide && bOnSeam)
            {
                if (WrapElement[size_t(Tri[J])] < 0) WrapElement[size_t(Tri[J])] = UV.AppendElement(FVector2f(1.0f, VOf(P)));
                Elements[J] = WrapElement[size_t(Tri[J])];
            }
            else Elements[J] = Element[size_t(Tri[J])];
        }
        UV.SetTriangle(T, Elements);
    }
    return *Mesh;
}

// Vertices and indices as meshoptimizer takes them: one vertex per (vertex, UV element) pair.
struct FSplitBuffers
{
    std::vector<float> Positions;
    std::vector<uint32_t> Indices;
};

const FSplitBuffers& SharedSplitBuffers()
{
    static std::unique_ptr<FSplitBuffers> Buffers;
    if (Buffers) return *Buffers;
    Buffers = std::make_unique<FSplitBuffers>();
    const FDynamicMesh3& Mesh = SharedInput();
    const FDynamicMeshUVOverlay& UV = *Mesh.Attributes()->PrimaryUV();
    std::vector<int32_t> SplitOfElement(size_t(UV.MaxElementID()), -1);
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T), Elements = UV.GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            int32_t& Split = SplitOfElement[size_t(Elements[J])];
            if (Split < 0)
            {
                Split = int32_t(Buffers->Positions.size() / 3);
                const FVector3d P = Mesh.GetVertex(Tri[J]);
                Buffers->Positions.insert(Buffers->Positions.end(), {float(P.X), float(P.Y), float(P.Z)});
            }
            Buffers->Indices.push_back(uint32_t(Split));
        }
    }
    return *Buffers;
}

// How far the sample points of From (vertices and triangle centroids) lie from To: the largest
// distance and the sum of the distances, over Count samples.
struct FDistances
{
    double Max = 0, Sum = 0;
    size_t Count = 0;
};

FDistances OneSidedDistances(const FDynamicMesh3& From, const FDynamicMeshAABBTree3& ToTree)
{
    std::vector<FVector3d> Samples;
    for (int32_t V : From.VertexIndicesItr()) Samples.push_back(From.GetVertex(V));
    for (int32_t T : From.TriangleIndicesItr()) Samples.push_back(From.GetTriCentroid(T));
    FDistances Result = tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, Samples.size()), FDistances(),
        [&](const tbb::blocked_range<size_t>& Range, FDistances Partial) {
            for (size_t I = Range.begin(); I != Range.end(); ++I)
            {
                double DistSqr = 0;
                ToTree.FindNearestTriangle(Samples[I], DistSqr);
                Partial.Max = std::max(Partial.Max, std::sqrt(DistSqr));
                Partial.Sum += std::sqrt(DistSqr);
            }
            return Partial;
        },
        [](const FDistances& A, const FDistances& B) { return FDistances{std::max(A.Max, B.Max), A.Sum + B.Sum, 0}; });
    Result.Count = Samples.size();
    return Result;
}

// The symmetric Hausdorff distance of Result to the input, and the mean distance of both sides'
// samples. The largest distance is one point's (on the bumpy sphere, a bump tip at a pole, where a
// small change of collapse order moves it by a third); the mean says how close the whole surface is.
void MeasureToInput(const FDynamicMesh3& Result, double& HausdorffOut, double& MeanOut)
{
    static const FDynamicMeshAABBTree3 InputTree(&SharedInput());
    const FDynamicMeshAABBTree3 ResultTree(&Result);
    const FDistances Forward = OneSidedDistances(Result, InputTree), Backward = OneSidedDistances(SharedInput(), ResultTree);
    HausdorffOut = std::max(Forward.Max, Backward.Max);
    MeanOut = (Forward.Sum + Backward.Sum) / double(std::max<size_t>(1, Forward.Count + Backward.Count));
}

struct FRunFigures
{
    double Seconds = 0;
    int32_t Triangles = 0;
    double Hausdorff = 0;
    double MeanDistance = 0;
    int32_t SeamEdges = 0;
};
std::map<std::string, FRunFigures> GFigures;

using GeometryBenchmarks::TimeSeconds;

int32_t CountUVSeamEdges(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (int32_t E : Mesh.EdgeIndicesItr()) Count += Mesh.Attributes()->PrimaryUV()->IsSeamEdge(E) ? 1 : 0;
    return Count;
}

FRunFigures SimplifyOurs(benchmark::State& State, bool bUseAllThreads)
{
    const FDynamicMesh3& Input = SharedInput();
    const int32_t Target = int32_t(double(Input.TriangleCount()) * KeptShare);
    FRunFigures Figures;
    for (auto _ : State)
    {
        State.PauseTiming();
        FDynamicMesh3 Mesh = Input;
        State.ResumeTiming();
        FQEMSimplification Simplifier(&Mesh);
        Simplifier.Options.bUseAllThreads = bUseAllThreads;
        Figures.Seconds = TimeSeconds([&] { Simplifier.SimplifyToTriangleCount(Target); });
        State.PauseTiming();
        Figures.Triangles = Mesh.TriangleCount();
        MeasureToInput(Mesh, Figures.Hausdorff, Figures.MeanDistance);
        Figures.SeamEdges = CountUVSeamEdges(Mesh);
        State.ResumeTiming();
    }
    State.counters["triangles"] = Figures.Triangles;
    return Figures;
}

void BM_SimplifyOurs(benchmark::State& State) { GFigures["ours"] = SimplifyOurs(State, true); }

// One queue over the whole mesh: the quality the blocks on all threads are measured against.
void BM_SimplifyOursOneThread(benchmark::State& State) { GFigures["ours, one thread"] = SimplifyOurs(State, false); }

void BM_SimplifyMeshoptimizer(benchmark::State& State)
{
    const FSplitBuffers& Buffers = SharedSplitBuffers();
    const size_t TargetIndices = size_t(double(Buffers.Indices.size()) * KeptShare);
    std::vector<uint32_t> Output(Buffers.Indices.size());
    FRunFigures Figures;
    size_t OutputCount = 0;
    for (auto _ : State)
    {
        Figures.Seconds = TimeSeconds([&] {
            OutputCount = meshopt_simplify(Output.data(), Buffers.Indices.data(), Buffers.Indices.size(), Buffers.Positions.data(),
                                           Buffers.Positions.size() / 3, sizeof(float) * 3, TargetIndices, 1.0f, 0, nullptr);
        });
    }
    FDynamicMesh3 Result;
    for (size_t V = 0; V < Buffers.Positions.size() / 3; ++V)
        Result.AppendVertex(FVector3d(Buffers.Positions[V * 3], Buffers.Positions[V * 3 + 1], Buffers.Positions[V * 3 + 2]));
    for (size_t I = 0; I + 2 < OutputCount; I += 3) Result.AppendTriangle(int32_t(Output[I]), int32_t(Output[I + 1]), int32_t(Output[I + 2]));
    Figures.Triangles = int32_t(OutputCount / 3);
    MeasureToInput(Result, Figures.Hausdorff, Figures.MeanDistance);
    GFigures["meshoptimizer"] = Figures;
    State.counters["triangles"] = Figures.Triangles;
}

void PrintRatios()
{
    const auto Ours = GFigures.find("ours"), OneThread = GFigures.find("ours, one thread"), Theirs = GFigures.find("meshoptimizer");
    if (Ours == GFigures.end() || OneThread == GFigures.end() || Theirs == GFigures.end()) return;
    std::printf("\nSimplify %d triangles to %.0f%% (ours / meshoptimizer):\n", SharedInput().TriangleCount(), KeptShare * 100);
    for (const auto& [Name, Figures] : {*Ours, *OneThread})
        std::printf("  %-17s %8.3f s  %8d triangles  Hausdorff %.4f  mean distance %.5f  UV seam edges %d\n", Name.c_str(), Figures.Seconds,
                    Figures.Triangles, Figures.Hausdorff, Figures.MeanDistance, Figures.SeamEdges);
    std::printf("  %-17s %8.3f s  %8d triangles  Hausdorff %.4f  mean distance %.5f\n", "meshoptimizer", Theirs->second.Seconds,
                Theirs->second.Triangles, Theirs->second.Hausdorff, Theirs->second.MeanDistance);
    const double TimeRatio = Ours->second.Seconds / Theirs->second.Seconds, HausdorffRatio = Ours->second.Hausdorff / Theirs->second.Hausdorff;
    const double OneThreadRatio = Ours->second.Hausdorff / OneThread->second.Hausdorff;
    std::printf("  time ratio %.2f  Hausdorff ratio %.2f to meshoptimizer, %.2f to one thread  mean distance ratio %.2f to one thread\n", TimeRatio,
                HausdorffRatio, OneThreadRatio, Ours->second.MeanDistance / OneThread->second.MeanDistance);
    const bool bSeamKept = Ours->second.SeamEdges > 0 && Ours->second.SeamEdges >= OneThread->second.SeamEdges * (1.0 - GoalSeamShortfall);
    std::printf("  goal: time ratio <= %.1f, Hausdorff ratio <= 1 to meshoptimizer and <= %.2f to one thread, the seam kept: %s\n", GoalTimeRatio,
                GoalOneThreadHausdorffRatio, TimeRatio <= GoalTimeRatio && HausdorffRatio <= 1.0 && OneThreadRatio <= GoalOneThreadHausdorffRatio && bSeamKept ? "met" : "not met");
}
} // namespace

BENCHMARK(BM_SimplifyOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplifyOursOneThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplifyMeshoptimizer)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintRatios); }
