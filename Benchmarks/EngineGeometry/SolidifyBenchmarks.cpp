// Voxel solidify at voxel count 256: ours (fast winding number on a sparse grid, then meshing) against
// OpenVDB's own mesh-to-level-set narrow band plus the same meshing, on the same closed 1M-triangle
// input and at the same voxel size; ours alone on the open bunny. Ratios are printed last.
#include "BenchmarkMeshes.h"

#include "Operations/Solidify/VolumetricSolidify.h"

#include <benchmark/benchmark.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace UE::Geometry;

namespace
{
// Each run stores its seconds, triangle count and enclosed volume in GFigures under a fixed name,
// and PrintRatios lists the entries and compares the two closed runs. The volume serves as a check
// that both methods produced about the same solid, next to the time ratio. Our runs pass the two
// constants below as options, while the OpenVDB run turns them into a cell size through
// CellSizeFor. Inputs are built on first use, before the timed loops, and shared afterwards.
constexpr int32_t VoxelCount = 256;
constexpr double ExtendBounds = 1.0;

struct FFigures
{
    double Seconds = 0;
    int64_t Triangles = 0;
    double Volume = 0;
};
std::map<std::string, FFigures> GFigures;

const FDynamicMesh3& ClosedInput()
{
    static const FDynamicMesh3 Mesh = GeometryBenchmarks::MakeBumpySphere(1000000);
    return Mesh;
}

const FDynamicMesh3& BunnyInput()
{
    static const FDynamicMesh3 Mesh = GeometryBenchmarks::LoadScaledBunny(QELMARK_BUNNY_OBJ, 1000.0);
    return Mesh;
}

// Spreads the longest side of the bounds, extended at both ends, over VoxelCount cells. A longest
// side of 254 gives (254 + 2) / 256 = 1.
double CellSizeFor(const FDynamicMesh3& Mesh)
{
    const FAxisAlignedBox3d Box = Mesh.GetBounds();
    const double Longest = std::max({Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y, Box.Max.Z - Box.Min.Z});
    return (Longest + 2.0 * ExtendBounds) / VoxelCount;
}

using GeometryBenchmarks::SecondsSince;
using GeometryBenchmarks::SignedVolume;

void RunOurs(benchmark::State& State, const char* Name, const FDynamicMesh3& Input)
{
    // Returning before the loop also leaves GFigures without an entry, so an input with no
    // triangles gets no row in the summary.
    if (Input.TriangleCount() == 0)
    {
        State.SkipWithError("input not available");
        return;
    }
    FDynamicMesh3 Result;
    double Seconds = 0;
    for (auto _ : State)
    {
        // The trees are part of the work: the tool builds them from the mesh it is given.
        const auto Start = std::chrono::steady_clock::now();
        FVolumetricSolidify Solidify(&Input);
        Solidify.Options.VoxelCount = VoxelCount;
        Solidify.Options.ExtendBounds = ExtendBounds;
        const FVolumetricSolidifyResult Outcome = Solidify.Generate(Result);
        Seconds = SecondsSince(Start);
        if (!Outcome.IsOk()) State.SkipWithError(Outcome.Message);
        State.counters["evaluated voxels"] = double(Outcome.EvaluatedVoxels);
    }
    GFigures[Name] = {Seconds, Result.TriangleCount(), SignedVolume(Result)};
    State.counters["triangles"] = double(Result.TriangleCount());
}

void BM_SolidifyOursClosed(benchmark::State& State) { RunOurs(State, "ours closed", ClosedInput()); }
void BM_SolidifyOursBunny(benchmark::State& State) { RunOurs(State, "ours bunny", BunnyInput()); }

void BM_SolidifyOpenVDBClosed(benchmark::State& State)
{
    openvdb::initialize();
    const FDynamicMesh3& Input = ClosedInput();
    const double CellSize = CellSizeFor(Input);
    std::vector<openvdb::Vec3s> Points;
    std::vector<openvdb::Vec3I> Triangles;
    // Walks the whole id range rather than just the vertices in use, so that a point's index
    // equals its vertex id and the triangles below can use their ids unchanged.
    for (int32_t Vid = 0; Vid < Input.MaxVertexID(); ++Vid)
    {
        const FVector3d P = Input.GetVertex(Vid);
        Points.emplace_back(float(P.X), float(P.Y), float(P.Z));
    }
    for (int32_t Tid : Input.TriangleIndicesItr())
    {
        const FIndex3i T = Input.GetTriangle(Tid);
        Triangles.emplace_back(T.A, T.B, T.C);
    }
    FFigures Figures;
    for (auto _ : State)
    {
        const auto Start = std::chrono::steady_clock::now();
        const openvdb::math::Transform::Ptr Transform = openvdb::math::Transform::createLinearTransform(CellSize);
        // The last argument is the half width of the narrow band, in voxels: distances are kept up
        // to three voxels either side of the surface.
        const openvdb::FloatGrid::Ptr Level = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*Transform, Points, Triangles, 3.0f);
        std::vector<openvdb::Vec3s> OutPoints;
        std::vector<openvdb::Vec4I> Quads;
        openvdb::tools::volumeToMesh(*Level, OutPoints, Quads, 0.0);
        // The clock is read before the volume sum, so Seconds covers only the level set and its
        // meshing.
        Figures.Seconds = SecondsSince(Start);
        // OpenVDB returns quads here; each counts as two triangles to match our figure.
        Figures.Triangles = int64_t(Quads.size()) * 2;
        double Volume = 0;
        for (const openvdb::Vec4I& Q : Quads)
            for (int K = 1; K < 3; ++K)
            {
                // Splits the quad into corners 0, 1, 2 and 0, 2, 3, and adds the signed volume of
                // the tetrahedron each forms with the origin. Over a closed surface the parts
                // outside cancel.
                const openvdb::Vec3d A = OutPoints[Q[0]], B = OutPoints[Q[K]], C = OutPoints[Q[K + 1]];
                Volume += A.dot(B.cross(C)) / 6.0;
            }
        // The sign depends only on which way the quads wind, so it is dropped.
        Figures.Volume = std::abs(Volume);
    }
    GFigures["openvdb closed"] = Figures;
    State.counters["triangles"] = double(Figures.Triangles);
}

void PrintRatios()
{
    std::printf("\nSolidify at voxel count %d:\n", VoxelCount);
    for (const auto& [Name, F] : GFigures)
        std::printf("  %-16s %8.3f s  %9lld triangles  volume %.5g\n", Name.c_str(), F.Seconds, (long long)F.Triangles, F.Volume);
    const auto Ours = GFigures.find("ours closed"), Theirs = GFigures.find("openvdb closed");
    // The ratios need both closed runs; with either filtered out, only the list above is printed.
    if (Ours == GFigures.end() || Theirs == GFigures.end()) return;
    std::printf("  closed %d triangles: time ratio ours / OpenVDB narrow band %.2f, volume ratio %.5f\n", ClosedInput().TriangleCount(),
                Ours->second.Seconds / Theirs->second.Seconds, Ours->second.Volume / Theirs->second.Volume);
}
} // namespace

// No manual time is set, so the library's own time for the OpenVDB run also includes the volume
// sum; the printed ratio uses the stored seconds instead.
BENCHMARK(BM_SolidifyOursClosed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidifyOpenVDBClosed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidifyOursBunny)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintRatios); }
