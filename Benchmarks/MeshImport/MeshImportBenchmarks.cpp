// Each stage of an import of a 2-million-triangle OBJ and binary STL (a 1000 × 1000 grid of quads,
// generated once into the temporary folder): the raw read, the conversion to a dynamic mesh, the weld,
// normals (from the built mesh, and in the import's two parts: the triangles' terms beside the edge build
// and their sums after it), and the whole preview operator; and the read and whole import of the same grid as an OBJ
// whose corners name a normal and a UV each. The whole STL import should stay within five times its
// read and each whole OBJ import within one and a half times its parse; tinyobjloader reads both OBJ
// files in the same run, and each whole OBJ import should also end before its parse alone does. The
// ratios are printed after the runs.

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/MergeCoincidentMeshEdges.h"
#include "Tools/ZVAppImportMeshOp.h"
#include "Tools/ZVMeshImportUtils.h"
#include "ZorvaneIO/OBJReader.h"
#include "ZorvaneIO/STLReader.h"
#include "ZVTaskParallelForBackend.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using namespace UE::Geometry;

namespace
{
constexpr int32 GridSize = 1000; // quads per side: 2 000 000 triangles

double Height(int32 X, int32 Y) { return 0.01 * double((X * 7 + Y * 13) % 17); }

/** A generated input of this process: named by the process id, so runs side by side never read each
    other's half-written file, and removed when the process ends (each is 60-130 MB). */
std::string ScratchFile(const std::string& Name)
{
    struct FRemoveAtExit
    {
        std::vector<std::string> Paths;
        ~FRemoveAtExit()
        {
            for (const std::string& Path : Paths) std::filesystem::remove(Path);
        }
    };
    static FRemoveAtExit Generated;
    const std::string Path = (std::filesystem::temp_directory_path() / ("qelmark_bench_" + std::to_string(getpid()) + "_" + Name)).string();
    Generated.Paths.push_back(Path);
    return Path;
}

const std::string& OBJPath()
{
    static const std::string Path = [] {
        const std::string File = ScratchFile("grid.obj");
        std::FILE* Out = std::fopen(File.c_str(), "w");
        if (!Out) throw std::runtime_error("cannot write " + File);
        for (int32 Y = 0; Y <= GridSize; ++Y)
        {
            for (int32 X = 0; X <= GridSize; ++X) std::fprintf(Out, "v %d %d %.3f\n", X, Y, Height(X, Y));
        }
        for (int32 Y = 0; Y < GridSize; ++Y)
        {
            for (int32 X = 0; X < GridSize; ++X)
            {
                const int32 A = Y * (GridSize + 1) + X + 1;
                std::fprintf(Out, "f %d %d %d\nf %d %d %d\n", A, A + 1, A + GridSize + 2, A, A + GridSize + 2, A + GridSize + 1);
            }
        }
        std::fclose(Out);
        return File;
    }();
    return Path;
}

/** The grid with a normal and a UV per vertex, named at every corner ("f a/a/a ..."). */
const std::string& AttributedOBJPath()
{
    static const std::string Path = [] {
        const std::string File = ScratchFile("grid_vn_vt.obj");
        std::FILE* Out = std::fopen(File.c_str(), "w");
        if (!Out) throw std::runtime_error("cannot write " + File);
        for (int32 Y = 0; Y <= GridSize; ++Y)
        {
            for (int32 X = 0; X <= GridSize; ++X)
            {
                std::fprintf(Out, "v %d %d %.3f\nvt %.4f %.4f\nvn 0 %.3f 1\n", X, Y, Height(X, Y), double(X) / GridSize, double(Y) / GridSize,
                             Height(X, Y));
            }
        }
        for (int32 Y = 0; Y < GridSize; ++Y)
        {
            for (int32 X = 0; X < GridSize; ++X)
            {
                const int32 A = Y * (GridSize + 1) + X + 1, B = A + 1, C = A + GridSize + 2, D = A + GridSize + 1;
                std::fprintf(Out, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", A, A, A, B, B, B, C, C, C, A, A, A, C, C, C, D, D, D);
            }
        }
        std::fclose(Out);
        return File;
    }();
    return Path;
}

const std::string& STLPath()
{
    static const std::string Path = [] {
        const std::string File = ScratchFile("grid.stl");
        std::ofstream Out(File, std::ios::binary);
        char Header[80] = {};
        Out.write(Header, 80);
        const uint32 Count = uint32(GridSize) * uint32(GridSize) * 2;
        Out.write(reinterpret_cast<const char*>(&Count), 4);
        const auto Corner = [](int32 X, int32 Y, float* Out3) {
            Out3[0] = float(X);
            Out3[1] = float(Y);
            Out3[2] = float(Height(X, Y));
        };
        for (int32 Y = 0; Y < GridSize; ++Y)
        {
            for (int32 X = 0; X < GridSize; ++X)
            {
                const int32 Tris[2][3][2] = {{{X, Y}, {X + 1, Y}, {X + 1, Y + 1}}, {{X, Y}, {X + 1, Y + 1}, {X, Y + 1}}};
                for (const auto& T : Tris)
                {
                    char Facet[50] = {};
                    float* F = reinterpret_cast<float*>(Facet);
                    for (int32 K = 0; K < 3; ++K) Corner(T[K][0], T[K][1], F + 3 + 3 * K);
                    Out.write(Facet, 50);
                }
            }
        }
        return File;
    }();
    return Path;
}

std::shared_ptr<FZVAppImportMeshContent> ReadOBJContent(const std::string& Path = OBJPath())
{
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    ZV::ReadOBJFile(Path, Content->OBJData, ZV::OBJReadOptions{});
    return Content;
}

std::shared_ptr<FZVAppImportMeshContent> ReadSTLContent(bool bWeld)
{
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = EZVAppImportMeshFormatType::STLFormat;
    Content->bSTLWeldVertices = bWeld;
    ZV::ReadSTLFile(STLPath(), Content->STLData);
    return Content;
}

void RunOperator(const std::shared_ptr<FZVAppImportMeshContent>& Content, bool bWeldOBJ)
{
    FZVAppImportMeshOp Op;
    Op.Content = Content;
    Op.bWeldVertices = bWeldOBJ;
    Op.CalculateResult(nullptr);
    benchmark::DoNotOptimize(Op.GetResultMesh()->TriangleCount());
}

/** One read before the timed ones: a process's first few hundred megabytes of large blocks find the kernel
    short of free 2 MB pages, so the read and the whole import are both timed in steady state. */
/** One read before the timed ones, which also writes the file on its first use: a file generated
    inside the timed loop would charge its writing to the first timed read. */
void WarmUpOBJRead(const std::string& Path = OBJPath()) { benchmark::DoNotOptimize(ReadOBJContent(Path)->OBJData.Faces.size()); }

void BM_OBJ_Read(benchmark::State& State)
{
    WarmUpOBJRead();
    for (auto _ : State) benchmark::DoNotOptimize(ReadOBJContent()->OBJData.Faces.size());
}

void BM_OBJ_Convert(benchmark::State& State)
{
    const auto Content = ReadOBJContent();
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Content->OBJData, 1.0, {}, Mesh);
        benchmark::DoNotOptimize(Mesh.TriangleCount());
    }
}

