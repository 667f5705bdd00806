// Writing the grid mesher's chunk meshes into one dynamic mesh, over a 128-cell filled sphere with
// random colours (408 blocks, about 155k triangles): the editor's flat chunk recordings written in
// one pass (FZVModelGridChunkRecording::WriteTo), against the dynamic-mesh chunk builders appended
// chunk by chunk through the mesh editor, the other way the mesher's output reaches one mesh.
// Prints milliseconds per write, triangles per second and the ratio of the two.

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZVDynamicMeshChunkBuilder.h"
#include "ZVModelGridChunkRecording.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridMesher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr int Extent = 128;
constexpr double Everywhere = 1e300;
const ZV::AxisBox3d WholeGrid(ZV::Vector3d(-Everywhere, -Everywhere, -Everywhere), ZV::Vector3d(Everywhere, Everywhere, Everywhere));

const ZV::ModelGrid& SphereGrid()
{
    static const std::unique_ptr<ZV::ModelGrid> Grid = [] {
        auto Made = std::make_unique<ZV::ModelGrid>();
        Made->Initialize(ZV::Vector3d(1, 1, 1));
        std::mt19937 Random(1);
        const double Radius = Extent / 2.0;
        for (int Z = -Extent / 2; Z < Extent / 2; ++Z)
            for (int Y = -Extent / 2; Y < Extent / 2; ++Y)
                for (int X = -Extent / 2; X < Extent / 2; ++X)
                {
                    const double DX = X + 0.5, DY = Y + 0.5, DZ = Z + 0.5;
                    if (DX * DX + DY * DY + DZ * DZ > Radius * Radius)
                        continue;
                    ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
                    Cell.Color = ZV::ModelGridColor::FromWord(uint32_t(Random()) | 0xFF000000u);
                    Made->SetCell(ZV::Vector3i(X, Y, Z), Cell);
                }
        return Made;
    }();
    return *Grid;
}

/** The parts the editor's preview meshes have. */
void PrepareTarget(FDynamicMesh3& Mesh)
{
    Mesh.EnableTriangleGroups(0);
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnablePrimaryColors();
    Mesh.Attributes()->EnableMaterialID();
    Mesh.Attributes()->SetNumUVLayers(1);
}

double g_RecordingSeconds = 0.0, g_AppendSeconds = 0.0;

/** Meshes the sphere once with Factory's builders, then times writing them into a fresh mesh. */
template <typename VisitorType>
double TimeWrites(benchmark::State& Bench, ZV::IModelGridChunkMeshBuilderFactory& Factory)
{
    ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    ZV::ModelGridMesher Mesher;
    Mesher.Initialize(SphereGrid().CellDimensions, Factory);
    Mesher.AppendMeshForBox(SphereGrid(), WholeGrid, [](uint64_t) {});
    double Seconds = 0.0;
    int32 Triangles = 0;
    for (auto _ : Bench)
    {
        FDynamicMesh3 Mesh;
        PrepareTarget(Mesh);
        const auto Start = std::chrono::steady_clock::now();
        {
            VisitorType Visitor(Mesh);
            Mesher.ForEachChunkMesh(Visitor);
        }
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Triangles = Mesh.TriangleCount();
    }
    const double PerWrite = Seconds / double(Bench.iterations());
    Bench.counters["triangles"] = double(Triangles);
    Bench.counters["triangles/s"] = double(Triangles) / PerWrite;
    return PerWrite;
}

void BM_WriteChunkRecordings(benchmark::State& Bench)
{
    FZVModelGridChunkRecordingFactory Factory;
    g_RecordingSeconds = TimeWrites<FZVModelGridChunkRecordingWriter>(Bench, Factory);
}

void BM_AppendDynamicMeshChunks(benchmark::State& Bench)
{
    FZVDynamicMeshChunkBuilderFactory Factory(true, true);
    g_AppendSeconds = TimeWrites<FZVAppendChunkMeshVisitor>(Bench, Factory);
}

BENCHMARK(BM_WriteChunkRecordings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendDynamicMeshChunks)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_RecordingSeconds > 0.0 && g_AppendSeconds > 0.0)
        std::printf("sphere: writing the chunk recordings takes %.2f x appending the dynamic-mesh chunks (%.2f ms against %.2f ms)\n",
                    g_RecordingSeconds / g_AppendSeconds, g_RecordingSeconds * 1e3, g_AppendSeconds * 1e3);
    return 0;
}
