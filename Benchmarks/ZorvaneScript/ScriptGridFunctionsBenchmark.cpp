// The script grid functions against the grid editor's own path, per cell, on a 256 × 256 × 64
// block of a grid: filling the block through the script range fill against writing the same cells
// through a tracked ModelGridEditor (what an editor stroke does), and reading every cell's type
// through the script query against the grid's own lookup. Prints each pair's ratio; the script
// side should be no slower per cell than the editor's.

#include "GridActor/ZVModelGrid.h"
#include "ModelGridEditFunctions.h"
#include "ModelGridQueryFunctions.h"

#include "UObject/Package.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace
{
// The block holds 256 * 256 * 64 = 4,194,304 cells. Cells is a double so that dividing a time by
// it keeps the fraction.
constexpr int32 SizeX = 256, SizeY = 256, SizeZ = 64;
constexpr double Cells = double(SizeX) * SizeY * SizeZ;
// Filled by Measure under each benchmark's name and read by main after the runs; a benchmark that
// was filtered out leaves no entry.
std::map<std::string, double> NanosecondsPerCell;

// Gives every caller a new grid with cells of 10 x 10 x 10, set up on the side and then moved in
// within a single edit.
UZVModelGrid* MakeGrid()
{
    UZVModelGrid* Grid = NewObject<UZVModelGrid>(GetTransientPackage());
    Grid->EditGrid([](ZV::ModelGrid& G) {
        ZV::ModelGrid Fresh;
        Fresh.Initialize(ZV::Vector3d(10, 10, 10));
        G = std::move(Fresh);
    });
    return Grid;
}

// Both corners belong to the box, hence the - 1: X and Y run from -128 to 127 and Z from 0 to 63.
FZVIntBox3 Block()
{
    FZVIntBox3 Box;
    Box.Min = FIntVector(-128, -128, 0);
    Box.Max = FIntVector(-128 + SizeX - 1, -128 + SizeY - 1, SizeZ - 1);
    return Box;
}

// Calls Body once per iteration and keeps the shortest run, which is less disturbed by other load
// than a mean. The start value of 1e300 gives way to the first run. A repeated benchmark
// overwrites its earlier entry in the map.
template <typename F>
void Measure(benchmark::State& State, const char* Name, F&& Body)
{
    double Best = 1e300;
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        Body(State);
        Best = std::min(Best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count());
    }
    NanosecondsPerCell[Name] = Best / Cells;
    State.counters["ns/cell"] = Best / Cells;
}

// Each iteration fills a grid of its own, so no run writes over cells that an earlier one filled.
void BM_ScriptRangeFill(benchmark::State& State)
{
    Measure(State, "script fill", [](benchmark::State& S) {
        S.PauseTiming();
        UZVModelGrid* Grid = MakeGrid();
        S.ResumeTiming();
        UZVScriptLibrary_ModelGridEdits::FillGridCellsInRangeV1(Grid, Block(), FColor(200, 10, 10, 255), false);
    });
}

void BM_EditorTrackedFill(benchmark::State& State)
{
    Measure(State, "editor fill", [](benchmark::State& S) {
        S.PauseTiming();
        UZVModelGrid* Grid = MakeGrid();
        S.ResumeTiming();
        ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
        // The same colour as in the script fill, so both sides write equal colours.
        Cell.Color = {200, 10, 10, 255};
        Grid->EditGrid([&](ZV::ModelGrid& G) {
            ZV::ModelGridEditor Editor(G);
            // Tracking has to begin before the first SetCell and end after the last, so that its
            // cost is part of the fill.
            Editor.BeginTrackedChange();
            const FZVIntBox3 B = Block();
            for (int32 Z = B.Min.Z; Z <= B.Max.Z; ++Z)
                for (int32 Y = B.Min.Y; Y <= B.Max.Y; ++Y)
                    for (int32 X = B.Min.X; X <= B.Max.X; ++X)
                        Editor.SetCell(ZV::Vector3i(X, Y, Z), Cell);
            benchmark::DoNotOptimize(Editor.EndTrackedChange());
        });
    });
}

