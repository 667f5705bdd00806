// Meshing throughput of the grid mesher, serial and on oneTBB, over a 128 x 128 x 128-cell filled
// sphere with random colours and over a flat slab (one flat surface per block), into builders that
// let the mesher write into their own separate lists (and take its other cells' batches in bulk)
// and, for comparison, into builders that take every batch in bulk, builders that take them one
// element at a time and builders that let the mesher write into arrays in its own layout. Prints
// cells per second, microseconds per block, kilobytes of output per surface block, the parallel
// speed-up, and how long copying as many bytes as the output takes (the floor under any meshing);
// and, as the anchor, how long OpenVDB's volume-to-mesh takes to extract the surface of the same
// sphere (its cells as a float grid, iso-value 0.5) and the ratio of our meshing on oneTBB to it;
// the serial meshing of each host against the copy is printed beside its goal.
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridMesher.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <benchmark/benchmark.h>

#if QELMARK_WITH_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/VolumeToMesh.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace ZV;

// How a host takes the mesher's output.
enum class HostKind
{
    PerElement,  // the one-by-one builder calls
    Batches,     // batches appended in bulk
    Bulk,        // its own separate lists, written by the mesher, and batches appended in bulk
    Arrays,      // its own arrays in the mesher's layout, written by the mesher
};

// A chunk mesh in separate flat lists whose blocks are kept across Reset, as a host mesh would be.
// It appends the mesher's batches in bulk, or through the one-by-one calls for PerElement, and
// offers the mesher its lists for Bulk.
class FlatChunkMeshBuilder : public IModelGridChunkMeshBuilder
{
public:
    explicit FlatChunkMeshBuilder(HostKind inKind) : Kind(inKind) {}

