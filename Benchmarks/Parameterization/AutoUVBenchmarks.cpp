// Automatic UV layout: our patch-based generator against xatlas (npm xatlas-web, run by xatlas_uv.mjs
// through node on the same mesh written to a temporary file) on the sample bunny subdivided twice
// (about 59k triangles) and a 500k-triangle bumpy sphere. Printed at the end: time, packing
// efficiency (UV area over the square), flipped triangles, and our time over xatlas's.
#include "BenchmarkMeshes.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Parameterization/PatchBasedMeshUVGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using namespace UE::Geometry;

namespace
{
// The position in this array is the benchmark argument and the index SharedMesh takes. The names
// also form the keys of GFigures, so the order must match the meshes built there.
const char* const MeshNames[] = {"bunny 59k", "sphere 500k"};

// One result row. A benchmark fills it while it runs and PrintSummary reads it afterwards, with
// bRan deciding whether the numbers are printed.
struct FFigures
{
    bool bRan = false;
    double Seconds = 0, Efficiency = 0;
    int64_t Flipped = 0;
    std::string Note;
};
// Keyed by "ours " or "xatlas " plus the mesh name. The benchmarks hold references into the map,
// which stay valid when other keys are inserted.
std::map<std::string, FFigures> GFigures;
std::vector<std::string> GWrittenFiles; // mesh files for the script, removed at the end

// Every triangle split in four at its edge midpoints.
FDynamicMesh3 Subdivided(const FDynamicMesh3& Mesh)
{
    FDynamicMesh3 Out;
    // Sized by the highest ID rather than the count, because IDs in a dynamic mesh can have gaps.
    std::vector<int32_t> VertexMap(size_t(Mesh.MaxVertexID()), -1), EdgeMid(size_t(Mesh.MaxEdgeID()), -1);
    for (int32_t V : Mesh.VertexIndicesItr()) VertexMap[size_t(V)] = Out.AppendVertex(Mesh.GetVertex(V));
    // Each midpoint is made once per edge, so the two triangles beside an edge share the vertex
    // and the surface stays connected.
    for (int32_t E : Mesh.EdgeIndicesItr())
    {
        const FIndex2i Ends = Mesh.GetEdgeV(E);
        EdgeMid[size_t(E)] = Out.AppendVertex((Mesh.GetVertex(Ends.A) + Mesh.GetVertex(Ends.B)) * 0.5);
    }
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T), Edges = Mesh.GetTriEdges(T);
        const int32_t A = VertexMap[size_t(Tri.A)], B = VertexMap[size_t(Tri.B)], C = VertexMap[size_t(Tri.C)];
        // Edges.A runs from corner A to B, Edges.B from B to C and Edges.C from C to A.
        const int32_t AB = EdgeMid[size_t(Edges.A)], BC = EdgeMid[size_t(Edges.B)], CA = EdgeMid[size_t(Edges.C)];
        // All four triangles keep the winding of the original; a reversed one would distort the
        // flipped count.
        Out.AppendTriangle(A, AB, CA);
        Out.AppendTriangle(AB, B, BC);
        Out.AppendTriangle(CA, BC, C);
        Out.AppendTriangle(AB, BC, CA);
    }
    return Out;
}

struct FTestMesh
{
    FDynamicMesh3 Mesh;
    std::string File; // for the xatlas script, written on first use
};

// Builds the mesh on first use and keeps it for the whole run, so both generators get the same
// geometry and a filtered run doesn't build a mesh it never uses.
FTestMesh& SharedMesh(int32_t Index)
{
    static std::unique_ptr<FTestMesh> Meshes[2];
    if (!Meshes[Index])
    {
        Meshes[Index] = std::make_unique<FTestMesh>();
        // Two subdivisions multiply the triangle count by 16.
        Meshes[Index]->Mesh = Index == 0 ? Subdivided(Subdivided(GeometryBenchmarks::LoadScaledBunny(QELMARK_BUNNY_OBJ, 100.0)))
                                         : GeometryBenchmarks::MakeBumpySphere(500000);
        // The UV overlay that BM_OursAutoUV writes to exists only once attributes are enabled.
        Meshes[Index]->Mesh.EnableAttributes();
    }
    return *Meshes[Index];
}

