// Hole filling in smooth mode, ours against CGAL on the same holes in the same run.
// Many small holes: the sample bunny, split twice 1:4 to a scan's density, with 100 patches cut out
// (the triangles around 100 vertices far apart, two rings deep), against triangulate_and_refine_hole
// (no fairing: less work than ours). One large hole: a 5 000-triangle disc cut from a wavy
// 80 000-triangle sheet (the size of an erased feature), against triangulate_and_refine_hole and,
// where CGAL's Eigen support is built in, triangulate_refine_and_fair_hole (the same job as ours:
// refine, then a fairing solve). Ours runs at the settings the Hole Fill tool starts with (the
// smooth fill options' defaults). The summary prints the times and ratios, checks that every hole
// closed and no edge or vertex became non-manifold, and for the large hole how far the fill strays
// from the sheet's own surface (a fair fill of a smooth sheet should stay close), with the time and
// distance ratios to triangulate_refine_and_fair_hole against the goal of at most 1 each.

#include "BenchmarkMeshes.h"

#include "MeshBoundaryLoops.h"
#include "Operations/HoleFill/MeshHoleFill.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/manifoldness.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#if QELMARK_HAVE_CGAL_FAIRING
#include <CGAL/Polygon_mesh_processing/fair.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_set>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FCgalMesh = CGAL::Surface_mesh<FKernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The most holes to cut; Scan stops there and may end with fewer if it runs out of free places.
constexpr int32_t HoleCount = 100;

// The input both bunny benchmarks share. The mesh already has its patches removed, and each
// benchmark fills a copy of it.
struct FScan
{
    FDynamicMesh3 Mesh;
    std::vector<FEdgeLoop> Holes;      // the cut-out patches' border loops
    int32_t OriginalBoundaryEdges = 0; // the scan's own openings
};

int32_t CountBoundaryEdges(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (const int32_t Edge : Mesh.EdgeIndicesItr())
        Count += Mesh.IsBoundaryEdge(Edge) ? 1 : 0;
    return Count;
}

// A bowtie is a vertex where separate fans of triangles touch without sharing an edge, which a bad
// fill can create.
int32_t CountBowties(const FDynamicMesh3& Mesh)
{
    int32_t Count = 0;
    for (const int32_t Vertex : Mesh.VertexIndicesItr())
        Count += Mesh.IsBowtieVertex(Vertex) ? 1 : 0;
    return Count;
}

/** Each triangle split into four at its edge midpoints (shared between neighbours). */
FDynamicMesh3 Subdivide(const FDynamicMesh3& Mesh)
{
    FDynamicMesh3 Result;
    // Indexed by old vertex id, which may have gaps, hence the size; -1 marks ids without a
    // vertex.
    std::vector<int32_t> NewVertex(size_t(Mesh.MaxVertexID()), -1);
    for (const int32_t Vertex : Mesh.VertexIndicesItr())
        NewVertex[size_t(Vertex)] = Result.AppendVertex(Mesh.GetVertex(Vertex));
    // One midpoint per edge id, so the two triangles at an edge pick up the same new vertex and
    // the split leaves no crack.
    std::vector<int32_t> Midpoint(size_t(Mesh.MaxEdgeID()), -1);
    for (const int32_t Edge : Mesh.EdgeIndicesItr())
    {
        const FIndex2i Ends = Mesh.GetEdgeV(Edge);
        Midpoint[size_t(Edge)] = Result.AppendVertex((Mesh.GetVertex(Ends.A) + Mesh.GetVertex(Ends.B)) * 0.5);
    }
    for (const int32_t Triangle : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Triangle);
        const FIndex3i E = Mesh.GetTriEdges(Triangle);
        const int32_t A = NewVertex[size_t(T.A)], B = NewVertex[size_t(T.B)], C = NewVertex[size_t(T.C)];
        // Triangle edges come in the order AB, BC, CA, which is what lets E.A be read as the
        // midpoint between A and B.
        const int32_t AB = Midpoint[size_t(E.A)], BC = Midpoint[size_t(E.B)], CA = Midpoint[size_t(E.C)];
        // Three corner triangles and the middle one, all wound like A, B, C, so the surface keeps
        // its orientation.
        Result.AppendTriangle(A, AB, CA);
        Result.AppendTriangle(AB, B, BC);
        Result.AppendTriangle(CA, BC, C);
        Result.AppendTriangle(AB, BC, CA);
    }
    return Result;
}