    void Reset() override
    {
        Mesh.Positions.clear();
        Mesh.TriangleVertices.clear();
        Mesh.TriangleGroups.clear();
        Mesh.TriangleMaterials.clear();
        Mesh.TriangleColors.clear();
        Mesh.TriangleNormals.clear();
        Mesh.TriangleUVs.clear();
        Mesh.Colors.clear();
        Mesh.Normals.clear();
        Mesh.UVs.clear();
        Mesh.NumGroups = 0;
    }
    int32_t AppendVertex(const Vector3d& position) override { return Append(Mesh.Positions, position); }
    int32_t GetVertexCount() const override { return int32_t(Mesh.Positions.size()); }
    int32_t AllocateGroupID() override { return Mesh.NumGroups++; }
    int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) override
    {
        Mesh.TriangleGroups.push_back(groupId);
        Mesh.TriangleMaterials.push_back(0);
        Mesh.TriangleColors.push_back(Index3i::Invalid());
        Mesh.TriangleNormals.push_back(Index3i::Invalid());
        Mesh.TriangleUVs.push_back(Index3i::Invalid());
        return Append(Mesh.TriangleVertices, vertices);
    }
    int32_t GetTriangleCount() const override { return int32_t(Mesh.TriangleVertices.size()); }
    void SetTriangleMaterialID(int32_t triangle, int32_t materialId) override { Mesh.TriangleMaterials[triangle] = materialId; }
    int32_t AppendColor(const Vector4f& color, bool) override { return Append(Mesh.Colors, color); }
    void SetTriangleColors(int32_t triangle, const Index3i& elements) override { Mesh.TriangleColors[triangle] = elements; }
    int32_t AppendNormal(const Vector3f& normal) override { return Append(Mesh.Normals, normal); }
    void SetTriangleNormals(int32_t triangle, const Index3i& elements) override { Mesh.TriangleNormals[triangle] = elements; }
    int32_t AppendUV(const Vector2f& uv) override { return Append(Mesh.UVs, uv); }
    void SetTriangleUVs(int32_t triangle, const Index3i& elements) override { Mesh.TriangleUVs[triangle] = elements; }
    ModelGridChunkMeshStreams* GetMeshStreams() override { return Kind == HostKind::Bulk ? &Mesh : nullptr; }

    void AppendBatch(const ModelGridChunkMeshBatch& batch) override
    {
        if (Kind == HostKind::PerElement)
        {
            IModelGridChunkMeshBuilder::AppendBatch(batch);
            return;
        }
        const int32_t v = int32_t(Mesh.Positions.size()), c = int32_t(Mesh.Colors.size()), n = int32_t(Mesh.Normals.size());
        const int32_t u = int32_t(Mesh.UVs.size()), g = Mesh.NumGroups;
        AppendCopy(Mesh.Positions, batch.Positions, batch.NumPositions);
        AppendCopy(Mesh.Colors, batch.Colors, batch.NumColors);
        AppendCopy(Mesh.Normals, batch.Normals, batch.NumNormals);
        AppendCopy(Mesh.UVs, batch.UVs, batch.NumUVs);
        Mesh.NumGroups += batch.NumGroups;
        const auto offset = [](const Index3i& local, int32_t base) {
            return Index3i(local.a + base, local.b + base, local.c + base);
        };
        // Every list grows once and is written through a pointer: no per-element capacity checks.
        const std::size_t first = Mesh.TriangleVertices.append_n(std::size_t(batch.NumTriangles));
        Mesh.TriangleGroups.append_n(std::size_t(batch.NumTriangles));
        Mesh.TriangleMaterials.append_n(std::size_t(batch.NumTriangles));
        Mesh.TriangleColors.append_n(std::size_t(batch.NumTriangles));
        Mesh.TriangleNormals.append_n(std::size_t(batch.NumTriangles));
        Mesh.TriangleUVs.append_n(std::size_t(batch.NumTriangles));
        Index3i* vertices = Mesh.TriangleVertices.data() + first;
        int32_t* groups = Mesh.TriangleGroups.data() + first;
        int32_t* materials = Mesh.TriangleMaterials.data() + first;
        Index3i* colors = Mesh.TriangleColors.data() + first;
        Index3i* normals = Mesh.TriangleNormals.data() + first;
        Index3i* uvs = Mesh.TriangleUVs.data() + first;
        for (int32_t i = 0; i < batch.NumTriangles; ++i)
        {
            const ModelGridChunkTriangle& t = batch.Triangles[i];
            vertices[i] = offset(t.Vertices, v);
            groups[i] = t.Group + g;
            materials[i] = t.MaterialId;
            colors[i] = offset(t.Colors, c);
            normals[i] = offset(t.Normals, n);
            uvs[i] = t.bHasUVs ? offset(t.UVs, u) : Index3i::Invalid();
        }
    }

    int64_t CountBytes() const
    {
        const auto bytes = [](const auto& list) { return int64_t(list.size() * sizeof(list[0])); };
        return bytes(Mesh.Positions) + bytes(Mesh.TriangleVertices) + bytes(Mesh.TriangleGroups) + bytes(Mesh.TriangleMaterials) +
               bytes(Mesh.TriangleColors) + bytes(Mesh.TriangleNormals) + bytes(Mesh.TriangleUVs) + bytes(Mesh.Colors) +
               bytes(Mesh.Normals) + bytes(Mesh.UVs);
    }

private:
    template <typename T>
    static int32_t Append(unsafe_vector<T>& list, const T& value)
    {
        return int32_t(list.push_back(value));
    }
    template <typename T>
    static void AppendCopy(unsafe_vector<T>& list, const T* values, int32_t count)
    {
        const std::size_t first = list.append_n(std::size_t(count));
        std::copy(values, values + count, list.data() + first);
    }

    ModelGridChunkMeshStreams Mesh;
    HostKind Kind = HostKind::Bulk;
};

