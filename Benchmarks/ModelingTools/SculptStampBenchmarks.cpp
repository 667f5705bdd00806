// Sculpt stamps on a sphere of about two million triangles, with a brush that covers about 2% of
// its surface: a single stamp (with and without remeshing the touched region), and a 200-stamp
// stroke around the sphere, whose time per stamp must not grow along the stroke, a stamp where
// earlier stamps have moved the surface far from where the spatial index saw it, and what a stroke
// costs besides its stamps: its begin and end, the undo and redo of its recorded region and that
// record's memory. The floors beside them rewrite the touched vertices' positions and normals once,
// the least a stamp or an undo must do. After the runs the undo's and redo's ratios to their floor
// are printed, and so is each goal of both brushes (with and without remeshing) with its figure,
// whether it is met and, for the stamp, undo and redo without remeshing, its ratio to the floor. The
// AABB tree's refit at the remeshing stroke's end is timed beside a whole build of the same mesh.
// The remesh edge length is the sculpt tool's default: the mesh's mean edge.

#include "BenchmarkRatios.h"
#include "Changes/MeshRegionChange.h"
#include "Sculpting/MeshSculptStamper.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/SphereGenerator.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr double Radius = 100.0;

const FDynamicMesh3& LargeSphere()
{
    static const FDynamicMesh3 Mesh = [] {
        UE::Geometry::FSphereGenerator Sphere;
        Sphere.Radius = Radius;
        Sphere.NumPhi = 1002;
        Sphere.NumTheta = 1000;
        return FDynamicMesh3(&Sphere.Generate());
    }();
    return Mesh;
}

// A cap of height h has area 2 pi R h; 2% of the sphere is h = 0.04 R, reached by a brush of
// radius sqrt(2 R h).
double TwoPercentBrush()
{
    return std::sqrt(2.0 * Radius * 0.04 * Radius);
}

FMeshSculptStamp StampAt(double Angle, bool bRemesh, double EdgeLength)
{
    FMeshSculptStamp Stamp;
    Stamp.Kind = EMeshSculptStampKind::Offset;
    // Along the equator, where the sphere's triangles are alike, so stamps compare fairly.
    const FVector3d Normal(std::cos(Angle), std::sin(Angle), 0.0);
    Stamp.Center = Normal * Radius;
    Stamp.Direction = Normal;
    Stamp.Radius = TwoPercentBrush();
    Stamp.Strength = 0.05;
    Stamp.RemeshEdgeLength = bRemesh ? EdgeLength : 0.0;
    return Stamp;
}