/** The vertices within Rings edges of Centre, Centre first. */
std::vector<int32_t> RingsAround(const FDynamicMesh3& Mesh, int32_t Centre, int32_t Rings)
{
    // Found is both the result and the queue of a breadth-first walk: the entries from RingStart
    // up to RingEnd are the latest complete ring. With zero rings only Centre is returned.
    std::vector<int32_t> Found{Centre};
    std::unordered_set<int32_t> Seen{Centre};
    size_t RingStart = 0;
    for (int32_t Ring = 0; Ring < Rings; ++Ring)
    {
        // Fixed before the inner loop, because Found grows while it is walked; otherwise the new
        // ring would be expanded in the same pass.
        const size_t RingEnd = Found.size();
        for (size_t Index = RingStart; Index < RingEnd; ++Index)
            for (const int32_t Neighbour : Mesh.VtxVerticesItr(Found[Index]))
                if (Seen.insert(Neighbour).second)
                    Found.push_back(Neighbour);
        RingStart = RingEnd;
    }
    return Found;
}

/** Cuts out the triangles around HoleCount vertices whose four-ring neighbourhoods do not meet. */
const FScan& Scan()
{
    static const FScan Scanned = [] {
        FScan Result;
        Result.Mesh = Subdivide(Subdivide(GeometryBenchmarks::LoadScaledBunny(QELMARK_BUNNY_OBJ, 100.0)));
        // Taken before anything is cut, so that subtracting it later leaves only edges belonging
        // to the patches.
        Result.OriginalBoundaryEdges = CountBoundaryEdges(Result.Mesh);
        std::unordered_set<int32_t> Claimed;
        std::vector<int32_t> Centres;
        // Tries about four candidates per wanted hole, spread over the id range: 40000 ids give
        // 40000 / 400 = 100. The lower bound of 1 keeps the loop moving on a tiny mesh.
        const int32_t Stride = std::max(1, Result.Mesh.MaxVertexID() / (HoleCount * 4));
        for (int32_t Vertex = 0; Vertex < Result.Mesh.MaxVertexID() && int32_t(Centres.size()) < HoleCount; Vertex += Stride)
        {
            if (!Result.Mesh.IsVertex(Vertex))
                continue;
            // The cut reaches two rings out, so disjoint four-ring neighbourhoods keep uncut
            // surface between holes. Refusing boundary vertices keeps a patch from running into
            // one of the scan's own openings.
            const std::vector<int32_t> Neighbourhood = RingsAround(Result.Mesh, Vertex, 4);
            const bool bFree = std::none_of(Neighbourhood.begin(), Neighbourhood.end(), [&](int32_t Near) {
                return Claimed.contains(Near) || Result.Mesh.IsBoundaryVertex(Near);
            });
            if (!bFree)
                continue;
            // The whole neighbourhood is claimed, not just the part to be cut; the loop search
            // below also relies on this set.
            Claimed.insert(Neighbourhood.begin(), Neighbourhood.end());
            Centres.push_back(Vertex);
        }
        // Cutting waits until all centres are chosen, since the borders of new holes would
        // otherwise count as boundary in the test above.
        for (const int32_t Centre : Centres)
        {
            // Neighbouring vertices share triangles, and the set keeps each one once. It is
            // complete before the first removal, so the walk sees the patch intact.
            std::unordered_set<int32_t> Patch;
            for (const int32_t Near : RingsAround(Result.Mesh, Centre, 1))
            {
                std::vector<int32_t> Triangles;
                Result.Mesh.GetVtxTriangles(Near, Triangles);
                Patch.insert(Triangles.begin(), Triangles.end());
            }
            // The flag also drops vertices left without triangles, which leaves gaps in the vertex
            // ids.
            for (const int32_t Triangle : Patch)
                Result.Mesh.RemoveTriangle(Triangle, true);
        }
        FMeshBoundaryLoops Loops(&Result.Mesh);
        for (int32_t Index = 0; Index < Loops.GetLoopCount(); ++Index)
        {
            const FEdgeLoop& Loop = Loops[Index];
            // The loops include the scan's own openings. No claimed vertex was on a boundary
            // before the cut, so a claimed first vertex is enough to tell a patch border from
            // those.
            if (Claimed.contains(Loop.Vertices[0]))
                Result.Holes.push_back(Loop);
        }
        return Result;
    }();
    return Scanned;
}