void BM_OBJ_Weld(benchmark::State& State)
{
    const auto Content = ReadOBJContent();
    FDynamicMesh3 Source;
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Content->OBJData, 1.0, {}, Source);
    for (auto _ : State)
    {
        State.PauseTiming();
        FDynamicMesh3 Mesh = Source;
        State.ResumeTiming();
        ZVMeshImportUtils::WeldCoincidentEdges(Mesh, true);
    }
}

/** The grid's mesh as the builder leaves it before normals: the overlay has no elements yet. */
FDynamicMesh3 BuildGridWithoutNormals()
{
    const auto Content = ReadOBJContent();
    FDynamicMesh3 Mesh;
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Content->OBJData, 1.0, {}, Mesh);
    return Mesh;
}

void BM_OBJ_Normals(benchmark::State& State)
{
    const FDynamicMesh3 Source = BuildGridWithoutNormals();
    // The normals the import gives a mesh without file normals, from the built mesh alone. Each run
    // starts from an overlay without elements, as the import's does.
    for (auto _ : State)
    {
        State.PauseTiming();
        FDynamicMesh3 Mesh = Source;
        State.ResumeTiming();
        ZVMeshImportUtils::InitializePerVertexNormals(Mesh);
    }
}

/** The same normals as the import finds them, in its two timed parts: each triangle's terms, found
    beside the edge build (TimeTerms), and their sums at the vertices once the edges exist, the part
    the import waits for. */
