// Meshing throughput of the grid mesher, serial and on oneTBB, over a 128 x 128 x 128-cell filled
// sphere with random colours and over a flat slab (one flat surface per block), into builders that
// take the mesher's batches in bulk and, for comparison, into builders that take them one element
// at a time. Prints cells per second, microseconds per block and the parallel speed-up; and, as the
// anchor, how long OpenVDB's volume-to-mesh takes to extract the surface of the same sphere (its
// cells as a float grid, iso-value 0.5) and the ratio of our meshing on oneTBB to it.
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridMesher.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <benchmark/benchmark.h>

#if QELMARK_WITH_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/VolumeToMesh.h>
#endif

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace ZV;

// A chunk mesh in flat arrays whose blocks are kept across Reset, as a host mesh would be. With
// `bBulk` it appends the mesher's batches in bulk; without, through the one-by-one calls.
class FlatChunkMeshBuilder : public IModelGridChunkMeshBuilder
{
public:
    explicit FlatChunkMeshBuilder(bool bInBulk) : bBulk(bInBulk) {}

    void Reset() override
    {
        Positions.clear();
        Triangles.clear();
        TriangleGroups.clear();
        TriangleMaterials.clear();
        TriangleColors.clear();
        TriangleNormals.clear();
        TriangleUVs.clear();
        Colors.clear();
        Normals.clear();
        UVs.clear();
        NumGroups = 0;
    }
    int32_t AppendVertex(const Vector3d& position) override { return Append(Positions, position); }
    int32_t GetVertexCount() const override { return int32_t(Positions.size()); }
    int32_t AllocateGroupID() override { return NumGroups++; }
    int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) override
    {
        TriangleGroups.push_back(groupId);
        TriangleMaterials.push_back(0);
        TriangleColors.push_back(Index3i::Invalid());
        TriangleNormals.push_back(Index3i::Invalid());
        TriangleUVs.push_back(Index3i::Invalid());
        return Append(Triangles, vertices);
    }
    int32_t GetTriangleCount() const override { return int32_t(Triangles.size()); }
    void SetTriangleMaterialID(int32_t triangle, int32_t materialId) override { TriangleMaterials[triangle] = materialId; }
    int32_t AppendColor(const Vector4f& color, bool) override { return Append(Colors, color); }
    void SetTriangleColors(int32_t triangle, const Index3i& elements) override { TriangleColors[triangle] = elements; }
    int32_t AppendNormal(const Vector3f& normal) override { return Append(Normals, normal); }
    void SetTriangleNormals(int32_t triangle, const Index3i& elements) override { TriangleNormals[triangle] = elements; }
    int32_t AppendUV(const Vector2f& uv) override { return Append(UVs, uv); }
    void SetTriangleUVs(int32_t triangle, const Index3i& elements) override { TriangleUVs[triangle] = elements; }

    void AppendBatch(const ModelGridChunkMeshBatch& batch) override
    {
        if (!bBulk)
        {
            IModelGridChunkMeshBuilder::AppendBatch(batch);
            return;
        }
        const int32_t v = int32_t(Positions.size()), c = int32_t(Colors.size()), n = int32_t(Normals.size());
        const int32_t u = int32_t(UVs.size()), g = NumGroups;
        Positions.insert(Positions.end(), batch.Positions, batch.Positions + batch.NumPositions);
        Colors.insert(Colors.end(), batch.Colors, batch.Colors + batch.NumColors);
        Normals.insert(Normals.end(), batch.Normals, batch.Normals + batch.NumNormals);
        UVs.insert(UVs.end(), batch.UVs, batch.UVs + batch.NumUVs);
        NumGroups += batch.NumGroups;
        const auto offset = [](const Index3i& local, int32_t base) {
            return Index3i(local.a + base, local.b + base, local.c + base);
        };
        const std::size_t count = Triangles.size() + std::size_t(batch.NumTriangles);
        for (auto* list : {&Triangles, &TriangleColors, &TriangleNormals, &TriangleUVs})
            list->reserve(count);
        TriangleGroups.reserve(count);
        TriangleMaterials.reserve(count);
        for (int32_t i = 0; i < batch.NumTriangles; ++i)
        {
            const ModelGridChunkTriangle& t = batch.Triangles[i];
            Triangles.push_back(offset(t.Vertices, v));
            TriangleGroups.push_back(t.Group + g);
            TriangleMaterials.push_back(t.MaterialId);
            TriangleColors.push_back(offset(t.Colors, c));
            TriangleNormals.push_back(offset(t.Normals, n));
            TriangleUVs.push_back(t.bHasUVs ? offset(t.UVs, u) : Index3i::Invalid());
        }
    }

    std::vector<Index3i> Triangles;