// Results for PrintSummary. A time still at 1e30 means the benchmark did not run, and -1 means a
// count was not taken.
struct FFigures
{
    double OursSeconds = 1e30, CgalSeconds = 1e30;
    int32_t OursFilled = 0, CgalFilled = 0, OursBoundaryLeft = -1, CgalBoundaryLeft = -1, OursBowties = -1, CgalNonManifold = -1;
} GFigures;

void BM_OursSmoothHoleFill(benchmark::State& State)
{
    const FScan& Input = Scan();
    for (auto _ : State)
    {
        // Filling changes the mesh, so each iteration starts from a fresh copy, made outside the
        // timed call.
        FDynamicMesh3 Mesh = Input.Mesh;
        FMeshHoleFill Fill(&Mesh);
        Fill.Options.FillType = EHoleFillType::Smooth;
        FMeshHoleFillResult Result;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { Result = Fill.Fill(Input.Holes); });
        // The benchmark is registered with manual time, so this is the time reported; copying and
        // checking stay out of it.
        State.SetIterationTime(Seconds);
        GFigures.OursSeconds = std::min(GFigures.OursSeconds, Seconds);
        GFigures.OursFilled = Result.FilledCount;
        // Zero when all the cut holes closed, since the scan's own openings are subtracted.
        GFigures.OursBoundaryLeft = CountBoundaryEdges(Mesh) - Input.OriginalBoundaryEdges;
        // Compared with the mesh as cut, so bowties that were there before the fill are not blamed
        // on it.
        GFigures.OursBowties = CountBowties(Mesh) - CountBowties(Input.Mesh);
    }
    State.counters["holes"] = double(Input.Holes.size());
}

void BM_CgalTriangulateAndRefineHole(benchmark::State& State)
{
    const FScan& Input = Scan();
    // Surface_mesh vertex i is our i-th valid vertex.
    std::vector<int32_t> Rank(size_t(Input.Mesh.MaxVertexID()), -1);
    // Cutting left gaps in our ids while CGAL's are consecutive: valid ids 0, 2 and 5 get ranks 0,
    // 1 and 2.
    int32_t Next = 0;
    for (const int32_t Vertex : Input.Mesh.VertexIndicesItr())
        Rank[size_t(Vertex)] = Next++;
    for (auto _ : State)
    {
        FCgalMesh Mesh = GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(Input.Mesh);
        // The borders are looked up before the clock starts. They are indices, not pointers, so
        // they stay usable while the mesh grows from one fill to the next.
        std::vector<FCgalMesh::Halfedge_index> Borders;
        for (const FEdgeLoop& Hole : Input.Holes)
        {
            const FCgalMesh::Vertex_index Vertex{static_cast<uint32_t>(Rank[size_t(Hole.Vertices[0])])};
            // CGAL takes a hole as one of its border halfedges. One that points at the loop's
            // first vertex is enough, so the search stops there.
            for (const auto Halfedge : CGAL::halfedges_around_target(Vertex, Mesh))
                if (Mesh.is_border(Halfedge))
                {
                    Borders.push_back(Halfedge);
                    break;
                }
        }
        int32_t Filled = 0;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            for (const auto Border : Borders)
            {
                std::vector<FCgalMesh::Face_index> Faces;
                std::vector<FCgalMesh::Vertex_index> Vertices;
                PMP::triangulate_and_refine_hole(Mesh, Border, std::back_inserter(Faces), std::back_inserter(Vertices));
                // A fill that yields no faces counts as a failure.
                Filled += Faces.empty() ? 0 : 1;
            }
        });
        State.SetIterationTime(Seconds);
        GFigures.CgalSeconds = std::min(GFigures.CgalSeconds, Seconds);
        GFigures.CgalFilled = Filled;
        int32_t BorderEdges = 0;
        for (const auto Edge : Mesh.edges())
            BorderEdges += Mesh.is_border(Edge) ? 1 : 0;
        GFigures.CgalBoundaryLeft = BorderEdges - Input.OriginalBoundaryEdges;
        // A total for the filled mesh, with no figure for the input taken off, unlike our bowtie
        // count.
        GFigures.CgalNonManifold = 0;
        for (const auto Vertex : Mesh.vertices())
            GFigures.CgalNonManifold += CGAL::Polygon_mesh_processing::is_non_manifold_vertex(Vertex, Mesh) ? 1 : 0;
    }
}

