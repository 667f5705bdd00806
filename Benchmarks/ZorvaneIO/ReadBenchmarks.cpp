// Reading generated 2-million-triangle OBJs (corners with normals, and corners with UVs and normals)
// and a binary STL with our readers, tinyobjloader and assimp in one run. Prints each reader's
// throughput and our speed-up over the others. Every figure is wall-clock time: the parallel
// reader's work runs on other threads than the one that times it, so CPU time of the timing thread
// would overstate its speed.
#include "BenchmarkFiles.h"
#include "TextNumbers.h"

#include "ZorvaneIO/FileBytes.h"
#include "ZorvaneIO/OBJReader.h"
#include "ZorvaneIO/STLReader.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <unistd.h>

namespace
{
constexpr int kGridSize = 1000; // 2,000,000 triangles
constexpr std::uint32_t kSTLTriangles = 2000000;

// A generated file with its size, filled in before the runs.
struct BenchFile
{
    std::string path;
    std::uint64_t bytes = 0;
};

BenchFile g_obj{(std::filesystem::temp_directory_path() / ("zorvane-bench-" + std::to_string(getpid()) + "-grid.obj")).string()};
// The grid as textured meshes are exported: a UV and a normal at every corner ("f a/b/c").
BenchFile g_texturedOBJ{(std::filesystem::temp_directory_path() / ("zorvane-bench-" + std::to_string(getpid()) + "-grid-textured.obj")).string()};
BenchFile g_stl{(std::filesystem::temp_directory_path() / ("zorvane-bench-" + std::to_string(getpid()) + "-grid.stl")).string()};

void ReportBytes(benchmark::State& state, std::uint64_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

bool ReadWithOurs(const BenchFile& file)
{
    ZV::OBJFormatData data;
    const bool read = ZV::ReadOBJFile(file.path, data, ZV::OBJReadOptions()) && data.Triangles.size() == 2u * kGridSize * kGridSize;
    benchmark::DoNotOptimize(data.Triangles.data());
    return read;
}

bool ReadWithTinyObjLoader(const BenchFile& file)
{
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    const bool read = tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, file.path.c_str(), nullptr, true);
    benchmark::DoNotOptimize(shapes.data());
    return read;
}

// Each OBJ reader reads the file once before it is timed: the first few hundred megabytes a process
// allocates find the kernel short of free 2 MB blocks (it compacts memory first), which would charge
// whichever reader runs first. The timed reads are the steady ones.
void TimeOBJReads(benchmark::State& state, bool (*read)(const BenchFile&), const BenchFile& file, const char* failure)
{
    read(file);
    for (auto _ : state)
    {
        if (!read(file))
            state.SkipWithError(failure);
    }
    ReportBytes(state, file.bytes);
}

// Our reader on one thread, as in a process that registers no parallel backend.
void TimeOursSerial(benchmark::State& state, const BenchFile& file)
{
    ZV::Testing::UseSerialBackend();
    TimeOBJReads(state, &ReadWithOurs, file, "our OBJ reader failed");
}

// Our reader with the loops on oneTBB, as the application runs it.
void TimeOursParallel(benchmark::State& state, const BenchFile& file)
{
    ZV::Testing::UseTbbBackend();
    TimeOBJReads(state, &ReadWithOurs, file, "our OBJ reader failed");
    ZV::Testing::UseSerialBackend();
}

void OBJ_Zorvane(benchmark::State& state) { TimeOursSerial(state, g_obj); }
void OBJ_ZorvaneParallel(benchmark::State& state) { TimeOursParallel(state, g_obj); }
void OBJ_TinyObjLoader(benchmark::State& state) { TimeOBJReads(state, &ReadWithTinyObjLoader, g_obj, "tinyobjloader failed"); }
void TexturedOBJ_Zorvane(benchmark::State& state) { TimeOursSerial(state, g_texturedOBJ); }
void TexturedOBJ_ZorvaneParallel(benchmark::State& state) { TimeOursParallel(state, g_texturedOBJ); }
void TexturedOBJ_TinyObjLoader(benchmark::State& state)
{
    TimeOBJReads(state, &ReadWithTinyObjLoader, g_texturedOBJ, "tinyobjloader failed");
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

void OBJ_Assimp(benchmark::State& state) { ReadWithAssimp(state, g_obj.path, g_obj.bytes); }

void STL_Zorvane(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZV::STLFormatData data;
        if (!ZV::ReadSTLFile(g_stl.path, data) || data.Triangles.size() != kSTLTriangles)
            state.SkipWithError("our STL reader failed");
        benchmark::DoNotOptimize(data.Triangles.data());
    }
    ReportBytes(state, g_stl.bytes);
}

void STL_Assimp(benchmark::State& state) { ReadWithAssimp(state, g_stl.path, g_stl.bytes); }

// The bandwidth of reading the cached file into memory in one piece: the ceiling for any reader.
void STL_FileBytesOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        if (!ZV::ReadFileBytes(g_stl.path, bytes))
            state.SkipWithError("reading the file failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    ReportBytes(state, g_stl.bytes);
}

// Decimal text as OBJ writers put it: mostly fixed six-digit fractions, some full-precision values
// and some exponents, one per line; the readers below read every number of it.
const std::string& NumberText()
{
    static const std::string text = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> value(-50.0, 50.0);
        std::string numbers;
        char digits[64];
        for (int i = 0; i < 1000000; ++i)
        {
            const double v = value(random);
            const int form = static_cast<int>(random() % 10);
            const auto format = form < 7 ? std::chars_format::fixed : std::chars_format::scientific;
            const int precision = form < 7 ? 6 : (form < 9 ? 8 : 16);
            numbers.append(digits, std::to_chars(digits, digits + sizeof(digits), v, format, precision).ptr);
            numbers.push_back('\n');
        }
        return numbers;
    }();
    return text;
}