int64_t CountFlipped(const FDynamicMesh3& Mesh, const FDynamicMeshUVOverlay& UVs)
{
    int64_t Flipped = 0;
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        // A triangle without area in 3D has no orientation to preserve, so it isn't counted.
        if (Mesh.GetTriArea(T) <= 0) continue;
        if (!UVs.IsSetTriangle(T)) { ++Flipped; continue; }
        FVector2f A, B, C;
        UVs.GetTriElements(T, A, B, C);
        // Twice the signed UV area, positive when A, B, C run clockwise with V up: (0,0), (0,1),
        // (1,0) gives 1, while (0,0), (1,0), (0,1) gives -1 and counts as flipped. The negated
        // test also counts zero area and NaN.
        if (!(double(C.X - A.X) * (B.Y - A.Y) - double(C.Y - A.Y) * (B.X - A.X) > 0)) ++Flipped;
    }
    return Flipped;
}

void BM_OursAutoUV(benchmark::State& State)
{
    const int32_t Index = int32_t(State.range(0));
    FTestMesh& T = SharedMesh(Index);
    FFigures& F = GFigures[std::string("ours ") + MeshNames[Index]];
    for (auto _ : State)
    {
        // A fresh copy each time, made outside the timed call, so no iteration starts from the UVs
        // of an earlier one.
        FDynamicMesh3 Mesh = T.Mesh;
        FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
        FPatchBasedMeshUVGenerator Generator;
        Generator.NormalSmoothingRounds = 5;
        FPatchBasedMeshUVGenerator::FResult Result;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { Result = Generator.AutoComputeUVs(Mesh, UVs); });
        State.SetIterationTime(Seconds);
        // The shortest time is kept, while the other figures come from the latest iteration.
        if (!F.bRan || Seconds < F.Seconds) F.Seconds = Seconds;
        F.bRan = Result.bSuccess;
        F.Efficiency = Result.PackingEfficiency;
        F.Flipped = CountFlipped(Mesh, UVs);
        F.Note = std::to_string(Result.NumCharts) + " charts";
    }
}

// Why is set only when the result is false.
bool HaveXatlas(std::string& Why)
{
    if (std::system("command -v node >/dev/null 2>&1") != 0)
    {
        Why = "node not found";
        return false;
    }
    if (access((std::string(QELMARK_XATLAS_DIR) + "/xatlas-web.wasm").c_str(), R_OK) != 0)
    {
        Why = "npm package xatlas-web not installed in " QELMARK_XATLAS_DIR;
        return false;
    }
    return true;
}

// Layout, in native byte order: vertex count and triangle count as uint32, three floats per
// vertex, then three uint32 corners per triangle.
std::string WriteMeshFile(const FDynamicMesh3& Mesh, int32_t Index)
{
    // The process ID keeps simultaneous runs apart, the index the two meshes.
    const std::string Path = "/tmp/qelmark-autouv-bench-" + std::to_string(getpid()) + "-" + std::to_string(Index) + ".bin";
    GWrittenFiles.push_back(Path);
    std::ofstream File(Path, std::ios::binary);
    std::vector<int32_t> Map(size_t(Mesh.MaxVertexID()), -1);
    uint32_t Count = 0;
    // Closes gaps in the IDs: vertices 0, 2, 3 become 0, 1, 2. The positions below are written in
    // the same order, so the corners match them.
    for (int32_t V : Mesh.VertexIndicesItr()) Map[size_t(V)] = int32_t(Count++);
    const uint32_t Header[2] = {Count, uint32_t(Mesh.TriangleCount())};
    File.write(reinterpret_cast<const char*>(Header), sizeof(Header));
    for (int32_t V : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(V);
        const float XYZ[3] = {float(P.X), float(P.Y), float(P.Z)};
        File.write(reinterpret_cast<const char*>(XYZ), sizeof(XYZ));
    }
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        const uint32_t Corners[3] = {uint32_t(Map[size_t(Tri.A)]), uint32_t(Map[size_t(Tri.B)]), uint32_t(Map[size_t(Tri.C)])};
        File.write(reinterpret_cast<const char*>(Corners), sizeof(Corners));
    }
    return Path;
}