constexpr int32_t SheetCells = 200; // 200 x 200 quads, 80 000 triangles

// Heights stay between -3 and 3. Besides shaping the sheet, this is the surface that Stray
// measures against, so both follow any change here.
double SheetHeight(double X, double Y) { return 3.0 * std::sin(X * 0.07) * std::cos(Y * 0.05); }

/** The wavy sheet with a disc of about 5 000 triangles cut out of its middle, and that disc's border. */
struct FHoledSheet
{
    FDynamicMesh3 Mesh;
    FEdgeLoop Hole;
};

const FHoledSheet& HoledSheet()
{
    static const FHoledSheet Sheet = [] {
        FHoledSheet Out;
        // Vertices go in row by row, so vertex (X, Y) has id Y * 201 + X. Those inside the disc
        // stay in the mesh without triangles, which keeps the ids free of gaps.
        for (int32_t Y = 0; Y <= SheetCells; ++Y)
            for (int32_t X = 0; X <= SheetCells; ++X)
                Out.Mesh.AppendVertex(FVector3d(X, Y, SheetHeight(X, Y)));
        // A circle of 2500 unit cells has radius sqrt(2500 / pi), about 28.2, and two triangles
        // per cell make the 5000.
        const double Radius = std::sqrt(2500.0 / M_PI);
        for (int32_t Y = 0; Y < SheetCells; ++Y)
            for (int32_t X = 0; X < SheetCells; ++X)
            {
                // Tests the cell's centre against the sheet's middle at (100, 100). Whole cells
                // are kept or dropped, so the hole has a stepped border.
                if (std::hypot(X + 0.5 - SheetCells / 2, Y + 0.5 - SheetCells / 2) < Radius)
                    continue;
                // The cell's corner with the lowest X and Y. For the first cell V is 0, and the
                // triangles are (0, 1, 202) and (0, 202, 201), sharing the diagonal.
                const int32_t V = Y * (SheetCells + 1) + X;
                Out.Mesh.AppendTriangle(V, V + 1, V + SheetCells + 2);
                Out.Mesh.AppendTriangle(V, V + SheetCells + 2, V + SheetCells + 1);
            }
        FMeshBoundaryLoops Loops(&Out.Mesh);
        // The sheet's outer border has 4 x 200 = 800 vertices, so the shorter loop is the hole.
        for (const FEdgeLoop& Loop : Loops.Loops)
            if (Loop.GetVertexCount() < 4 * SheetCells)
                Out.Hole = Loop;
        return Out;
    }();
    return Sheet;
}

// Best times and latest checks for the large hole, with the same "not run" values as FFigures.
struct FLargeHoleFigures
{
    double Ours = 1e30, CgalRefine = 1e30, CgalFair = 1e30;
    size_t OursTriangles = 0, CgalRefineTriangles = 0, CgalFairTriangles = 0;
    double OursStray = -1, CgalFairStray = -1;
    bool bOursClosed = false;
} GLarge;

// Measured straight up or down at the point's X and Y, not as the shortest distance to the
// surface. A template, because it takes our vectors and CGAL's points alike.
template <typename PointType> double Stray(const PointType& P) { return std::abs(P[2] - SheetHeight(P[0], P[1])); }

/** Ours at the tool's default settings: FSmoothHoleFillOptions as it comes (held to the hole,
    interior smoothness 0.2, density 1). */
