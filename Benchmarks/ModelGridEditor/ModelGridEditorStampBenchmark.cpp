// A stroke stamp of the ModelGrid editor as the tool runs it once per frame: the edit machine
// applies a 3D brush at one surface cell, the touched chunks (and those one key around them) are
// remeshed and their preview columns rebuilt and announced to the renderer. The terrain is
// 256 x 256 x 64 cells of 50 units, rolling between heights 16 and 48. Stamps come a frame
// (16.7 ms) apart, as in the tool. Reported per stamp: CPU milliseconds of the whole process
// during the stamp, worker threads included (the target is below 8 ms for a 5-cell brush, radius
// 2), those of the frame's own thread, the preview columns rebuilt and their mean triangle count,
// and, separately, the background collision rebuild that the tool starts at the stroke's end and
// that never runs in the frame.

#include "Engine/World.h"
#include "Components/DynamicMeshComponent.h"
#include "GridActor/ZVModelGridPreview.h"
#include "Tools/ModelGridEditor/ModelGridEditorRemesh.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"
#include "ZVTaskParallelForBackend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
int TerrainHeight(int X, int Y)
{
    return 32 + int(12 * std::sin(X * 0.05) * std::cos(Y * 0.07) + 4 * std::sin((X + Y) * 0.11));
}

double CpuMilliseconds(clockid_t Clock)
{
    timespec Now{};
    clock_gettime(Clock, &Now);
    return Now.tv_sec * 1e3 + Now.tv_nsec * 1e-6;
}
double ProcessCpuMilliseconds() { return CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadCpuMilliseconds() { return CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID); }

/** The editor's working state and preview over the terrain, meshed once as the tool's set-up does. */
struct FStampScene
{
    UWorld* World = nullptr;
    UZVModelGridPreview* Preview = nullptr;
    std::unique_ptr<FModelGridEditorState> State;

    FStampScene()
    {
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        World = UWorld::CreateWorld("ModelGridStampBenchmark");
        State = std::make_unique<FModelGridEditorState>();
        ZV::ModelGrid& Grid = State->WorkingGrid;
        Grid.Initialize(ZV::Vector3d{50, 50, 50});
        ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
        for (int X = -128; X < 128; ++X)
            for (int Y = -128; Y < 128; ++Y)
                for (int Z = 0; Z < TerrainHeight(X, Y); ++Z)
                {
                    Cell.Color = ZV::ModelGridColor{uint8_t(Z * 4), uint8_t(100 + Z), 90, 255};
                    Grid.SetCell(ZV::Vector3i{X, Y, Z}, Cell);
                }
        State->EditMachine.Initialize(Grid);
        State->MaterialTable = std::make_shared<FZVGridMaterialTable>();
        UZVGridMaterialSet::BuildMaterialTable(nullptr, *State->MaterialTable);
        State->Mesher.Initialize(Grid.CellDimensions, State->ChunkFactory);
        State->Mesher.SetMaterialSet(State->MaterialTable);
        State->ChunkSet.SetGridInfo(Grid);
        State->RemeshBounds = Grid.GetModifiedKeyBounds(0);
        Preview = NewObject<UZVModelGridPreview>(World);
        Preview->Initialize(World);
        ZV::ModelGridEditing::RemeshDirtyChunks(*State, *Preview);
        // The first collision build covers the whole terrain; stamps are timed once it is done.
        Preview->UpdateCollisionAsync();
        FZVPreviewRayHit Hit;
        Preview->FindRayHit(UE::Geometry::FRay3d(FVector(0, 0, 10000), FVector(0, 0, -1)), Hit);
    }
};

double TrianglesPerColumn(UZVModelGridPreview& Preview)
{
    double Triangles = 0.0;
    for (const TObjectPtr<UDynamicMeshComponent>& Component : Preview.GetChunkComponents())
        Triangles += Component ? double(Component->GetMesh()->TriangleCount()) : 0.0;
    return Preview.GetChunkComponents().empty() ? 0.0 : Triangles / double(Preview.GetChunkComponents().size());
}

FStampScene& Scene()
{
    static FStampScene Instance;
    return Instance;
}