void TimeNormalsFromTerms(benchmark::State& State, bool bTimeTerms)
{
    const FDynamicMesh3 Source = BuildGridWithoutNormals();
    const std::span<const FVector3d> Positions(Source.GetVerticesBuffer().data(), size_t(Source.MaxVertexID()));
    const std::span<const FIndex3i> Triangles(Source.GetTrianglesBuffer().data(), size_t(Source.MaxTriangleID()));
    for (auto _ : State)
    {
        State.PauseTiming();
        FDynamicMesh3 Mesh = Source;
        ZVMeshImportUtils::FTriangleNormalTerms Terms;
        if (bTimeTerms) State.ResumeTiming();
        ZVMeshImportUtils::ComputeTriangleNormalTerms(Positions, Triangles, Terms);
        if (bTimeTerms) continue;
        State.ResumeTiming();
        if (!ZVMeshImportUtils::InitializePerVertexNormals(Mesh, Terms)) State.SkipWithError("the terms do not fit the mesh");
    }
}

void BM_OBJ_NormalTermsBesideTheEdgeBuild(benchmark::State& State) { TimeNormalsFromTerms(State, true); }
void BM_OBJ_NormalsFromTerms(benchmark::State& State) { TimeNormalsFromTerms(State, false); }

/** tinyobjloader's parse of the same file, triangulated, once before the timed ones as ours is. */
void TimeTinyObjLoaderRead(benchmark::State& State, const std::string& Path)
{
    const auto Read = [&Path] {
        tinyobj::attrib_t Attributes;
        std::vector<tinyobj::shape_t> Shapes;
        std::vector<tinyobj::material_t> Materials;
        std::string Warning, Error;
        const bool bRead = tinyobj::LoadObj(&Attributes, &Shapes, &Materials, &Warning, &Error, Path.c_str(), nullptr, true);
        benchmark::DoNotOptimize(Shapes.data());
        return bRead;
    };
    Read();
    for (auto _ : State)
    {
        if (!Read()) State.SkipWithError("tinyobjloader failed");
    }
}

void BM_OBJ_TinyObjLoaderRead(benchmark::State& State) { TimeTinyObjLoaderRead(State, OBJPath()); }
void BM_OBJ_TinyObjLoaderReadWithNormalsAndUVs(benchmark::State& State) { TimeTinyObjLoaderRead(State, AttributedOBJPath()); }

void BM_OBJ_WholeImport(benchmark::State& State)
{
    WarmUpOBJRead();
    for (auto _ : State) RunOperator(ReadOBJContent(), State.range(0) != 0);
}

void BM_OBJ_ReadWithNormalsAndUVs(benchmark::State& State)
{
    WarmUpOBJRead(AttributedOBJPath());
    for (auto _ : State) benchmark::DoNotOptimize(ReadOBJContent(AttributedOBJPath())->OBJData.Faces.size());
}

void BM_OBJ_WholeImportWithNormalsAndUVs(benchmark::State& State)
{
    WarmUpOBJRead(AttributedOBJPath());
    for (auto _ : State) RunOperator(ReadOBJContent(AttributedOBJPath()), false);
}