void BM_OursSmoothFillLargeHole(benchmark::State& State)
{
    for (auto _ : State)
    {
        // The sheet itself is built on the first call, which also falls outside the timed part.
        FDynamicMesh3 Mesh = HoledSheet().Mesh;
        FMeshHoleFill Fill(&Mesh);
        Fill.Options.FillType = EHoleFillType::Smooth;
        FMeshHoleFillResult Result;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { Result = Fill.Fill({HoledSheet().Hole}); });
        State.SetIterationTime(Seconds);
        GLarge.Ours = std::min(GLarge.Ours, Seconds);
        GLarge.OursTriangles = Result.NewTriangles.size();
        // Closed means one fill reported and the boundary shorter by exactly the hole's edges,
        // which leaves the 800 of the outer border.
        GLarge.bOursClosed = Result.FilledCount == 1 && CountBoundaryEdges(Mesh) == CountBoundaryEdges(HoledSheet().Mesh) - HoledSheet().Hole.GetEdgeCount();
        // The largest distance over all vertices. Original vertices still in place add 0, so the
        // fill's own vertices decide it; points inside triangles are not sampled.
        GLarge.OursStray = 0;
        for (const int32_t V : Mesh.VertexIndicesItr())
            GLarge.OursStray = std::max(GLarge.OursStray, Stray(Mesh.GetVertex(V)));
    }
}

/** The border halfedge of the sheet's hole in CGAL's copy of it. */
FCgalMesh::Halfedge_index CgalHoleBorder(const FCgalMesh& Mesh)
{
    // Surface_mesh vertex i is our i-th valid vertex; the sheet has no removed vertices.
    const FCgalMesh::Vertex_index Vertex{static_cast<uint32_t>(HoledSheet().Hole.Vertices[0])};
    // Looks for a halfedge that has no face and ends at the loop's first vertex.
    for (const auto Halfedge : CGAL::halfedges_around_target(Vertex, Mesh))
        if (Mesh.is_border(Halfedge))
            return Halfedge;
    // A default index is CGAL's invalid one, returned when no border is found.
    return FCgalMesh::Halfedge_index();
}

/** One CGAL fill of the sheet's hole in a fresh copy: the filled copy, its time and its new faces. */
struct FCgalHoleFill
{
    FCgalMesh Mesh;
    double Seconds = 0;
    size_t Triangles = 0;
};

// Does the untimed set-up for both CGAL variants, so they differ only in the fill passed in, which
// receives the mesh, the border and two output iterators.
template <typename FFill>
FCgalHoleFill RunCgalHoleFill(FFill&& Fill)
{
    FCgalHoleFill Run{GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(HoledSheet().Mesh)};
    // Looked up in this run's own copy, the mesh about to be filled.
    const auto Border = CgalHoleBorder(Run.Mesh);
    std::vector<FCgalMesh::Face_index> Faces;
    std::vector<FCgalMesh::Vertex_index> Vertices;
    Run.Seconds = GeometryBenchmarks::TimeSeconds(
        [&] { Fill(Run.Mesh, Border, std::back_inserter(Faces), std::back_inserter(Vertices)); });
    // Counts the faces the fill reported, those from refinement included.
    Run.Triangles = Faces.size();
    return Run;
}

void BM_CgalRefineLargeHole(benchmark::State& State)
{
    for (auto _ : State)
    {
        // The CGAL function is a template and cannot be passed by name alone, so a generic lambda
        // wraps it.
        const FCgalHoleFill Run = RunCgalHoleFill([](auto& Mesh, auto Border, auto Faces, auto Vertices)
                                                  { PMP::triangulate_and_refine_hole(Mesh, Border, Faces, Vertices); });
        State.SetIterationTime(Run.Seconds);
        GLarge.CgalRefine = std::min(GLarge.CgalRefine, Run.Seconds);
        GLarge.CgalRefineTriangles = Run.Triangles;
    }
}