template <typename Read>
void TimeNumberReads(benchmark::State& state, Read&& read)
{
    const std::string& text = NumberText();
    const char* const limit = text.data() + text.size();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const char* p = text.data(); p < limit; ++p) // past the line feed after each number
            sum += read(p, limit);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void Numbers_Zorvane(benchmark::State& state)
{
    TimeNumberReads(state, [](const char*& p, const char* limit) { return ZV::TextNumbers::ToDoubleInline(p, &p, limit); });
}

// The standard library's reader (exact, locale-free, and the fastest outside reader at hand).
void Numbers_FromChars(benchmark::State& state)
{
    TimeNumberReads(state, [](const char*& p, const char* limit) {
        double value = 0.0;
        p = std::from_chars(p, limit, value).ptr;
        return value;
    });
}

void Numbers_Strtod(benchmark::State& state)
{
    TimeNumberReads(state, [](const char*& p, const char*) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        p = end;
        return value;
    });
}

BENCHMARK(Numbers_Zorvane)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Numbers_FromChars)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Numbers_Strtod)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(OBJ_Zorvane)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(OBJ_ZorvaneParallel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(OBJ_TinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(TexturedOBJ_Zorvane)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(TexturedOBJ_ZorvaneParallel)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(TexturedOBJ_TinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(OBJ_Assimp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(STL_FileBytesOnly)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(STL_Zorvane)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(STL_Assimp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
        PrintRatio("OBJ_TinyObjLoader", "OBJ_Zorvane/", 3.0);
        PrintRatio("OBJ_TinyObjLoader", "OBJ_ZorvaneParallel");
        PrintRatio("OBJ_Assimp", "OBJ_Zorvane/");
        PrintRatio("STL_Assimp", "STL_Zorvane");
        PrintRatio("STL_Zorvane", "STL_FileBytesOnly");
        PrintRatio("Numbers_FromChars", "Numbers_Zorvane");
        PrintRatio("Numbers_Strtod", "Numbers_Zorvane");
        PrintRatio("TexturedOBJ_Zorvane/", "TexturedOBJ_TinyObjLoader", 0.0, 1.0);
        PrintRatio("TexturedOBJ_ZorvaneParallel", "TexturedOBJ_TinyObjLoader", 0.0, 1.0);
        PrintThroughput("OBJ_Zorvane/", g_obj.bytes);
        PrintThroughput("OBJ_ZorvaneParallel", g_obj.bytes, 1.5);
        PrintThroughput("OBJ_TinyObjLoader", g_obj.bytes);
        // Corners with UVs and normals should cost no more per byte than corners with normals only.
        const double plainGBs = Throughput("OBJ_ZorvaneParallel", g_obj.bytes);
        PrintThroughput("TexturedOBJ_Zorvane/", g_texturedOBJ.bytes);
        PrintThroughput("TexturedOBJ_ZorvaneParallel", g_texturedOBJ.bytes, plainGBs);
        PrintThroughput("TexturedOBJ_TinyObjLoader", g_texturedOBJ.bytes);
    }

private:
    // `leastTimes` > 0: the goal is that `slower` takes at least that many times `faster`;
    // `mostTimes` > 0: that it takes at most that many times.
    void PrintRatio(const std::string& slower, const std::string& faster, double leastTimes = 0.0, double mostTimes = 0.0) const
    {
        const auto a = Find(slower);
        const auto b = Find(faster);
        if (a <= 0 || b <= 0)
            return;
        std::printf("%-18s takes %6.2f x the time of %s", slower.c_str(), a / b, faster.c_str());
        if (leastTimes > 0)
            std::printf(" (goal at least %.1f x: %s)", leastTimes, a / b >= leastTimes ? "met" : "not met");
        if (mostTimes > 0)
            std::printf(" (goal at most %.1f x: %s)", mostTimes, a / b <= mostTimes ? "met" : "not met");
        std::printf("\n");
    }
    // Bytes of the file over the wall-clock time of one read; `leastGBs` > 0 prints the goal too.
    void PrintThroughput(const std::string& name, std::uint64_t bytes, double leastGBs = 0.0) const
    {
        const double gbs = Throughput(name, bytes);
        if (gbs <= 0)
            return;
        std::printf("%-18s reads %6.2f GB/s wall-clock", name.c_str(), gbs);
        if (leastGBs > 0)
            std::printf(" (goal at least %.1f GB/s: %s)", leastGBs, gbs >= leastGBs ? "met" : "not met");
        std::printf("\n");
    }
    // GB/s wall-clock; 0 when the benchmark did not run.
    double Throughput(const std::string& name, std::uint64_t bytes) const
    {
        const auto seconds = Find(name);
        return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e9 : 0.0;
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
    std::printf("Generating %s, %s and %s ...\n", g_obj.path.c_str(), g_texturedOBJ.path.c_str(), g_stl.path.c_str());
    g_obj.bytes = ZV::Bench::WriteGridOBJ(g_obj.path, kGridSize);
    g_texturedOBJ.bytes = ZV::Bench::WriteTexturedGridOBJ(g_texturedOBJ.path, kGridSize);
    g_stl.bytes = ZV::Bench::WriteBinarySTL(g_stl.path, kSTLTriangles);
    std::printf("OBJ %.1f MB, textured OBJ %.1f MB, STL %.1f MB\n", g_obj.bytes / 1e6, g_texturedOBJ.bytes / 1e6, g_stl.bytes / 1e6);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    for (const BenchFile* file : {&g_obj, &g_texturedOBJ, &g_stl})
        std::filesystem::remove(file->path);
    return 0;
}
