// The feature eraser's fill-region build at the size of a large erased feature: a 5 000-triangle
// disc of a wavy, UV-mapped 80 000-triangle sheet is deleted, the hole filled smoothly, flattened by
// the exponential map, scaled to the sheet's texel density and placed beside its UVs (goal: under
// 200 ms). The fill stage alone runs against CGAL's triangulate_and_refine_hole on the same hole in the
// same run, and against its refine-and-fair variant where Eigen is there for it; the summary prints
// the best times and the ratios.

// CGAL first: the engine's assertion macros would clash with its names.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include "BenchmarkMeshes.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshBoundaryLoops.h"
#include "Operations/HoleFill/MeshHoleFill.h"
#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FCgalMesh = CGAL::Surface_mesh<FKernel::Point_3>;

constexpr int32_t Cells = 200; // 200 x 200 quads, 80 000 triangles

/** The wavy sheet with UVs over [0, 0.6] x [0, 0.9], and the disc of about 5 000 triangles at its centre. */
struct FInput
{
    FDynamicMesh3 Mesh;
    std::vector<int32_t> Disc;
};

const FInput& Input()
{
    static const FInput In = [] {
        FInput Out;
        FDynamicMesh3& Mesh = Out.Mesh;
        for (int32_t Y = 0; Y <= Cells; ++Y)
            for (int32_t X = 0; X <= Cells; ++X)
                Mesh.AppendVertex(FVector3d(X, Y, 3.0 * std::sin(X * 0.07) * std::cos(Y * 0.05)));
        Mesh.EnableAttributes();
        FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
        for (int32_t Vid = 0; Vid < Mesh.MaxVertexID(); ++Vid)
        {
            const FVector3d P = Mesh.GetVertex(Vid);
            const float UV[2] = {float(P.X / Cells * 0.6), float(P.Y / Cells * 0.9)};
            UVs->AppendElement(UV);
        }
        const double Radius = std::sqrt(2500.0 / M_PI);
        for (int32_t Y = 0; Y < Cells; ++Y)
            for (int32_t X = 0; X < Cells; ++X)
            {
                const int32_t V = Y * (Cells + 1) + X;
                const FIndex3i A(V, V + 1, V + Cells + 2), B(V, V + Cells + 2, V + Cells + 1);
                const bool bInDisc = std::hypot(X + 0.5 - Cells / 2, Y + 0.5 - Cells / 2) < Radius;
                for (const FIndex3i& T : {A, B})
                {
                    const int32_t Tid = Mesh.AppendTriangle(T);
                    UVs->SetTriangle(Tid, T);
                    if (bInDisc)
                        Out.Disc.push_back(Tid);
                }
            }
        return Out;
    }();
    return In;
}

struct FFigures
{
    double Build = std::numeric_limits<double>::max();
    double OursFill = std::numeric_limits<double>::max(), CgalFill = std::numeric_limits<double>::max();
    double CgalFair = std::numeric_limits<double>::max();
    double Flatten = std::numeric_limits<double>::max();
    size_t FillTriangles = 0, CgalTriangles = 0, CgalFairTriangles = 0;
    bool bFlattened = false;
} GFigures;

void BM_FeatureEraserBuildFillRegion(benchmark::State& State)
{
    const FInput& In = Input();
    for (auto _ : State)
    {
        QK::FeatureEraser::FFillRegionResult Result;
        const double Seconds = GeometryBenchmarks::TimeSeconds(
            [&] { Result = QK::FeatureEraser::BuildFillRegion(In.Mesh, In.Disc, QK::FeatureEraser::FFillRegionOptions(), 2048, 2048); });
        State.SetIterationTime(Seconds);
        GFigures.Build = std::min(GFigures.Build, Seconds);
        GFigures.FillTriangles = Result.FillTriangles.size();
        GFigures.bFlattened = Result.bFlattened;
    }
}

/** The exponential-map flattening of the filled region alone (the stage after the fill). */
void BM_OursFlattenRegion(benchmark::State& State)
{
    static const QK::FeatureEraser::FFillRegionResult Filled =
        QK::FeatureEraser::BuildFillRegion(Input().Mesh, Input().Disc, QK::FeatureEraser::FFillRegionOptions(), 2048, 2048);
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh = *Filled.Mesh;
        FFrame3d Frame;
        std::vector<int32_t> Elements;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            QK::FeatureEraser::FlattenRegionToIsland(Mesh, Mesh.Attributes()->PrimaryUV(), Filled.FillTriangles, 5, 0.25, Frame, Elements);
        });
        State.SetIterationTime(Seconds);
        GFigures.Flatten = std::min(GFigures.Flatten, Seconds);
    }
}

/** The sheet with the disc removed, as the fill stage sees it. */
const FDynamicMesh3& Holed()
{
    static const FDynamicMesh3 Mesh = [] {
        FDynamicMesh3 Out = Input().Mesh;
        for (int32_t Tid : Input().Disc)
            Out.RemoveTriangle(Tid, true, false);
        return Out;
    }();
    return Mesh;
}

