// Each tool operator (boolean of two spheres, remesh of a sphere to half its triangles, make solid
// of a sphere) next to the bare geometry operation on the same input. The operator adds the
// world-space copies and the transforms the tools need; its time should be within 10% of the bare one.

#include "Operations/CSGMeshesOp.h"
#include "Operations/RemeshMeshOp.h"
#include "Operations/VoxelSolidifyMeshesOp.h"

#include "Generators/SphereGenerator.h"
#include "MeshTransforms.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FTransformSRT3d;

// About 125k triangles.
std::shared_ptr<const FDynamicMesh3> Sphere()
{
    static const auto Mesh = [] {
        UE::Geometry::FSphereGenerator Generator;
        Generator.Radius = 50.0;
        Generator.NumPhi = 250;
        Generator.NumTheta = 250;
        return std::make_shared<const FDynamicMesh3>(&Generator.Generate());
    }();
    return Mesh;
}

const FTransform Offset(FVector(30, 10, 5));

void BM_BareBoolean(benchmark::State& State)
{
    FDynamicMesh3 Second = *Sphere();
    UE::Geometry::MeshTransforms::ApplyTransform(Second, FTransformSRT3d(Offset));
    for (auto _ : State)
    {
        FDynamicMesh3 Result;
        UE::Geometry::FMeshBoolean Boolean(Sphere().get(), &Second, &Result, UE::Geometry::EMeshBooleanOperation::Difference);
        Boolean.Options.bTryFixHoles = true;
        benchmark::DoNotOptimize(Boolean.Compute());
    }
}
BENCHMARK(BM_BareBoolean)->Unit(benchmark::kMillisecond)->UseRealTime();

// A recomputation after a setting change: the tool's operators share the placed inputs, which the
// first computation makes once (one copy and transform of each moved input).
void BM_ToolBooleanOperator(benchmark::State& State)
{
    auto Placed = std::make_shared<FCSGPlacedInputs>();
    for (auto _ : State)
    {
        FCSGMeshesOp Op;
        Op.PlacedInputs = Placed;
        Op.Meshes = {Sphere(), Sphere()};
        Op.Transforms = {FTransformSRT3d(FTransform::Identity), FTransformSRT3d(Offset)};
        Op.bTryFixHoles = true;
        Op.CalculateResult(nullptr);
        benchmark::DoNotOptimize(Op.GetResultMesh());
    }
}
BENCHMARK(BM_ToolBooleanOperator)->Unit(benchmark::kMillisecond)->UseRealTime();

UE::Geometry::FRemeshOptions HalfRemesh()
{
    UE::Geometry::FRemeshOptions Options;
    Options.TargetTriangleCount = Sphere()->TriangleCount() / 2;
    Options.RemeshIterations = 5;
    Options.bDiscardAttributes = true;
    return Options;
}

void BM_BareRemesh(benchmark::State& State)
{
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh = *Sphere();
        benchmark::DoNotOptimize(UE::Geometry::RemeshMesh(Mesh, HalfRemesh()));
    }
}
BENCHMARK(BM_BareRemesh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolRemeshOperator(benchmark::State& State)
{
    for (auto _ : State)
    {
        FRemeshMeshOp Op;
        Op.OriginalMesh = Sphere();
        Op.Options = HalfRemesh();
        Op.CalculateResult(nullptr);
        benchmark::DoNotOptimize(Op.GetResultMesh());
    }
}
BENCHMARK(BM_ToolRemeshOperator)->Unit(benchmark::kMillisecond)->UseRealTime();

UE::Geometry::FVolumetricSolidifyOptions SolidifyOptions()
{
    UE::Geometry::FVolumetricSolidifyOptions Options;
    Options.VoxelCount = 128;
    return Options;
}

void BM_BareSolidify(benchmark::State& State)
{
    for (auto _ : State)
    {
        UE::Geometry::FVolumetricSolidify Solidify(Sphere().get());
        Solidify.Options = SolidifyOptions();
        FDynamicMesh3 Result;
        benchmark::DoNotOptimize(Solidify.Generate(Result));
    }
}
BENCHMARK(BM_BareSolidify)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToolSolidifyOperator(benchmark::State& State)
{
    for (auto _ : State)
    {
        FVoxelSolidifyMeshesOp Op;
        Op.Meshes = {Sphere()};
        Op.Transforms = {FTransformSRT3d(FTransform::Identity)};
        Op.Options = SolidifyOptions();
        Op.CalculateResult(nullptr);
        benchmark::DoNotOptimize(Op.GetResultMesh());
    }
}
BENCHMARK(BM_ToolSolidifyOperator)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
