// Quadric simplification of a 2M-triangle bumpy sphere with a UV seam to 10% of its triangles: ours
// and meshoptimizer's simplifier on the same input in the same run (meshoptimizer sees the seam as
// split vertices). Prints both times, their ratio and the symmetric Hausdorff distance of each result
// to the input, measured through our AABB tree, and whether the goal holds (within 1.5 x meshoptimizer's
// time, no farther from the input, the seam kept).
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

// The largest distance from the sample points of From (vertices and triangle centroids) to To.
double OneSidedDistance(const FDynamicMesh3& From, const FDynamicMeshAABBTree3& ToTree)
{
    std::vector<FVector3d> Samples;
    for (int32_t V : From.VertexIndicesItr()) Samples.push_back(From.GetVertex(V));
    for (int32_t T : From.TriangleIndicesItr()) Samples.push_back(From.GetTriCentroid(T));
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, Samples.size()), 0.0,
        [&](const tbb::blocked_range<size_t>& Range, double Max) {
            for (size_t I = Range.begin(); I != Range.end(); ++I)
            {
                double DistSqr = 0;
                ToTree.FindNearestTriangle(Samples[I], DistSqr);
                Max = std::max(Max, DistSqr);
            }
            return Max;
        },
        [](double A, double B) { return std::max(A, B); });
}

double HausdorffToInput(const FDynamicMesh3& Result)
{
    static const FDynamicMeshAABBTree3 InputTree(&SharedInput());
    const FDynamicMeshAABBTree3 ResultTree(&Result);
    return std::sqrt(std::max(OneSidedDistance(Result, InputTree), OneSidedDistance(SharedInput(), ResultTree)));
}

struct FRunFigures
{
    double Seconds = 0;
    int32_t Triangles = 0;
    double Hausdorff = 0;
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

void BM_SimplifyOurs(benchmark::State& State)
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
        Figures.Seconds = TimeSeconds([&] { Simplifier.SimplifyToTriangleCount(Target); });
        State.PauseTiming();
        Figures.Triangles = Mesh.TriangleCount();
        Figures.Hausdorff = HausdorffToInput(Mesh);
        Figures.SeamEdges = CountUVSeamEdges(Mesh);
        State.ResumeTiming();
    }
    GFigures["ours"] = Figures;
    State.counters["triangles"] = Figures.Triangles;
}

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
    Figures.Hausdorff = HausdorffToInput(Result);
    GFigures["meshoptimizer"] = Figures;
    State.counters["triangles"] = Figures.Triangles;
}

void PrintRatios()
{
    const auto Ours = GFigures.find("ours"), Theirs = GFigures.find("meshoptimizer");
    if (Ours == GFigures.end() || Theirs == GFigures.end()) return;
    std::printf("\nSimplify %d triangles to %.0f%% (ours / meshoptimizer):\n", SharedInput().TriangleCount(), KeptShare * 100);
    std::printf("  ours           %8.3f s  %8d triangles  Hausdorff %.4f  UV seam edges %d\n", Ours->second.Seconds, Ours->second.Triangles,
                Ours->second.Hausdorff, Ours->second.SeamEdges);
    std::printf("  meshoptimizer  %8.3f s  %8d triangles  Hausdorff %.4f\n", Theirs->second.Seconds, Theirs->second.Triangles,
                Theirs->second.Hausdorff);
    const double TimeRatio = Ours->second.Seconds / Theirs->second.Seconds, HausdorffRatio = Ours->second.Hausdorff / Theirs->second.Hausdorff;
    std::printf("  time ratio %.2f  Hausdorff ratio %.2f\n", TimeRatio, HausdorffRatio);
    std::printf("  goal: time ratio <= %.1f with Hausdorff ratio <= 1 and the seam kept: %s\n", GoalTimeRatio,
                TimeRatio <= GoalTimeRatio && HausdorffRatio <= 1.0 && Ours->second.SeamEdges > 0 ? "met" : "not met");
}
} // namespace

BENCHMARK(BM_SimplifyOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplifyMeshoptimizer)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintRatios); }