void BM_OursSmoothFill(benchmark::State& State)
{
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh = Holed();
        FMeshBoundaryLoops Loops(&Mesh);
        std::vector<FEdgeLoop> Inner;
        for (const FEdgeLoop& Loop : Loops.Loops)
            if (Loop.GetVertexCount() < 4 * Cells)
                Inner.push_back(Loop);
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            FMeshHoleFill Fill(&Mesh);
            Fill.Options.FillType = EHoleFillType::Smooth;
            GFigures.FillTriangles = Fill.Fill(Inner).NewTriangles.size();
        });
        State.SetIterationTime(Seconds);
        GFigures.OursFill = std::min(GFigures.OursFill, Seconds);
    }
}

/** The hole's border in CGAL's copy: the border halfedge whose cycle is shorter than the sheet's outline. */
FCgalMesh::Halfedge_index CgalHoleBorder(const FCgalMesh& Mesh)
{
    for (const auto H : Mesh.halfedges())
        if (Mesh.is_border(H))
        {
            int32_t Count = 0;
            for (auto Walk = H; Count < 4 * Cells + 8; Walk = Mesh.next(Walk))
            {
                ++Count;
                if (Mesh.next(Walk) == H)
                    break;
            }
            if (Count < 4 * Cells)
                return H;
        }
    return FCgalMesh::Halfedge_index();
}

/** Times one CGAL fill of the hole in a fresh copy; OutTriangles receives its new face count. */
template <typename FFill>
double TimeCgalHoleFill(FFill&& Fill, size_t& OutTriangles)
{
    FCgalMesh Mesh = GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(Holed());
    const FCgalMesh::Halfedge_index Border = CgalHoleBorder(Mesh);
    std::vector<FCgalMesh::Face_index> Faces;
    std::vector<FCgalMesh::Vertex_index> Vertices;
    const double Seconds =
        GeometryBenchmarks::TimeSeconds([&] { Fill(Mesh, Border, std::back_inserter(Faces), std::back_inserter(Vertices)); });
    OutTriangles = Faces.size();
    return Seconds;
}

void BM_CgalTriangulateRefineHole(benchmark::State& State)
{
    for (auto _ : State)
    {
        const double Seconds = TimeCgalHoleFill([](auto& Mesh, auto Border, auto Faces, auto Vertices)
                                                { CGAL::Polygon_mesh_processing::triangulate_and_refine_hole(Mesh, Border, Faces, Vertices); },
                                                GFigures.CgalTriangles);
        State.SetIterationTime(Seconds);
        GFigures.CgalFill = std::min(GFigures.CgalFill, Seconds);
    }
}

#if QELMARK_HAVE_CGAL_FAIRING
/** Like for like with our smooth fill: CGAL refines and then fairs the patch. */
void BM_CgalTriangulateRefineFairHole(benchmark::State& State)
{
    for (auto _ : State)
    {
        const double Seconds = TimeCgalHoleFill(
            [](auto& Mesh, auto Border, auto Faces, auto Vertices)
            { CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(Mesh, Border, Faces, Vertices); },
            GFigures.CgalFairTriangles);
        State.SetIterationTime(Seconds);
        GFigures.CgalFair = std::min(GFigures.CgalFair, Seconds);
    }
}
BENCHMARK(BM_CgalTriangulateRefineFairHole)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

void PrintSummary()
{
    const FFigures& F = GFigures;
    std::printf("\nFeature eraser fill region of %zu disc triangles:\n", Input().Disc.size());
    if (F.Build < 1e300)
        std::printf("  build (delete, fill, flatten, place): %.1f ms (goal 200 ms), %zu fill triangles, flattened %s\n", F.Build * 1e3,
                    F.FillTriangles, F.bFlattened ? "yes" : "NO");
    if (F.Flatten < 1e300)
        std::printf("  exponential-map flattening of the fill: %.1f ms\n", F.Flatten * 1e3);
    if (F.OursFill < 1e300 && F.CgalFill < 1e300)
        std::printf("  smooth fill: ours %.1f ms, CGAL triangulate_and_refine_hole %.1f ms (%zu triangles), ratio ours / CGAL: %.2f\n",
                    F.OursFill * 1e3, F.CgalFill * 1e3, F.CgalTriangles, F.OursFill / F.CgalFill);
    if (F.OursFill < 1e300 && F.CgalFair < 1e300)
        std::printf("  smooth fill: ours %.1f ms, CGAL triangulate_refine_and_fair_hole %.1f ms (%zu triangles), ratio ours / CGAL: %.2f\n",
                    F.OursFill * 1e3, F.CgalFair * 1e3, F.CgalFairTriangles, F.OursFill / F.CgalFair);
}
} // namespace

BENCHMARK(BM_FeatureEraserBuildFillRegion)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFlattenRegion)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSmoothFill)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalTriangulateRefineHole)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary); }
