// Reading a generated 2-million-triangle OBJ and binary STL with our readers, tinyobjloader and
// assimp in one run. Prints each reader's throughput and our speed-up over the others.
#include "BenchmarkFiles.h"

#include "ZorvaneIO/FileBytes.h"
#include "ZorvaneIO/OBJReader.h"
#include "ZorvaneIO/STLReader.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace
{
constexpr int kGridSize = 1000; // 2,000,000 triangles
constexpr std::uint32_t kSTLTriangles = 2000000;

const std::string kOBJPath = (std::filesystem::temp_directory_path() / "zorvane-bench-grid.obj").string();
const std::string kSTLPath = (std::filesystem::temp_directory_path() / "zorvane-bench-grid.stl").string();
std::uint64_t g_objBytes = 0;
std::uint64_t g_stlBytes = 0;

void ReportBytes(benchmark::State& state, std::uint64_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// Our reader on one thread, as in a process that registers no parallel backend.
void OBJ_Zorvane(benchmark::State& state)
{
    ZV::Testing::UseSerialBackend();
    for (auto _ : state)
    {
        ZV::OBJFormatData data;
        if (!ZV::ReadOBJFile(kOBJPath, data, ZV::OBJReadOptions()) || data.Triangles.size() != 2u * kGridSize * kGridSize)
            state.SkipWithError("our OBJ reader failed");
        benchmark::DoNotOptimize(data.Triangles.data());
    }
    ReportBytes(state, g_objBytes);
}

// Our reader with the loops on oneTBB, as the application runs it.
void OBJ_ZorvaneParallel(benchmark::State& state)
{
    ZV::Testing::UseTbbBackend();
    for (auto _ : state)
    {
        ZV::OBJFormatData data;
        if (!ZV::ReadOBJFile(kOBJPath, data, ZV::OBJReadOptions()) || data.Triangles.size() != 2u * kGridSize * kGridSize)
            state.SkipWithError("our OBJ reader failed");
        benchmark::DoNotOptimize(data.Triangles.data());
    }
    ReportBytes(state, g_objBytes);
    ZV::Testing::UseSerialBackend();
}

void OBJ_TinyObjLoader(benchmark::State& state)
{
    for (auto _ : state)
    {
        tinyobj::attrib_t attributes;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        if (!tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, kOBJPath.c_str(), nullptr, true))
            state.SkipWithError("tinyobjloader failed");
        benchmark::DoNotOptimize(shapes.data());
    }
    ReportBytes(state, g_objBytes);
}

// Assimp with no post-processing: the importer's own parse into its scene.
void ReadWithAssimp(benchmark::State& state, const std::string& path, std::uint64_t bytes)
{
    for (auto _ : state)
    {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0)
            state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
    }
    ReportBytes(state, bytes);
}

void OBJ_Assimp(benchmark::State& state) { ReadWithAssimp(state, kOBJPath, g_objBytes); }

void STL_Zorvane(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZV::STLFormatData data;
        if (!ZV::ReadSTLFile(kSTLPath, data) || data.Triangles.size() != kSTLTriangles)
            state.SkipWithError("our STL reader failed");
        benchmark::DoNotOptimize(data.Triangles.data());
    }
    ReportBytes(state, g_stlBytes);
}

void STL_Assimp(benchmark::State& state) { ReadWithAssimp(state, kSTLPath, g_stlBytes); }

// The bandwidth of reading the cached file into memory in one piece: the ceiling for any reader.
void STL_FileBytesOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        if (!ZV::ReadFileBytes(kSTLPath, bytes))
            state.SkipWithError("reading the file failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    ReportBytes(state, g_stlBytes);
}

BENCHMARK(OBJ_Zorvane)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OBJ_ZorvaneParallel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OBJ_TinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OBJ_Assimp)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(STL_FileBytesOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(STL_Zorvane)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(STL_Assimp)->Unit(benchmark::kMillisecond)->Iterations(3);

// Console output plus the speed-ups, computed from the runs' real times.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        PrintRatio("OBJ_TinyObjLoader", "OBJ_Zorvane/");
        PrintRatio("OBJ_TinyObjLoader", "OBJ_ZorvaneParallel");
        PrintRatio("OBJ_Assimp", "OBJ_Zorvane/");
        PrintRatio("STL_Assimp", "STL_Zorvane");
        PrintRatio("STL_Zorvane", "STL_FileBytesOnly");
    }

private:
    void PrintRatio(const std::string& slower, const std::string& faster) const
    {
        const auto a = Find(slower);
        const auto b = Find(faster);
        if (a > 0 && b > 0)
            std::printf("%-18s takes %6.2f x the time of %s\n", slower.c_str(), a / b, faster.c_str());
    }
    double Find(const std::string& prefix) const
    {
        for (const auto& [name, seconds] : m_seconds)
            if (name.rfind(prefix.back() == '/' ? prefix : prefix + "/", 0) == 0)
                return seconds;
        return 0.0;
    }

    std::map<std::string, double> m_seconds;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Generating %s and %s ...\n", kOBJPath.c_str(), kSTLPath.c_str());
    g_objBytes = ZV::Bench::WriteGridOBJ(kOBJPath, kGridSize);
    g_stlBytes = ZV::Bench::WriteBinarySTL(kSTLPath, kSTLTriangles);
    std::printf("OBJ %.1f MB, STL %.1f MB\n", g_objBytes / 1e6, g_stlBytes / 1e6);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::filesystem::remove(kOBJPath);
    std::filesystem::remove(kSTLPath);
    return 0;
}