// A chunk mesh kept in the mesher's own layout, which it offers to the mesher to write into.
class ArrayChunkMeshBuilder : public IModelGridChunkMeshBuilder
{
public:
    void Reset() override
    {
        Mesh.Positions.clear();
        Mesh.Colors.clear();
        Mesh.Normals.clear();
        Mesh.UVs.clear();
        Mesh.Triangles.clear();
        Mesh.NumGroups = 0;
    }
    int32_t AppendVertex(const Vector3d& position) override { return int32_t(Mesh.Positions.push_back(position)); }
    int32_t GetVertexCount() const override { return int32_t(Mesh.Positions.size()); }
    int32_t AllocateGroupID() override { return Mesh.NumGroups++; }
    int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) override
    {
        ModelGridChunkTriangle triangle;
        triangle.Vertices = vertices;
        triangle.Group = groupId;
        triangle.Normals = triangle.Colors = triangle.UVs = Index3i::Invalid();
        return int32_t(Mesh.Triangles.push_back(triangle));
    }
    int32_t GetTriangleCount() const override { return int32_t(Mesh.Triangles.size()); }
    void SetTriangleMaterialID(int32_t triangle, int32_t materialId) override { Mesh.Triangles[std::size_t(triangle)].MaterialId = materialId; }
    int32_t AppendColor(const Vector4f& color, bool) override { return int32_t(Mesh.Colors.push_back(color)); }
    void SetTriangleColors(int32_t triangle, const Index3i& elements) override { Mesh.Triangles[std::size_t(triangle)].Colors = elements; }
    int32_t AppendNormal(const Vector3f& normal) override { return int32_t(Mesh.Normals.push_back(normal)); }
    void SetTriangleNormals(int32_t triangle, const Index3i& elements) override { Mesh.Triangles[std::size_t(triangle)].Normals = elements; }
    int32_t AppendUV(const Vector2f& uv) override { return int32_t(Mesh.UVs.push_back(uv)); }
    void SetTriangleUVs(int32_t triangle, const Index3i& elements) override
    {
        Mesh.Triangles[std::size_t(triangle)].UVs = elements;
        Mesh.Triangles[std::size_t(triangle)].bHasUVs = true;
    }
    ModelGridChunkMeshArrays* GetMeshArrays() override { return &Mesh; }

    int64_t CountBytes() const
    {
        const auto bytes = [](const auto& list) { return int64_t(list.size() * sizeof(list[0])); };
        return bytes(Mesh.Positions) + bytes(Mesh.Colors) + bytes(Mesh.Normals) + bytes(Mesh.UVs) + bytes(Mesh.Triangles);
    }

private:
    ModelGridChunkMeshArrays Mesh;
};

class FlatBuilderFactory : public IModelGridChunkMeshBuilderFactory
{
public:
    explicit FlatBuilderFactory(HostKind inKind) : Kind(inKind) {}
    std::unique_ptr<IModelGridChunkMeshBuilder> CreateBuilder() override
    {
        if (Kind == HostKind::Arrays)
            return std::make_unique<ArrayChunkMeshBuilder>();
        return std::make_unique<FlatChunkMeshBuilder>(Kind);
    }

private:
    HostKind Kind = HostKind::Bulk;
};