#if QELMARK_HAVE_CGAL_FAIRING
void BM_CgalRefineAndFairLargeHole(benchmark::State& State)
{
    for (auto _ : State)
    {
        const FCgalHoleFill Run = RunCgalHoleFill([](auto& Mesh, auto Border, auto Faces, auto Vertices)
                                                  { PMP::triangulate_refine_and_fair_hole(Mesh, Border, Faces, Vertices); });
        State.SetIterationTime(Run.Seconds);
        GLarge.CgalFair = std::min(GLarge.CgalFair, Run.Seconds);
        GLarge.CgalFairTriangles = Run.Triangles;
        // The same measure as for our fill, so the two distances can be divided in the summary.
        GLarge.CgalFairStray = 0;
        for (const auto V : Run.Mesh.vertices())
            GLarge.CgalFairStray = std::max(GLarge.CgalFairStray, Stray(Run.Mesh.point(V)));
    }
}
// Registered here because the function exists only when fairing is built in.
BENCHMARK(BM_CgalRefineAndFairLargeHole)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

void PrintLargeHoleSummary()
{
    const FLargeHoleFigures& F = GLarge;
    // Still at its starting value, so our benchmark did not run and there is nothing to compare.
    if (F.Ours > 1e29)
        return;
    std::printf("\nSmooth fill of one %d-edge hole in a wavy sheet, best times:\n", HoledSheet().Hole.GetEdgeCount());
    std::printf("  ours: %.1f ms, %zu triangles, closed %s, largest distance from the sheet's surface %.3f\n", F.Ours * 1e3, F.OursTriangles,
                F.bOursClosed ? "yes" : "NO", F.OursStray);
    if (F.CgalRefine < 1e29)
        std::printf("  CGAL triangulate_and_refine_hole (no fairing): %.1f ms, %zu triangles, ratio ours / CGAL: %.2f\n", F.CgalRefine * 1e3,
                    F.CgalRefineTriangles, F.Ours / F.CgalRefine);
    if (F.CgalFair < 1e29)
    {
        std::printf("  CGAL triangulate_refine_and_fair_hole: %.1f ms, %zu triangles, largest distance %.3f, ratio ours / CGAL: %.2f\n",
                    F.CgalFair * 1e3, F.CgalFairTriangles, F.CgalFairStray, F.Ours / F.CgalFair);
        // Below 1 is in our favour: 30 ms against 40 ms gives 0.75. The goal needs both ratios at
        // 1 or less and a closed hole, so 0.90 in time with 1.10 in distance is "not met".
        const double TimeRatio = F.Ours / F.CgalFair, StrayRatio = F.OursStray / F.CgalFairStray;
        std::printf("  goal (time and distance at most 1 x CGAL's): time %.2f x, distance %.2f x: %s\n", TimeRatio, StrayRatio,
                    TimeRatio <= 1.0 && StrayRatio <= 1.0 && F.bOursClosed ? "met" : "not met");
    }
    else
        std::printf("  CGAL triangulate_refine_and_fair_hole: not built (CGAL's Eigen support was not found)\n");
}

void PrintSummary()
{
    // Comes first because the check below returns early when the bunny benchmark was filtered out,
    // and the large hole should still be reported.
    PrintLargeHoleSummary();
    const FFigures& F = GFigures;
    if (F.OursSeconds > 1e29)
        return;
    std::printf("\nHole fill of %zu holes cut into the bunny (%d triangles), best times:\n", Scan().Holes.size(), Scan().Mesh.TriangleCount());
    std::printf("  ours, smooth: %.1f ms (budget 200 ms), %d filled, %d new boundary edges left, %d new bowtie vertices\n",
                F.OursSeconds * 1e3, F.OursFilled, F.OursBoundaryLeft, F.OursBowties);
    std::printf("  CGAL triangulate_and_refine_hole: %.1f ms, %d filled, %d new boundary edges left, %d non-manifold vertices\n",
                F.CgalSeconds * 1e3, F.CgalFilled, F.CgalBoundaryLeft, F.CgalNonManifold);
    std::printf("  ratio ours / CGAL: %.2f\n", F.OursSeconds / F.CgalSeconds);
}
} // namespace

// Manual time is what makes the library use the values given to SetIterationTime. The summary
// keeps the best of the iterations rather than their mean.
BENCHMARK(BM_OursSmoothHoleFill)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalTriangulateAndRefineHole)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSmoothFillLargeHole)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalRefineLargeHole)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The summary is handed over as a function because its figures exist only after the benchmarks
    // have run.
    return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary);
}