double JsonNumber(const std::string& Json, const char* Name)
{
    const size_t At = Json.find(std::string("\"") + Name + "\":");
    // The 3 covers two quotes and the colon: for seconds the number starts 7 + 3 = 10 characters
    // after the match. A missing key gives 0.
    return At == std::string::npos ? 0.0 : std::atof(Json.c_str() + At + std::strlen(Name) + 3);
}

void BM_XatlasAutoUV(benchmark::State& State)
{
    const int32_t Index = int32_t(State.range(0));
    FTestMesh& T = SharedMesh(Index);
    FFigures& F = GFigures[std::string("xatlas ") + MeshNames[Index]];
    std::string Why;
    if (!HaveXatlas(Why))
    {
        State.SkipWithError(("xatlas anchor skipped: " + Why).c_str());
        F.Note = Why;
        return;
    }
    // Written before the loop and reused by later runs on the same mesh.
    if (T.File.empty()) T.File = WriteMeshFile(T.Mesh, Index);
    for (auto _ : State)
    {
        const std::string Command = std::string("node '") + QELMARK_XATLAS_SCRIPT + "' '" + QELMARK_XATLAS_DIR + "' '" + T.File + "'";
        std::string Output;
        if (FILE* Pipe = popen(Command.c_str(), "r"))
        {
            char Buffer[512];
            while (fgets(Buffer, sizeof(Buffer), Pipe)) Output += Buffer;
            pclose(Pipe);
        }
        // The time is the one the script reports, not the time spent around popen.
        F.Seconds = JsonNumber(Output, "seconds");
        F.Efficiency = JsonNumber(Output, "efficiency");
        F.Flipped = int64_t(JsonNumber(Output, "flipped"));
        // Output without a positive time counts as a failure, which also keeps the ratio in
        // PrintSummary from dividing by zero.
        F.bRan = F.Seconds > 0;
        if (!F.bRan) F.Note = "script failed: " + Output;
        State.SetIterationTime(F.Seconds > 0 ? F.Seconds : 1e-9);
    }
}

void PrintSummary()
{
    for (const std::string& File : GWrittenFiles) std::remove(File.c_str());
    std::printf("\nAuto UV (time; efficiency = UV area over the square; ratio = our time / xatlas time):\n");
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        // A benchmark that was filtered out gets an empty entry here, with bRan false.
        const FFigures& Ours = GFigures[std::string("ours ") + MeshNames[Index]];
        const FFigures& X = GFigures[std::string("xatlas ") + MeshNames[Index]];
        // Without our result the whole row is dropped, even if xatlas ran.
        if (!Ours.bRan) continue;
        std::printf("  %-12s ours %7.3f s eff %.3f flipped %lld (%s)", MeshNames[Index], Ours.Seconds, Ours.Efficiency,
                    (long long)Ours.Flipped, Ours.Note.c_str());
        if (X.bRan)
            std::printf(" | xatlas %7.3f s eff %.3f flipped %lld | time ratio %.2f", X.Seconds, X.Efficiency, (long long)X.Flipped,
                        Ours.Seconds / X.Seconds);
        else if (!X.Note.empty())
            std::printf(" | xatlas skipped: %s", X.Note.c_str());
        std::printf("\n");
    }
}
} // namespace

// Manual time makes the library use the value from SetIterationTime, leaving out mesh copying and
// flip counting. The fixed single iteration stops it from repeating these long runs.
BENCHMARK(BM_OursAutoUV)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XatlasAutoUV)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, &PrintSummary); }