// Filled on the first call and then shared by both read benchmarks, which only read it, so they
// see the same cells.
UZVModelGrid* FilledGrid()
{
    static UZVModelGrid* Grid = [] {
        UZVModelGrid* G = MakeGrid();
        UZVScriptLibrary_ModelGridEdits::FillGridCellsInRangeV1(G, Block(), FColor(1, 2, 3, 255), false);
        return G;
    }();
    return Grid;
}

void BM_ScriptCellTypeQuery(benchmark::State& State)
{
    // Fetched before Measure starts, so the fill on the first call stays out of the time per cell.
    UZVModelGrid* Grid = FilledGrid();
    Measure(State, "script query", [&](benchmark::State&) {
        const FZVIntBox3 B = Block();
        int32 Occupied = 0;
        EZVGridCellState CellState;
        EModelGridBPCellType Type;
        for (int32 Z = B.Min.Z; Z <= B.Max.Z; ++Z)
            for (int32 Y = B.Min.Y; Y <= B.Max.Y; ++Y)
                for (int32 X = B.Min.X; X <= B.Max.X; ++X)
                {
                    UZVScriptLibrary_ModelGridQueries::GetGridCellType(Grid, FIntVector(X, Y, Z), CellState, Type);
                    // Adds 1 for each cell that is not empty. Using the sum afterwards keeps the
                    // compiler from dropping the queries, and at most 4,194,304 fits easily in an
                    // int32.
                    Occupied += CellState == EZVGridCellState::NonEmpty;
                }
        benchmark::DoNotOptimize(Occupied);
    });
}

void BM_GridCellTypeLookup(benchmark::State& State)
{
    UZVModelGrid* Grid = FilledGrid();
    // Makes the same count in the same cell order as the script query, but the whole loop runs
    // inside one ProcessGrid call. Occupied is captured by reference and read once that call
    // returns.
    Measure(State, "grid lookup", [&](benchmark::State&) {
        const FZVIntBox3 B = Block();
        int32 Occupied = 0;
        // The editor reads cells under the grid's read access once per stroke, not once per cell.
        Grid->ProcessGrid([&](const ZV::ModelGrid& G) {
            for (int32 Z = B.Min.Z; Z <= B.Max.Z; ++Z)
                for (int32 Y = B.Min.Y; Y <= B.Max.Y; ++Y)
                    for (int32 X = B.Min.X; X <= B.Max.X; ++X)
                    {
                        bool bInside = false;
                        Occupied += G.GetCellType(ZV::Vector3i(X, Y, Z), bInside) != ZV::EModelGridCellType::Empty;
                    }
        });
        benchmark::DoNotOptimize(Occupied);
    });
}

// Fixing the count at 3 stops the library from choosing its own, so ns/cell is the best of three
// runs while the time columns show the mean.
BENCHMARK(BM_ScriptRangeFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorTrackedFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptCellTypeQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridCellTypeLookup)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The names must match those given to Measure. Both are looked up with count first, because
    // operator[] would insert a zero for a benchmark that did not run and the ratio would divide
    // by it. With 30 and 20 ns/cell it prints 1.50x, so a value above 1 means the first one costs
    // more.
    auto Ratio = [](const char* Slower, const char* Faster) {
        if (NanosecondsPerCell.count(Slower) && NanosecondsPerCell.count(Faster))
            std::printf("%-13s %6.2f ns/cell, %-12s %6.2f ns/cell: %.2fx\n", Slower, NanosecondsPerCell[Slower], Faster,
                        NanosecondsPerCell[Faster], NanosecondsPerCell[Slower] / NanosecondsPerCell[Faster]);
    };
    Ratio("script fill", "editor fill");
    Ratio("script query", "grid lookup");
    return 0;
}
