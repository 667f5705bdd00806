// The geometry behind the "Weld" and "Combine" tools at the sizes users bring: a bumpy sphere of
// one million triangles cut into 64 pieces (each piece with its own copies of the seam vertices) is
// welded back by our T-junction resolution and coincident-edge merge, against CGAL's stitch_borders
// on the same input in the same run; and 100 objects of 10 000 triangles, each with its own
// transform and materials, are combined into one. The summary prints the best times, the ratio
// against the anchor and the open edges left (0 when the seams closed).

#include "BenchmarkMeshes.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/CombineMeshes.h"
#include "Operations/MergeCoincidentMeshEdges.h"
#include "Operations/ResolveMeshTJunctions.h"
#include "Operations/SplitMeshIntoParts.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/stitch_borders.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FCgalMesh = CGAL::Surface_mesh<FKernel::Point_3>;

int32_t CountBoundaryEdges(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (const int32_t Edge : Mesh.EdgeIndicesItr())
        Count += Mesh.IsBoundaryEdge(Edge) ? 1 : 0;
    return Count;
}

/** The sphere cut into 8 × 8 pieces by the longitude and latitude of each triangle's centroid; every
    piece keeps its own vertices, so the cuts are seams of coincident open edges. */
const FDynamicMesh3& CutSphere()
{
    static const FDynamicMesh3 Cut = [] {
        const FDynamicMesh3 Sphere = GeometryBenchmarks::MakeBumpySphere(1000000);
        const std::vector<FDynamicMesh3> Pieces = SplitMeshByTriangleID(Sphere, [&Sphere](int32_t Triangle) {
            const FVector3d C = Sphere.GetTriCentroid(Triangle).GetSafeNormal();
            const int32_t Longitude = std::clamp(int32_t((std::atan2(C.Y, C.X) + M_PI) / (2 * M_PI) * 8), 0, 7);
            const int32_t Latitude = std::clamp(int32_t((C.Z + 1.0) * 0.5 * 8), 0, 7);
            return Longitude * 8 + Latitude;
        });
        std::vector<FCombineMeshesInput> Inputs;
        for (const FDynamicMesh3& Piece : Pieces)
            Inputs.push_back({&Piece, FTransformSRT3d(), 0});
        FDynamicMesh3 Result;
        AppendCombinedMeshes(Result, Inputs);
        return Result;
    }();
    return Cut;
}

struct FFigures
{
    double OursWeld = std::numeric_limits<double>::max(), CgalWeld = std::numeric_limits<double>::max();
    double Combine = std::numeric_limits<double>::max();
    int32_t OursOpen = -1, CgalOpen = -1, Pieces = 0, CombinedTriangles = 0;
} GFigures;

void BM_OursWeld(benchmark::State& State)
{
    const FDynamicMesh3& Input = CutSphere();
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh = Input;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            FResolveMeshTJunctions Resolve(&Mesh);
            Resolve.Apply();
            FMergeCoincidentMeshEdges Merge(&Mesh);
            Merge.Apply();
        });
        State.SetIterationTime(Seconds);
        GFigures.OursWeld = std::min(GFigures.OursWeld, Seconds);
        GFigures.OursOpen = CountBoundaryEdges(Mesh);
    }
}

void BM_CgalStitchBorders(benchmark::State& State)
{
    const FDynamicMesh3& Input = CutSphere();
    for (auto _ : State)
    {
        FCgalMesh Mesh = GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(Input);
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { CGAL::Polygon_mesh_processing::stitch_borders(Mesh); });
        State.SetIterationTime(Seconds);
        GFigures.CgalWeld = std::min(GFigures.CgalWeld, Seconds);
        int32_t Open = 0;
        for (const auto Edge : Mesh.edges())
            Open += Mesh.is_border(Edge) ? 1 : 0;
        GFigures.CgalOpen = Open;
    }
}

void BM_OursCombine100Objects(benchmark::State& State)
{
    static const FDynamicMesh3 Object = [] {
        FDynamicMesh3 Mesh = GeometryBenchmarks::MakeBumpySphere(10000);
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnableMaterialID();
        return Mesh;
    }();
    std::vector<FCombineMeshesInput> Inputs;
    for (int32_t Index = 0; Index < 100; ++Index)
        Inputs.push_back({&Object,
                          FTransformSRT3d(FQuat(FVector3d(0, 0, 1), 0.1 * Index), FVector3d(250.0 * (Index % 10), 250.0 * (Index / 10), 0),
                                          FVector3d(1, 1, 1 + 0.01 * Index)),
                          Index});
    for (auto _ : State)
    {
        FDynamicMesh3 Combined;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { AppendCombinedMeshes(Combined, Inputs); });
        State.SetIterationTime(Seconds);
        GFigures.Combine = std::min(GFigures.Combine, Seconds);
        GFigures.CombinedTriangles = Combined.TriangleCount();
    }
}

void PrintSummary()
{
    const FFigures& F = GFigures;
    const double Unset = std::numeric_limits<double>::max();
    if (F.OursWeld < Unset)
    {
        std::printf("\nWeld of a %d-triangle sphere cut into 64 pieces (%d open edges before), best times:\n",
                    CutSphere().TriangleCount(), CountBoundaryEdges(CutSphere()));
        std::printf("  ours (T-junctions + coincident-edge merge): %.3f s, %d open edges left (budget 0.5 s)\n", F.OursWeld, F.OursOpen);
    }
    if (F.CgalWeld < Unset)
        std::printf("  CGAL stitch_borders:                        %.3f s, %d open edges left\n", F.CgalWeld, F.CgalOpen);
    if (F.OursWeld < Unset && F.CgalWeld < Unset && F.CgalWeld > 0)
        std::printf("  ratio ours / CGAL: %.2f\n", F.OursWeld / F.CgalWeld);
    if (F.Combine < Unset)
        std::printf("Combine of 100 objects of 10k triangles into one (%d triangles): %.3f s (budget 0.3 s)\n", F.CombinedTriangles,
                    F.Combine);
}
} // namespace

BENCHMARK(BM_OursWeld)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStitchBorders)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursCombine100Objects)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary);
}
