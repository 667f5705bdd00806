// Converting a 256 x 256 x 64 grid of mixed cells into a finished mesh: meshing, seam weld, face-pair
// removal, planar simplification, planar UVs, polygroups and the texel atlas, each reported as a
// counter in milliseconds (wall clock) beside the triangle counts and the open edges
// before and after the clean-up. The meshing itself is also split into meshing the blocks and
// writing them into one mesh, for the bulk write of chunk recordings that the conversion uses and
// for per-block dynamic meshes appended one by one; the ratios of the two are printed at the end.

#include "ZVDynamicMeshChunkBuilder.h"
#include "ZVGridAtlasUVs.h"
#include "ZVGridMeshSeams.h"
#include "ZVMeshConversionOp.h"
#include "ZVModelGridChunkRecording.h"
#include "ZVModelGridToDynamicMesh.h"
#include "ZVPlanarRegions.h"
#include "ZVSimplifyPlanarRegions.h"
#include "ZVTaskParallelForBackend.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Polygroups/PolygroupsGenerator.h"
#include "ZorvaneGrid/ModelGridMesher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace UE::Geometry;

namespace
{
// Rolling terrain up to 64 cells high with a layer of shaped cells (slabs, ramps, corners, pyramids)
// on top and coloured bands, so that flat regions, slopes and colour borders all occur.
std::shared_ptr<ZV::ModelGrid> MakeTerrain()
{
    auto Grid = std::make_shared<ZV::ModelGrid>();
    Grid->Initialize(ZV::Vector3d(10, 10, 10));
    const ZV::EModelGridCellType TopTypes[] = {ZV::EModelGridCellType::Filled, ZV::EModelGridCellType::Slab, ZV::EModelGridCellType::Ramp,
                                               ZV::EModelGridCellType::Corner, ZV::EModelGridCellType::Pyramid};
    for (int X = -128; X < 128; ++X)
        for (int Y = -128; Y < 128; ++Y)
        {
            const int Height = 8 + int(24 + 20 * std::sin(X * 0.05) * std::cos(Y * 0.07) + 8 * std::sin((X + Y) * 0.11));
            for (int Z = -32; Z < -32 + std::min(Height, 64); ++Z)
            {
                const bool bTop = Z == -32 + std::min(Height, 64) - 1;
                ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(bTop ? TopTypes[unsigned(X * 7 + Y * 13) % 5] : ZV::EModelGridCellType::Filled);
                Cell.Color = ZV::ModelGridColor{uint8_t(Z * 4), uint8_t(128 + (Z / 8) * 16), 90, 255};
                Grid->SetCell(ZV::Vector3i(X, Y, Z), Cell);
            }
        }
    return Grid;
}

const std::shared_ptr<ZV::ModelGrid>& Terrain()
{
    static const std::shared_ptr<ZV::ModelGrid> Grid = [] {
        ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
        return MakeTerrain();
    }();
    return Grid;
}

// Open edges: none in the welded grid mesh. Removing face pairs leaves some where two solids touch only
// along an edge: welding those would make the edge non-manifold, so they stay as coincident boundaries.
int32_t OpenEdgeCount(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (int32_t E : Mesh.BoundaryEdgeIndicesItr()) Count += E >= 0 ? 1 : 0;
    return Count;
}

class FStageTimer
{
public:
    explicit FStageTimer(benchmark::State& InState) : State(InState) {}
    template <typename F> void Run(const char* Name, F&& Stage)
    {
        const auto Start = std::chrono::steady_clock::now();
        Stage();
        const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
        State.counters[Name] = benchmark::Counter(State.counters[Name].value + Ms, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& State;
};

void BM_GridConversionStages(benchmark::State& State)
{
    const ZV::ModelGrid& Grid = *Terrain();
    FStageTimer Timer(State);
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        Timer.Run("1_mesh_ms", [&] { ConvertModelGridToDynamicMesh(Grid, Mesh, true, true, nullptr); });
        State.counters["tris_meshed"] = Mesh.TriangleCount();
        Timer.Run("2_weld_ms", [&] { WeldGridMeshSeams(Mesh); });
        State.counters["open_edges_welded"] = OpenEdgeCount(Mesh);
        Timer.Run("3_face_pairs_ms", [&] { RemoveCoincidentFacePairs(Mesh); });
        State.counters["open_edges_pairs"] = OpenEdgeCount(Mesh);
        Timer.Run("5_simplify_ms", [&] { SimplifyPlanarRegions(Mesh, 0.1, false, true, true, 12.0); });
        State.counters["open_edges_simplified"] = OpenEdgeCount(Mesh);
        Timer.Run("5b_planar_uvs_ms", [&] { ProjectPlanarRegionUVs(Mesh); });
        Timer.Run("7_weld_ms", [&] { WeldGridMeshSeams(Mesh); });
        Timer.Run("8_polygroups_ms", [&] {
            FPolygroupsGenerator Groups(&Mesh);
            Groups.FindPolygroupsFromFaceNormals(1.0 - std::cos(2.0 * UE_DOUBLE_PI / 180.0));
            Groups.CopyPolygroupsToMesh(Mesh);
        });
        int32_t AtlasSize = 0;
        Timer.Run("9_atlas_ms", [&] { GenerateGridAtlasUVs(Mesh, FVector3d(10, 10, 10), 1, 0, AtlasSize); });
        State.counters["tris_final"] = Mesh.TriangleCount();
        State.counters["open_edges_final"] = OpenEdgeCount(Mesh);
        State.counters["atlas_texels"] = AtlasSize;
    }
}
BENCHMARK(BM_GridConversionStages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Meshing the terrain's blocks, then writing every block into one mesh with the parts the
// conversion gives (groups, colours, normals, UVs, material ids), timed apart; the two ways of
// writing are the visitors below.
struct FMeshingTimes
{
    double BlocksMs = 0.0, WriteMs = 0.0;
};
FMeshingTimes g_BulkTimes, g_AppendTimes;

template <typename VisitorType>
void TimeMeshing(benchmark::State& State, ZV::IModelGridChunkMeshBuilderFactory& Factory, FMeshingTimes& Out)
{
    const ZV::ModelGrid& Grid = *Terrain();
    FMeshingTimes Sum;
    for (auto _ : State)
    {
        ZV::ModelGridMesher Mesher;
        Mesher.Initialize(Grid.CellDimensions, Factory);
        const ZV::AxisBox3i Keys = Grid.GetModifiedKeyBounds(0);
        ZV::AxisBox3d Box;
        Box.Contain(Grid.GetCellBox(Keys.Min));
        Box.Contain(Grid.GetCellBox(Keys.Max));
        const auto Start = std::chrono::steady_clock::now();
        Mesher.AppendMeshForBox(Grid, Box, [](uint64_t) {});
        const auto Meshed = std::chrono::steady_clock::now();
        FDynamicMesh3 Mesh;
        Mesh.EnableTriangleGroups(0);
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnablePrimaryColors();
        Mesh.Attributes()->EnableMaterialID();
        {
            VisitorType Visitor(Mesh);
            Mesher.ForEachChunkMesh(Visitor);
        }
        const auto Written = std::chrono::steady_clock::now();
        Sum.BlocksMs += std::chrono::duration<double, std::milli>(Meshed - Start).count();
        Sum.WriteMs += std::chrono::duration<double, std::milli>(Written - Meshed).count();
        State.counters["tris"] = Mesh.TriangleCount();
    }
    Out = {Sum.BlocksMs / double(State.iterations()), Sum.WriteMs / double(State.iterations())};
    State.counters["blocks_ms"] = Out.BlocksMs;
    State.counters["write_ms"] = Out.WriteMs;
}

void BM_MeshingBulkWrite(benchmark::State& State)
{
    FZVModelGridChunkRecordingFactory Factory;
    TimeMeshing<FZVModelGridChunkRecordingWriter>(State, Factory, g_BulkTimes);
}
BENCHMARK(BM_MeshingBulkWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MeshingAppendBlockMeshes(benchmark::State& State)
{
    FZVDynamicMeshChunkBuilderFactory Factory(true, true);
    TimeMeshing<FZVAppendChunkMeshVisitor>(State, Factory, g_AppendTimes);
}
BENCHMARK(BM_MeshingAppendBlockMeshes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole operator as a background preview runs it.
void BM_MeshConversionOp(benchmark::State& State)
{
    FZVMeshConversionOp Op;
    Op.SourceGrid = Terrain();
    Op.bRemoveFacePairs = Op.bSimplifyPlanar = Op.bGeneratePolygroups = true;
    Op.UVMode = FZVMeshConversionOp::UVGridAtlas;
    Op.AtlasTexelsPerCell = 1;
    for (auto _ : State)
    {
        Op.CalculateResult(nullptr);
        benchmark::DoNotOptimize(Op.GetResultMesh());
    }
    State.counters["tris"] = Op.GetResultMesh()->TriangleCount();
}
BENCHMARK(BM_MeshConversionOp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const FMeshingTimes& Bulk = g_BulkTimes;
    const FMeshingTimes& Append = g_AppendTimes;
    if (Bulk.WriteMs > 0.0 && Append.WriteMs > 0.0)
    {
        std::printf("terrain: the bulk write takes %.2f x appending block meshes one by one (%.1f ms against %.1f ms)\n",
                    Bulk.WriteMs / Append.WriteMs, Bulk.WriteMs, Append.WriteMs);
        std::printf("terrain: meshing with the bulk write takes %.2f x meshing with appends (%.1f ms against %.1f ms)\n",
                    (Bulk.BlocksMs + Bulk.WriteMs) / (Append.BlocksMs + Append.WriteMs), Bulk.BlocksMs + Bulk.WriteMs,
                    Append.BlocksMs + Append.WriteMs);
        std::printf("terrain: writing is %.0f%% of meshing with the bulk write, %.0f%% with appends\n",
                    100.0 * Bulk.WriteMs / (Bulk.BlocksMs + Bulk.WriteMs), 100.0 * Append.WriteMs / (Append.BlocksMs + Append.WriteMs));
    }
    return 0;
}
