// Simplification, solidification and a boolean of a 1M-triangle sphere, once through UGeneratedMesh
// and once through the bare engine operation with the same options; each pair is timed on a fresh
// copy of the same input (the copy is not timed) and the ratio of the best times is printed at the end.

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "GeneratedMesh.h"
#include "Operations/Boolean/MeshBoolean.h"
#include "Operations/Simplify/QEMSimplification.h"
#include "Operations/Solidify/VolumetricSolidify.h"
#include "UObject/Package.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>

using namespace UE::Geometry;

namespace
{
// Both halves of the simplify pair read this target, so they do the same work; the input of about
// a million triangles comes down to roughly a tenth.
constexpr int32 SimplifyTarget = 100000;
// The bare run turns this into a cell size, so a larger value means smaller cells and more work in
// both halves of the pair.
constexpr int32 SolidifyResolution = 128;

const FDynamicMesh3& Sphere(int32 Steps, double OffsetX)
{
    // Map nodes never move, so a reference handed out earlier stays valid when a sphere with
    // another key is added. The offset is compared exactly as part of the key.
    static std::map<std::pair<int32, double>, FDynamicMesh3> Cache;
    auto [Found, bNew] = Cache.try_emplace({Steps, OffsetX});
    if (bNew)
    {
        // This object is needed only until its mesh is copied into the cache, so it is not rooted
        // the way the long-lived ones below are.
        UGeneratedMesh* Generated = NewObject<UGeneratedMesh>(GetTransientPackage());
        Generated->AppendSphere(100.0f, Steps, Steps);
        Generated->Translate(FVector(OffsetX, 0, 0));
        Found->second = Generated->GetMesh();
    }
    return Found->second;
}
// About a million triangles: 2 · 708 · 707.
const FDynamicMesh3& Input() { return Sphere(708, 0.0); }
// The 60 unit shift is smaller than the sphere's size argument of 100, so the two surfaces cross
// and the union has real intersections to resolve.
const FDynamicMesh3& Tool() { return Sphere(300, 60.0); }

// Keyed by operation, a slash, then generated or bare. main builds the same strings to pair the
// results, so a renamed key drops its operation from the summary.
std::map<std::string, double> BestSeconds;

// Times Op on a fresh copy of the input each iteration.
template <typename SetupType, typename OpType>
void RunTimed(benchmark::State& State, const char* Name, SetupType&& Setup, OpType&& Op)
{
    double Best = std::numeric_limits<double>::max();
    for (auto _ : State)
    {
        // Setup runs before the clock starts, because each operation overwrites its mesh and the
        // next iteration needs the full input again.
        Setup();
        const auto Start = std::chrono::steady_clock::now();
        Op();
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        State.SetIterationTime(Seconds);
        Best = std::min(Best, Seconds);
    }
    // The library may run a benchmark function more than once, so the best is kept across runs.
    // The count check matters: reading a missing key would insert 0.0, and that would then win
    // every minimum.
    BestSeconds[Name] = std::min(BestSeconds.count(Name) ? BestSeconds[Name] : Best, Best);
}

// Returns the same object on each call with its mesh overwritten by the input, so a caller must be
// done with the previous result before calling again.
UGeneratedMesh* GeneratedCopy()
{
    static UGeneratedMesh* Mesh = [] {
        UGeneratedMesh* Made = NewObject<UGeneratedMesh>(GetTransientPackage());
        // The garbage collector does not see a function-local static pointer, so without rooting
        // the object could be collected between iterations.
        Made->AddToRoot();
        return Made;
    }();
    Mesh->GetMesh() = Input();
    return Mesh;
}

void BM_GeneratedSimplify(benchmark::State& State)
{
    UGeneratedMesh* Mesh = nullptr;
    RunTimed(State, "simplify/generated", [&] { Mesh = GeneratedCopy(); }, [&] { Mesh->SimplifyMeshToTriCount(SimplifyTarget, false); });
}

void BM_BareSimplify(benchmark::State& State)
{
    FDynamicMesh3 Mesh;
    RunTimed(State, "simplify/bare", [&] { Mesh = Input(); }, [&] {
        if (!Mesh.HasTriangleGroups())
            Mesh.EnableTriangleGroups(0);
        FQEMSimplification Simplifier(&Mesh);
        Simplifier.Options.MinNormalDot = 1e-5;
        Simplifier.Options.bPreserveGroupBoundaries = false;
        Simplifier.Options.bPreserveMaterialBoundaries = false;
        // Consuming the return value keeps the compiler from treating the call as having no used
        // result.
        benchmark::DoNotOptimize(Simplifier.SimplifyToTriangleCount(SimplifyTarget));
    });
}

void BM_GeneratedSolidify(benchmark::State& State)
{
    UGeneratedMesh* Mesh = nullptr;
    RunTimed(State, "solidify/generated", [&] { Mesh = GeneratedCopy(); }, [&] { Mesh->SolidifyMesh(SolidifyResolution, 0.5f); });
}

void BM_BareSolidify(benchmark::State& State)
{
    FDynamicMesh3 Mesh;
    RunTimed(State, "solidify/bare", [&] { Mesh = Input(); }, [&] {
        FVolumetricSolidify Solidify(&Mesh);
        Solidify.Options.WindingThreshold = 0.5;
        Solidify.Options.bSolidAtBoundaries = true;
        Solidify.Options.ExtendBounds = 2.0;
        // The 4.0 is the 2.0 of ExtendBounds on both sides, so the two must change together.
        // Bounds 200 wide would give (200 + 4) / 128, a cell of about 1.59.
        Solidify.Options.CellSize = (Mesh.GetBounds().MaxDim() + 4.0) / double(SolidifyResolution);
        FDynamicMesh3 Result;
        benchmark::DoNotOptimize(Solidify.Generate(Result));
        // Attributes, normals and the move back into Mesh are part of the timed work, not only the
        // solidify itself.
        Result.EnableAttributes();
        FMeshNormals::InitializeOverlayToPerVertexNormals(Result.Attributes()->PrimaryNormals(), false);
        Mesh = std::move(Result);
    });
}

void BM_GeneratedBoolean(benchmark::State& State)
{
    UGeneratedMesh* Mesh = nullptr;
    // Made once, ahead of RunTimed, so building and copying the tool mesh stays out of the
    // measured time.
    static UGeneratedMesh* Other = [] {
        UGeneratedMesh* Made = NewObject<UGeneratedMesh>(GetTransientPackage());
        Made->AddToRoot();
        Made->GetMesh() = Tool();
        return Made;
    }();
    RunTimed(State, "boolean/generated", [&] { Mesh = GeneratedCopy(); }, [&] { Mesh->BooleanWith(Other, EGeneratedMeshBooleanOperation::Union); });
}

void BM_BareBoolean(benchmark::State& State)
{
    FDynamicMesh3 Mesh;
    RunTimed(State, "boolean/bare", [&] { Mesh = Input(); }, [&] {
        FDynamicMesh3 Result;
        // The result goes to a separate mesh because both operands are read during the
        // computation; it replaces the input only afterwards.
        FMeshBoolean Boolean(&Mesh, &Tool(), &Result, EMeshBooleanOperation::Union);
        benchmark::DoNotOptimize(Boolean.Compute());
        Mesh = std::move(Result);
    });
}
} // namespace

// UseManualTime makes the library report the seconds passed to SetIterationTime, which leaves the
// untimed copy out of its figures too.
BENCHMARK(BM_GeneratedSimplify)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSimplify)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedSolidify)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSolidify)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedBoolean)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBoolean)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Input: %d triangles\n", Input().TriangleCount());
    for (const char* Operation : {"simplify", "solidify", "boolean"})
    {
        const std::string Generated = std::string(Operation) + "/generated", Bare = std::string(Operation) + "/bare";
        // A command-line filter can leave out one half of a pair, and then there is no ratio to
        // print. Checking with count also avoids inserting zero entries.
        if (BestSeconds.count(Generated) && BestSeconds.count(Bare))
        {
            std::printf("%-9s generated %.3f s, bare %.3f s, ratio %.3f (goal: at most 1.10)\n", Operation, BestSeconds[Generated],
                        BestSeconds[Bare], BestSeconds[Generated] / BestSeconds[Bare]);
        }
    }
    return 0;
}