/** One read before the timed ones. The read is kernel work on memory: copying 100 MB out of the file
    cache and zeroing the fresh 2 MB pages of the triangle array. The first such array in a process can
    take several times longer while the kernel gathers free 2 MB blocks; later ones reuse the blocks the
    last one returned. Two timed reads without this were mostly that first one and the machine's load. */
void WarmUpSTLRead() { benchmark::DoNotOptimize(ReadSTLContent(false)->STLData.Triangles.size()); }

void BM_STL_Read(benchmark::State& State)
{
    WarmUpSTLRead();
    for (auto _ : State) benchmark::DoNotOptimize(ReadSTLContent(false)->STLData.Triangles.size());
}

void BM_STL_ConvertWithoutWeld(benchmark::State& State)
{
    const auto Content = ReadSTLContent(false);
    for (auto _ : State) RunOperator(Content, false);
}

void BM_STL_ConvertWithWeld(benchmark::State& State)
{
    const auto Content = ReadSTLContent(true);
    for (auto _ : State) RunOperator(Content, false);
}

void BM_STL_WeldClusterOnly(benchmark::State& State)
{
    const auto Content = ReadSTLContent(true);
    std::vector<FVector3d> Corners;
    for (size_t I = 0; I < Content->STLData.Triangles.size(); ++I)
    {
        const ZV::STLTriangle& T = Content->STLData.Triangles[I];
        for (const ZV::Vector3f* V : {&T.Vertex0, &T.Vertex1, &T.Vertex2}) Corners.emplace_back(V->x, V->y, V->z);
    }
    std::vector<int32> Representative;
    for (auto _ : State) ClusterCoincidentPoints(Corners, 1e-6, Representative);
}

/** The part of the weld that keeps shells touching at a point apart: the bowtie search on the welded mesh. */
void BM_STL_WeldBowtieSplitOnly(benchmark::State& State)
{
    FZVAppImportMeshOp Op;
    Op.Content = ReadSTLContent(true);
    Op.CalculateResult(nullptr);
    FDynamicMesh3 Welded = *Op.ExtractResult();
    for (auto _ : State) benchmark::DoNotOptimize(ZVMeshImportUtils::SplitBowtieVertices(Welded));
}

void BM_STL_WholeImport(benchmark::State& State)
{
    WarmUpSTLRead();
    for (auto _ : State) RunOperator(ReadSTLContent(true), false);
}
} // namespace

BENCHMARK(BM_OBJ_Read)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OBJ_Convert)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OBJ_Weld)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OBJ_Normals)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OBJ_NormalTermsBesideTheEdgeBuild)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OBJ_NormalsFromTerms)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OBJ_WholeImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OBJ_TinyObjLoaderRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OBJ_TinyObjLoaderReadWithNormalsAndUVs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OBJ_ReadWithNormalsAndUVs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OBJ_WholeImportWithNormalsAndUVs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_STL_Read)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_STL_WeldClusterOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_STL_ConvertWithoutWeld)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_STL_ConvertWithWeld)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_STL_WeldBowtieSplitOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_STL_WholeImport)->Unit(benchmark::kMillisecond)->Iterations(5);
int main(int argc, char** argv)
{
    // The portable library's loops (the OBJ reader's) run on the backend the application registers
    // at start-up, so that the read and the whole import are timed as the application runs them.
    ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    return QelmarkBench::RunWithRatios(argc, argv,
                                       {{"BM_STL_WholeImport", "BM_STL_Read", 5.0},
                                                  {"BM_OBJ_WholeImport/0", "BM_OBJ_Read", 1.5},
                                                  {"BM_OBJ_WholeImportWithNormalsAndUVs", "BM_OBJ_ReadWithNormalsAndUVs", 1.5},
                                                  {"BM_OBJ_WholeImport/0", "BM_OBJ_TinyObjLoaderRead", 1.0},
                                                  {"BM_OBJ_WholeImportWithNormalsAndUVs", "BM_OBJ_TinyObjLoaderReadWithNormalsAndUVs", 1.0}});
}