/** Starts the stamp mode and applies stamp number Step of the wandering stroke: at a surface cell
    that moves with every step, erased where the top cell stands and added where an earlier stamp
    took it, so that every stamp edits; the touched bounds then wait for the remesh. */
void ApplyStamp(FStampScene& S, int Step)
{
    ZV::ModelGridEditMachine& Machine = S.State->EditMachine;
    const int X = -100 + (Step * 37) % 200, Y = -100 + (Step * 53) % 200;
    const int Z = TerrainHeight(X, Y) - 1;
    Machine.SetEditType(S.State->WorkingGrid.IsCellEmpty(ZV::Vector3i{X, Y, Z}) ? 0 : 2);
    Machine.BeginMode(102);
    Machine.UpdateHit(ZV::Vector3i{X, Y, Z}, ZV::Vector3d{(X + 0.5) * 50, (Y + 0.5) * 50, Z * 50.0}, ZV::Vector3d{0, 0, 1});
    ZV::ModelGridEditing::AccumulateDirtyBounds(*S.State);
}

/** Erases or adds a brush at a wandering surface cell, so that every stamp changes cells. */
void BM_StrokeStamp(benchmark::State& Bench)
{
    FStampScene& S = Scene();
    ZV::ModelGridEditMachine& Machine = S.State->EditMachine;
    Machine.SetBrush(double(Bench.range(0)), 0);
    Machine.SetWorkPlaneNormal(ZV::Vector3d{0, 0, 1});
    Machine.SetCellType(1);
    int Step = 0;
    double StampCpu = 0.0, StampThreadCpu = 0.0, CollisionWall = 0.0, Columns = 0.0;
    for (auto _ : Bench)
    {
        Machine.BeginChange();
        const double CpuStart = ProcessCpuMilliseconds(), ThreadCpuStart = ThreadCpuMilliseconds();
        ApplyStamp(S, Step);
        Columns += ZV::ModelGridEditing::RemeshDirtyChunks(*S.State, *S.Preview);
        StampCpu += ProcessCpuMilliseconds() - CpuStart;
        StampThreadCpu += ThreadCpuMilliseconds() - ThreadCpuStart;
        Machine.EndMode();
        Machine.EndChange();

        Bench.PauseTiming();
        const auto CollisionStart = std::chrono::steady_clock::now();
        S.Preview->UpdateCollisionAsync();
        FZVPreviewRayHit Hit;
        S.Preview->FindRayHit(UE::Geometry::FRay3d(FVector(0, 0, 10000), FVector(0, 0, -1)), Hit);
        CollisionWall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - CollisionStart).count();
        // The next stamp comes a frame later, as in the tool.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        Bench.ResumeTiming();
        ++Step;
    }
    Bench.counters["stamp_cpu_ms"] = StampCpu / double(Step);
    Bench.counters["stamp_frame_thread_cpu_ms"] = StampThreadCpu / double(Step);
    Bench.counters["background_collision_ms"] = CollisionWall / double(Step);
    Bench.counters["columns_per_stamp"] = Columns / double(Step);
    Bench.counters["triangles_per_column"] = TrianglesPerColumn(*S.Preview);
}
/** The mesher's share of a stamp: the same edits, with only the touched chunks meshed again. */
void BM_StampEditAndChunkMeshing(benchmark::State& Bench)
{
    FStampScene& S = Scene();
    ZV::ModelGridEditMachine& Machine = S.State->EditMachine;
    Machine.SetBrush(double(Bench.range(0)), 0);
    Machine.SetWorkPlaneNormal(ZV::Vector3d{0, 0, 1});
    Machine.SetCellType(1);
    int Step = 0;
    for (auto _ : Bench)
    {
        ApplyStamp(S, Step);
        const ZV::AxisBox3d Box = ZV::ModelGridEditing::GetDirtyMeshingBox(*S.State);
        if (!Box.IsEmpty())
            S.State->Mesher.AppendMeshForBox(S.State->WorkingGrid, Box, [](uint64_t) {});
        S.State->RemeshBounds = ZV::AxisBox3i::Empty();
        Machine.EndMode();
        ++Step;
    }
}
} // namespace

BENCHMARK(BM_StampEditAndChunkMeshing)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrokeStamp)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