private:
    template <typename T>
    static int32_t Append(std::vector<T>& list, const T& value)
    {
        list.push_back(value);
        return int32_t(list.size()) - 1;
    }

    std::vector<Vector3d> Positions;
    std::vector<int32_t> TriangleGroups;
    std::vector<int32_t> TriangleMaterials;
    std::vector<Index3i> TriangleColors;
    std::vector<Index3i> TriangleNormals;
    std::vector<Index3i> TriangleUVs;
    std::vector<Vector4f> Colors;
    std::vector<Vector3f> Normals;
    std::vector<Vector2f> UVs;
    int32_t NumGroups = 0;
    bool bBulk = true;
};

class FlatBuilderFactory : public IModelGridChunkMeshBuilderFactory
{
public:
    explicit FlatBuilderFactory(bool bInBulk) : bBulk(bInBulk) {}
    std::unique_ptr<IModelGridChunkMeshBuilder> CreateBuilder() override { return std::make_unique<FlatChunkMeshBuilder>(bBulk); }

private:
    bool bBulk = true;
};

class TriangleCounter : public IModelGridChunkMeshVisitor
{
public:
    void VisitChunkMesh(IModelGridChunkMeshBuilder& builder) override
    {
        Triangles += builder.GetTriangleCount();
        SurfaceBlocks += builder.GetTriangleCount() > 0 ? 1 : 0;
        ++Blocks;
    }
    int64_t Triangles = 0;
    int64_t SurfaceBlocks = 0;
    int64_t Blocks = 0;
};

constexpr int Extent = 128;  // cells per axis of the meshed region, keys -64..63
constexpr double Everywhere = 1e300;
const AxisBox3d WholeGrid(Vector3d(-Everywhere, -Everywhere, -Everywhere), Vector3d(Everywhere, Everywhere, Everywhere));

ModelGridCell RandomColoredCell(std::mt19937& random)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    cell.Color = ModelGridColor::FromWord(uint32_t(random()) | 0xFF000000u);
    return cell;
}

const ModelGrid& SphereGrid()
{
    static const std::unique_ptr<ModelGrid> grid = [] {
        auto made = std::make_unique<ModelGrid>();
        made->Initialize(Vector3d(1, 1, 1));
        std::mt19937 random(1);
        const double radius = Extent / 2.0;
        for (int z = -Extent / 2; z < Extent / 2; ++z)
            for (int y = -Extent / 2; y < Extent / 2; ++y)
                for (int x = -Extent / 2; x < Extent / 2; ++x)
                {
                    const double dx = x + 0.5, dy = y + 0.5, dz = z + 0.5;
                    if (dx * dx + dy * dy + dz * dz <= radius * radius)
                        made->SetCell(Vector3i(x, y, z), RandomColoredCell(random));
                }
        return made;
    }();
    return *grid;
}

// 128 x 128 cells, 8 high: one flat top surface in each of its 64 blocks.
const ModelGrid& SlabGrid()
{
    static const std::unique_ptr<ModelGrid> grid = [] {
        auto made = std::make_unique<ModelGrid>();
        made->Initialize(Vector3d(1, 1, 1));
        std::mt19937 random(2);
        for (int z = -64; z < -56; ++z)
            for (int y = -Extent / 2; y < Extent / 2; ++y)
                for (int x = -Extent / 2; x < Extent / 2; ++x)
                    made->SetCell(Vector3i(x, y, z), RandomColoredCell(random));
        return made;
    }();
    return *grid;
}

std::map<std::string, double> g_secondsPerMeshing;

