// Reading a generated 2-million-triangle OBJ and binary STL with our readers, tinyobjloader and
// assimp in one run. Prints each reader's throughput and our speed-up over the others. Every figure
// is wall-clock time: the parallel reader's work runs on other threads than the one that times it,
// so CPU time of the timing thread would overstate its speed.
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

bool ReadWithOurs()
{
    ZV::OBJFormatData data;
    const bool read = ZV::ReadOBJFile(kOBJPath, data, ZV::OBJReadOptions()) && data.Triangles.size() == 2u * kGridSize * kGridSize;
    benchmark::DoNotOptimize(data.Triangles.data());
    return read;
}

bool ReadWithTinyObjLoader()
{
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    const bool read = tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, kOBJPath.c_str(), nullptr, true);
    benchmark::DoNotOptimize(shapes.data());
    return read;
}

// Each OBJ reader reads the file once before it is timed: the first few hundred megabytes a process
// allocates find the kernel short of free 2 MB blocks (it compacts memory first), which would charge
// whichever reader runs first. The timed reads are the steady ones.
template <bool (*Read)()>
void TimeOBJReads(benchmark::State& state, const char* failure)
{
    Read();
    for (auto _ : state)
    {
        if (!Read())
            state.SkipWithError(failure);
    }
    ReportBytes(state, g_objBytes);
}

// Our reader on one thread, as in a process that registers no parallel backend.
void OBJ_Zorvane(benchmark::State& state)
{
    ZV::Testing::UseSerialBackend();
    TimeOBJReads<&ReadWithOurs>(state, "our OBJ reader failed");
}

// Our reader with the loops on oneTBB, as the application runs it.
void OBJ_ZorvaneParallel(benchmark::State& state)
{
    ZV::Testing::UseTbbBackend();
    TimeOBJReads<&ReadWithOurs>(state, "our OBJ reader failed");
    ZV::Testing::UseSerialBackend();
}

void OBJ_TinyObjLoader(benchmark::State& state)
{
    TimeOBJReads<&ReadWithTinyObjLoader>(state, "tinyobjloader failed");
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
        PrintThroughput("OBJ_Zorvane/", g_objBytes);
        PrintThroughput("OBJ_ZorvaneParallel", g_objBytes, 1.5);
        PrintThroughput("OBJ_TinyObjLoader", g_objBytes);
    }

private:
    // `leastTimes` > 0: the goal is that `slower` takes at least that many times `faster`.
    void PrintRatio(const std::string& slower, const std::string& faster, double leastTimes = 0.0) const
    {
        const auto a = Find(slower);
        const auto b = Find(faster);
        if (a <= 0 || b <= 0)
            return;
        std::printf("%-18s takes %6.2f x the time of %s", slower.c_str(), a / b, faster.c_str());
        if (leastTimes > 0)
            std::printf(" (goal at least %.1f x: %s)", leastTimes, a / b >= leastTimes ? "met" : "not met");
        std::printf("\n");
    }
    // Bytes of the file over the wall-clock time of one read; `leastGBs` > 0 prints the goal too.
    void PrintThroughput(const std::string& name, std::uint64_t bytes, double leastGBs = 0.0) const
    {
        const auto seconds = Find(name);
        if (seconds <= 0)
            return;
        const double gbs = static_cast<double>(bytes) / seconds / 1e9;
        std::printf("%-18s reads %6.2f GB/s wall-clock", name.c_str(), gbs);
        if (leastGBs > 0)
            std::printf(" (goal at least %.1f GB/s: %s)", leastGBs, gbs >= leastGBs ? "met" : "not met");
        std::printf("\n");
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