class TriangleCounter : public IModelGridChunkMeshVisitor
{
public:
    void VisitChunkMesh(IModelGridChunkMeshBuilder& builder) override
    {
        Triangles += builder.GetTriangleCount();
        SurfaceBlocks += builder.GetTriangleCount() > 0 ? 1 : 0;
        ++Blocks;
        if (const auto* flat = dynamic_cast<const FlatChunkMeshBuilder*>(&builder))
            Bytes += flat->CountBytes();
        else if (const auto* arrays = dynamic_cast<const ArrayChunkMeshBuilder*>(&builder))
            Bytes += arrays->CountBytes();
    }
    int64_t Bytes = 0;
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

// One-thread meshing should take at most this many times copying the bytes it writes.
constexpr double CopyFloorGoal = 2.0;

// What the builders hold after meshing a grid: the bytes that any meshing has to write.
struct MeshOutput
{
    int64_t Bytes = 0;
    int64_t SurfaceBlocks = 0;
};
std::map<std::string, MeshOutput> g_output;

void MeshGrid(benchmark::State& state, const ModelGrid& grid, const char* gridName, bool bParallel, HostKind host = HostKind::Bulk)
{
    bParallel ? Testing::UseTbbBackend() : Testing::UseSerialBackend();
    FlatBuilderFactory factory(host);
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
    const char* const hostNames[] = {" per element", " batches", "", " arrays"};
    const char* hostName = hostNames[int(host)];
    g_secondsPerMeshing[std::string(gridName) + (bParallel ? " tbb" : " serial") + hostName] = perMeshing;
    if (host == HostKind::Bulk)
        g_output[gridName] = {counter.Bytes, counter.SurfaceBlocks};

    const double cells = double(Extent) * Extent * Extent;
    state.counters["cells/s"] = benchmark::Counter(cells * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["blocks"] = double(counter.Blocks);
    state.counters["surface_blocks"] = double(counter.SurfaceBlocks);
    state.counters["triangles"] = double(counter.Triangles);
    state.counters["KB/surface_block"] = double(counter.Bytes) / 1024.0 / double(counter.SurfaceBlocks);
    state.counters["us/block"] = perMeshing * 1e6 / double(counter.Blocks);
    state.counters["us/surface_block"] = perMeshing * 1e6 / double(counter.SurfaceBlocks);
    Testing::UseSerialBackend();
}

void BM_MeshSphereSerial(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", false); }
void BM_MeshSphereTbb(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", true); }
void BM_MeshSlabSerial(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", false); }
void BM_MeshSlabTbb(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", true); }
// Hosts that keep the one-by-one builder calls.
void BM_MeshSphereSerialPerElement(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", false, HostKind::PerElement); }
void BM_MeshSlabSerialPerElement(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", false, HostKind::PerElement); }
// Hosts that take batches in bulk, offering no lists of their own.
void BM_MeshSphereSerialBatches(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", false, HostKind::Batches); }
// Hosts that offer their own arrays.
void BM_MeshSphereSerialArrays(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", false, HostKind::Arrays); }
void BM_MeshSphereTbbArrays(benchmark::State& state) { MeshGrid(state, SphereGrid(), "sphere", true, HostKind::Arrays); }
void BM_MeshSlabSerialArrays(benchmark::State& state) { MeshGrid(state, SlabGrid(), "slab", false, HostKind::Arrays); }

// The floor under the mesher: copying as many bytes as the sphere's builders hold, from a source
// that stays in cache into a destination kept across runs, as the builders keep theirs. Runs after
// the sphere benchmarks, which measure that byte count.
void BM_WriteSphereOutputBytes(benchmark::State& state)
{
    const auto output = g_output.find("sphere");
    if (output == g_output.end())
    {
        state.SkipWithError("run a sphere meshing benchmark first");
        return;
    }
    constexpr std::size_t SourceBytes = 256 * 1024;
    const std::size_t bytes = std::size_t(output->second.Bytes);
    std::vector<char> source(SourceBytes, 1);
    std::vector<char> destination(bytes, 0);
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < bytes; at += SourceBytes)
            std::memcpy(destination.data() + at, source.data(), std::min(SourceBytes, bytes - at));
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perCopy = seconds / double(state.iterations());
    g_secondsPerMeshing["sphere output copy"] = perCopy;
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["GB/s"] = double(bytes) / perCopy / 1e9;
    state.counters["us/surface_block"] = perCopy * 1e6 / double(output->second.SurfaceBlocks);
}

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
BENCHMARK(BM_MeshSphereSerialBatches)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSphereSerialArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSphereTbbArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSlabSerialArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSphereOutputBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const auto copy = g_secondsPerMeshing.find("sphere output copy");
    for (const char* host : {"sphere serial", "sphere serial batches", "sphere serial arrays"})
    {
        const auto serial = g_secondsPerMeshing.find(host);
        if (serial != g_secondsPerMeshing.end() && copy != g_secondsPerMeshing.end())
        {
            const double ratio = serial->second / copy->second;
            std::printf("%s: meshing takes %.2f x copying its %.1f MB of output (%.2f ms against %.2f ms; goal %.1f x: %s)\n", host,
                        ratio, double(g_output["sphere"].Bytes) / 1e6, serial->second * 1e3, copy->second * 1e3, CopyFloorGoal,
                        ratio <= CopyFloorGoal ? "met" : "not met");
        }
    }
    const auto ours = g_secondsPerMeshing.find("sphere tbb");
    const auto anchor = g_secondsPerMeshing.find("sphere openvdb");
    if (ours != g_secondsPerMeshing.end() && anchor != g_secondsPerMeshing.end())
        std::printf("sphere: our meshing on oneTBB takes %.2f x OpenVDB volume-to-mesh of the same cells (%.2f ms against %.2f ms)\n",
                    ours->second / anchor->second, ours->second * 1e3, anchor->second * 1e3);
    return 0;
}