void MeshGrid(benchmark::State& state, const ModelGrid& grid, const char* gridName, bool bParallel, bool bBulk = true)
{
    bParallel ? Testing::UseTbbBackend() : Testing::UseSerialBackend();
    FlatBuilderFactory factory(bBulk);
    ModelGridMesher mesher;
    mesher.Initialize(grid.CellDimensions, factory);
    mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {});  // builders exist and hold their blocks

    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    TriangleCounter counter;
    mesher.ForEachChunkMesh(counter);
    const double perMeshing = seconds / double(state.iterations());
    if (bBulk)
        g_secondsPerMeshing[std::string(gridName) + (bParallel ? " tbb" : " serial")] = perMeshing;

    const double cells = double(Extent) * Extent * Extent;
    state.counters["cells/s"] = benchmark::Counter(cells * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["blocks"] = double(counter.Blocks);
    state.counters["surface_blocks"] = double(counter.SurfaceBlocks);
    state.counters["triangles"] = double(counter.Triangles);
    state.counters["us/block"] = perMeshing * 1e6 / double(counter.Blocks);
    state.counters["us/surface_block"] = perMeshing * 1e6 / double(counter.SurfaceBlocks);
    Testing::UseSerialBackend();
}

void BM_MeshSphereSerial(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", false); }
void BM_MeshSphereTbb(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", true); }
void BM_MeshSlabSerial(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", false); }
void BM_MeshSlabTbb(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", true); }
// Hosts that keep the one-by-one builder calls.
void BM_MeshSphereSerialPerElement(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", false, false); }
void BM_MeshSlabSerialPerElement(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", false, false); }

#if QELMARK_WITH_OPENVDB
// The sphere's occupancy as OpenVDB sees a voxel volume: 1 in every Filled cell, background 0.
const openvdb::FloatGrid& SphereVolume()
{
    static const openvdb::FloatGrid::Ptr volume = [] {
        openvdb::initialize();
        openvdb::FloatGrid::Ptr made = openvdb::FloatGrid::create(0.0f);
        openvdb::FloatGrid::Accessor access = made->getAccessor();
        const ModelGrid& grid = SphereGrid();
        for (int z = -Extent / 2; z < Extent / 2; ++z)
            for (int y = -Extent / 2; y < Extent / 2; ++y)
                for (int x = -Extent / 2; x < Extent / 2; ++x)
                    if (!grid.IsCellEmpty(Vector3i(x, y, z)))
                        access.setValue(openvdb::Coord(x, y, z), 1.0f);
        return made;
    }();
    return *volume;
}

void BM_OpenVDBVolumeToMeshSphere(benchmark::State& state)
{
    const openvdb::FloatGrid& volume = SphereVolume();
    double seconds = 0;
    std::size_t quads = 0;
    for (auto _ : state)
    {
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec4I> quadList;
        const auto start = std::chrono::steady_clock::now();
        openvdb::tools::volumeToMesh(volume, points, quadList, 0.5);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        quads = quadList.size();
    }
    g_secondsPerMeshing["sphere openvdb"] = seconds / double(state.iterations());
    state.counters["triangles"] = double(2 * quads);
}
BENCHMARK(BM_OpenVDBVolumeToMeshSphere)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(BM_MeshSphereSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSphereTbb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSlabSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSlabTbb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSphereSerialPerElement)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSlabSerialPerElement)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* grid : {"sphere", "slab"})
    {
        const auto serial = g_secondsPerMeshing.find(std::string(grid) + " serial");
        const auto parallel = g_secondsPerMeshing.find(std::string(grid) + " tbb");
        if (serial != g_secondsPerMeshing.end() && parallel != g_secondsPerMeshing.end())
            std::printf("%s: speed-up %.2fx on %u hardware threads (serial %.2f ms, oneTBB %.2f ms)\n", grid,
                        serial->second / parallel->second, std::thread::hardware_concurrency(), serial->second * 1e3,
                        parallel->second * 1e3);
    }
    const auto ours = g_secondsPerMeshing.find("sphere tbb");
    const auto anchor = g_secondsPerMeshing.find("sphere openvdb");
    if (ours != g_secondsPerMeshing.end() && anchor != g_secondsPerMeshing.end())
        std::printf("sphere: our meshing on oneTBB takes %.2f x OpenVDB volume-to-mesh of the same cells (%.2f ms against %.2f ms)\n",
                    ours->second / anchor->second, ours->second * 1e3, anchor->second * 1e3);
    return 0;
}