void BM_SculptStamp(benchmark::State& State)
{
    const bool bRemesh = State.range(0) != 0;
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    const double EdgeLength = Stamper.GetInitialMeanEdgeLength();
    // The first stamp of a session sizes the stamper's per-vertex arrays to the mesh.
    Stamper.ApplyStamp(StampAt(0.3, bRemesh, EdgeLength));
    size_t Moved = 0;
    double Sign = 1.0;
    for (auto _ : State)
    {
        // Up and down in turn, so repeated stamps keep the surface where it was.
        FMeshSculptStamp Stamp = StampAt(0.3, bRemesh, EdgeLength);
        Stamp.Direction *= Sign;
        Sign = -Sign;
        Moved = Stamper.ApplyStamp(Stamp).MovedVertices.size();
        benchmark::DoNotOptimize(Moved);
    }
    State.counters["vertices"] = double(Moved);
    State.counters["triangles"] = double(Mesh.TriangleCount());
}
BENCHMARK(BM_SculptStamp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same stamp on a spot that earlier stamps raised past the spatial index's slack: the vertices
// under it are found through the list of drifted ones rather than the index.
void BM_SculptStampDrifted(benchmark::State& State)
{
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    FMeshSculptStamp Raise = StampAt(0.3, false, 0.0);
    Raise.Strength = 1.0;
    for (int32 Index = 0; Index < 5; ++Index)
        Stamper.ApplyStamp(Raise);
    size_t Moved = 0;
    double Sign = 1.0;
    for (auto _ : State)
    {
        FMeshSculptStamp Stamp = StampAt(0.3, false, 0.0);
        Stamp.Direction *= Sign;
        Sign = -Sign;
        Moved = Stamper.ApplyStamp(Stamp).MovedVertices.size();
        benchmark::DoNotOptimize(Moved);
    }
    State.counters["vertices"] = double(Moved);
}
BENCHMARK(BM_SculptStampDrifted)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration is a whole stroke; the counters compare the first and last 20 stamps.
void BM_SculptStroke200(benchmark::State& State)
{
    const bool bRemesh = State.range(0) != 0;
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    const double EdgeLength = Stamper.GetInitialMeanEdgeLength();
    double First = 0.0, Last = 0.0;
    for (auto _ : State)
    {
        for (int32 Index = 0; Index < 200; ++Index)
        {
            const auto Start = std::chrono::steady_clock::now();
            Stamper.ApplyStamp(StampAt(0.01 * Index, bRemesh, EdgeLength));
            const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
            (Index < 20 ? First : Last) += Index < 20 || Index >= 180 ? Seconds : 0.0;
        }
        Stamper.RebuildSpatial();
    }
    State.counters["ms_per_stamp_first20"] = 1000.0 * First / (20.0 * double(State.iterations()));
    State.counters["ms_per_stamp_last20"] = 1000.0 * Last / (20.0 * double(State.iterations()));
}
BENCHMARK(BM_SculptStroke200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// ---- A recorded stroke: begin, end, undo, redo and memory -------------------------------------------

double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

/** A stroke of Stamps stamps recorded for undo on a copy of the large sphere. */
struct FRecordedStroke
{
    FDynamicMesh3 Mesh;
    std::unique_ptr<FMeshRegionChange> Change;
    std::vector<int32> MovedVertices;
    double BeginSeconds = 0.0;
    double EndSeconds = 0.0;
};

const FRecordedStroke& RecordedStroke(bool bRemesh)
{
    // Each stroke is recorded once per run.
    static std::unique_ptr<FRecordedStroke> Strokes[2];
    std::unique_ptr<FRecordedStroke>& Stroke = Strokes[bRemesh ? 1 : 0];
    if (Stroke)
        return *Stroke;
    Stroke = std::make_unique<FRecordedStroke>();
    Stroke->Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Stroke->Mesh);
    const double EdgeLength = Stamper.GetInitialMeanEdgeLength();
    FMeshRegionChangeRecorder Recorder;
    auto Start = std::chrono::steady_clock::now();
    Recorder.Begin(&Stroke->Mesh);
    Stamper.SetChangeRecorder(&Recorder);
    Stroke->BeginSeconds = SecondsSince(Start);
    std::unordered_set<int32> Moved;
    for (int32 Index = 0; Index < 200; ++Index)
    {
        const std::vector<int32> Stamped = Stamper.ApplyStamp(StampAt(0.01 * Index, bRemesh, EdgeLength)).MovedVertices;
        Moved.insert(Stamped.begin(), Stamped.end());
    }
    // What the tool does when the stroke ends: take the record and keep the spatial index in shape.
    Start = std::chrono::steady_clock::now();
    Stroke->Change = Stamper.EndRecordedStroke(Recorder);
    Stroke->EndSeconds = SecondsSince(Start);
    Stroke->MovedVertices.assign(Moved.begin(), Moved.end());
    return *Stroke;
}

/** One iteration undoes and redoes the stroke; the manual time is the undo (bUndo) or the redo. */
void SculptStrokeStep(benchmark::State& State, bool bUndo)
{
    const bool bRemesh = State.range(0) != 0;
    const FRecordedStroke& Stroke = RecordedStroke(bRemesh);
    FDynamicMesh3 Mesh = Stroke.Mesh;
    for (auto _ : State)
    {
        auto Start = std::chrono::steady_clock::now();
        Stroke.Change->ApplyToMesh(Mesh, true);
        const double Undo = SecondsSince(Start);
        Start = std::chrono::steady_clock::now();
        Stroke.Change->ApplyToMesh(Mesh, false);
        State.SetIterationTime(bUndo ? Undo : SecondsSince(Start));
    }
    // The touched vertices' own data is a position and a normal each.
    const double TouchedBytes = double(Stroke.MovedVertices.size()) * (sizeof(FVector3d) + sizeof(FVector3f));
    State.counters["stroke_begin_ms"] = 1000.0 * Stroke.BeginSeconds;
    State.counters["stroke_end_ms"] = 1000.0 * Stroke.EndSeconds;
    State.counters["touched_vertices"] = double(Stroke.MovedVertices.size());
    State.counters["region_vertices"] = double(Stroke.Change->GetNumVertices());
    State.counters["undo_MB"] = double(Stroke.Change->GetByteCount()) / (1024.0 * 1024.0);
    State.counters["undo_bytes_per_touched_data"] = double(Stroke.Change->GetByteCount()) / TouchedBytes;
}

void BM_SculptStrokeUndo(benchmark::State& State) { SculptStrokeStep(State, true); }
void BM_SculptStrokeRedo(benchmark::State& State) { SculptStrokeStep(State, false); }
BENCHMARK(BM_SculptStrokeUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SculptStrokeRedo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

/** Writes the given vertices' positions and overlay normals once per iteration, from values at hand. */
void RewriteOnce(benchmark::State& State, FDynamicMesh3& Mesh, const std::vector<int32>& Vertices)
{
    UE::Geometry::FDynamicMeshNormalOverlay* Normals = Mesh.Attributes()->PrimaryNormals();
    std::vector<FVector3d> Positions;
    std::vector<int32> Elements;
    std::vector<FVector3f> ElementNormals;
    for (int32 VertexID : Vertices)
    {
        Positions.push_back(Mesh.GetVertex(VertexID));
        std::vector<int32> VertexElements;
        Normals->GetVertexElements(VertexID, VertexElements);
        for (int32 ElementID : VertexElements)
        {
            Elements.push_back(ElementID);
            ElementNormals.push_back(Normals->GetElement(ElementID));
        }
    }
    for (auto _ : State)
    {
        for (size_t Index = 0; Index < Positions.size(); ++Index)
            Mesh.SetVertex(Vertices[Index], Positions[Index]);
        for (size_t Index = 0; Index < Elements.size(); ++Index)
            Normals->SetElement(Elements[Index], ElementNormals[Index]);
        benchmark::DoNotOptimize(Mesh);
    }
    State.counters["vertices"] = double(Positions.size());
}

// The floors: the vertices one stamp moves, and those the 200-stamp stroke moved, get their
// positions and overlay normals written once.
void BM_SculptStampRewriteFloor(benchmark::State& State)
{
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    std::vector<int32> Vertices;
    Stamper.FindVerticesInSphere(StampAt(0.3, false, 0.0).Center, TwoPercentBrush(), Vertices);
    RewriteOnce(State, Mesh, Vertices);
}
BENCHMARK(BM_SculptStampRewriteFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SculptTouchedRewriteFloor(benchmark::State& State)
{
    const FRecordedStroke& Stroke = RecordedStroke(false);
    FDynamicMesh3 Mesh = Stroke.Mesh;
    RewriteOnce(State, Mesh, Stroke.MovedVertices);
}
BENCHMARK(BM_SculptTouchedRewriteFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

/** The remeshing stroke's mesh before and after, and every triangle whose corners or existence differ. */
struct FStrokeTreeInput
{
    FDynamicMesh3 Before;
    std::vector<int32> Changed;
};

const FStrokeTreeInput& StrokeTreeInput()
{
    static const FStrokeTreeInput Input = [] {
        FStrokeTreeInput Made;
        Made.Before = LargeSphere();
        const FDynamicMesh3& After = RecordedStroke(true).Mesh;
        const auto Corners = [](const FDynamicMesh3& Mesh, int32 TriangleID) {
            FVector3d A, B, C;
            Mesh.GetTriVertices(TriangleID, A, B, C);
            return std::array<FVector3d, 3>{A, B, C};
        };
        for (int32 TriangleID = 0; TriangleID < std::max(Made.Before.MaxTriangleID(), After.MaxTriangleID()); ++TriangleID)
        {
            const bool bBefore = Made.Before.IsTriangle(TriangleID), bAfter = After.IsTriangle(TriangleID);
            if (bBefore != bAfter || (bAfter && Corners(Made.Before, TriangleID) != Corners(After, TriangleID)))
                Made.Changed.push_back(TriangleID);
        }
        return Made;
    }();
    return Input;
}

// What the remeshing stroke's end does to the AABB tree, a refit with the changed triangles (0),
// against the whole build it replaces (1), on the same mesh.
void BM_SculptStrokeTreeUpdate(benchmark::State& State)
{
    const bool bRefit = State.range(0) == 0;
    const FStrokeTreeInput& Input = StrokeTreeInput();
    const FDynamicMesh3& After = RecordedStroke(true).Mesh;
    FDynamicMesh3 Mesh;
    UE::Geometry::FDynamicMeshAABBTree3 Tree;
    for (auto _ : State)
    {
        State.PauseTiming();
        Mesh = Input.Before;
        Tree.SetMesh(&Mesh, true);
        Mesh = After;
        State.ResumeTiming();
        if (bRefit)
            Tree.Refit(Input.Changed);
        else
            Tree.Build();
    }
    State.counters["changed_triangles"] = double(Input.Changed.size());
}
BENCHMARK(BM_SculptStrokeTreeUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SculptSpatialRebuild(benchmark::State& State)
{
    FDynamicMesh3 Mesh = LargeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    for (auto _ : State)
        Stamper.RebuildSpatial();
}
BENCHMARK(BM_SculptSpatialRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

/** Prints, after the ratios, each goal with its figure, whether it is met and its ratio to a floor. */
class FSculptGoalReporter : public QelmarkBench::FRatioReporter
{
public:
    struct FGoal
    {
        const char* What;
        std::string Benchmark;
        std::string Counter;  // empty: the time per iteration, in milliseconds
        double Most;
        const char* Unit = "ms";
        std::string Floor = "";  // a floor benchmark whose time the figure is also divided by
    };

    FSculptGoalReporter(std::vector<QelmarkBench::FRatioGoal> Ratios, std::vector<FGoal> InGoals)
        : FRatioReporter(std::move(Ratios)), Goals(std::move(InGoals))
    {
    }

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs)
        {
            if (R.iterations <= 0)
                continue;
            Figures[R.benchmark_name()][""] = 1000.0 * R.real_accumulated_time / double(R.iterations);
            for (const auto& [Name, Counter] : R.counters)
                Figures[R.benchmark_name()][Name] = Counter.value;
        }
        FRatioReporter::ReportRuns(Runs);
    }

    void PrintGoals() const
    {
        for (const FGoal& Goal : Goals)
        {
            const double* Figure = Find(Goal.Benchmark, Goal.Counter);
            if (!Figure)
                continue;
            std::printf("%-44s %8.2f %-2s (goal <= %.0f %s: %s)", Goal.What, *Figure, Goal.Unit, Goal.Most, Goal.Unit,
                        *Figure <= Goal.Most ? "met" : "not met");
            const double* Floor = Goal.Floor.empty() ? nullptr : Find(Goal.Floor, "");
            if (Floor && *Floor > 0.0)
                std::printf(", %.2f x %s (%.3f ms)", *Figure / *Floor, Goal.Floor.c_str(), *Floor);
            std::printf("\n");
        }
    }

private:
    const double* Find(const std::string& Prefix, const std::string& Counter) const
    {
        for (const auto& [Name, Values] : Figures)
        {
            if (Name != Prefix && Name.rfind(Prefix + "/", 0) != 0)
                continue;
            const auto Found = Values.find(Counter);
            return Found == Values.end() ? nullptr : &Found->second;
        }
        return nullptr;
    }

    std::vector<FGoal> Goals;
    std::map<std::string, std::map<std::string, double>> Figures;
};
} // namespace

int main(int Argc, char** Argv)
{
    benchmark::Initialize(&Argc, Argv);
    // The tree's part of the stroke's end against a whole build of the tree (about 200 ms).
    FSculptGoalReporter Reporter({{"BM_SculptStrokeUndo/0", "BM_SculptTouchedRewriteFloor", 4.0},
                                  {"BM_SculptStrokeRedo/0", "BM_SculptTouchedRewriteFloor", 4.0},
                                  {"BM_SculptStrokeTreeUpdate/0", "BM_SculptStrokeTreeUpdate/1", 0.1}},
                                 {{"one stamp, no remeshing", "BM_SculptStamp/0", "", 4.0, "ms", "BM_SculptStampRewriteFloor"},
                                  {"stroke begin, no remeshing", "BM_SculptStrokeUndo/0", "stroke_begin_ms", 16.0},
                                  {"stroke end, no remeshing", "BM_SculptStrokeUndo/0", "stroke_end_ms", 16.0},
                                  {"stroke of 200 stamps, no remeshing: undo", "BM_SculptStrokeUndo/0", "", 50.0, "ms", "BM_SculptTouchedRewriteFloor"},
                                  {"stroke of 200 stamps, no remeshing: redo", "BM_SculptStrokeRedo/0", "", 50.0, "ms", "BM_SculptTouchedRewriteFloor"},
                                  {"undo memory per byte of touched vertex data", "BM_SculptStrokeUndo/0", "undo_bytes_per_touched_data", 5.0, "x"},
                                  {"remeshing stamp", "BM_SculptStamp/1", "", 16.0},
                                  {"remeshing stroke: stamp, first 20", "BM_SculptStroke200/1", "ms_per_stamp_first20", 16.0},
                                  {"remeshing stroke: stamp, last 20", "BM_SculptStroke200/1", "ms_per_stamp_last20", 16.0},
                                  {"remeshing stroke: end", "BM_SculptStrokeUndo/1", "stroke_end_ms", 16.0},
                                  {"remeshing stroke: end, the tree's refit", "BM_SculptStrokeTreeUpdate/0", "", 16.0},
                                  {"remeshing stroke of 200 stamps: undo", "BM_SculptStrokeUndo/1", "", 50.0},
                                  {"remeshing stroke of 200 stamps: redo", "BM_SculptStrokeRedo/1", "", 50.0}});
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintRatios();
    Reporter.PrintGoals();
    benchmark::Shutdown();
    return 0;
}
