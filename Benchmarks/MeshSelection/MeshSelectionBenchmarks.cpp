// The selection tool's costs on large meshes, against their budgets: a brush stamp (sphere and
// unwrap, from the hit to the updated selection) on a 2M-triangle mesh under 2 ms, a lasso over a
// 1280 × 720 view of the same mesh under 30 ms, and one-ring grow and contract of a 100k-triangle
// selection under 10 ms, with CGAL's expand_face_selection and reduce_face_selection on the same
// selection of the same mesh as the anchor; and the triangle-ID view of a 1024 × 1024 viewport over
// the mesh with a mask mapped onto it, under 50 ms. The mesh object has no actor here, so the highlight's
// buffer refresh (done by the renderer on the next frame) is not part of the stamp's time.

// CGAL first: the engine's assertion macros must not reach Boost's headers.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/selection.h>

#include "BenchmarkMeshes.h"

#include "Mechanics/PolyLassoMarqueeMechanic.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneObject.h"
#include "Selections/MeshFaceSelection.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/Selection/QKLassoPolygonTest.h"
#include "Tools/Selection/QKMeshSelectionTool.h"
#include "Async/ParallelFor.h"
#include "TriangleIdCapture.h"
#include "UObject/Package.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace
{
using namespace UE::Geometry;
using FKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FCgalMesh = CGAL::Surface_mesh<FKernel::Point_3>;

// Results shared by the whole run: the benchmarks write their best times and triangle counts here,
// and PrintSummary reads them once the runs are over.
struct FFigures
{
    // Times are in seconds. They start at 1e30 so that the first measured time wins the std::min;
    // a benchmark that does not run keeps that value.
    double LassoTest = 1e30, IdCapture = 1e30, MaskMapping = 1e30, SphereStamp = 1e30, UnwrapStamp = 1e30, Lasso = 1e30, Grow = 1e30, Contract = 1e30, CgalGrow = 1e30, CgalContract = 1e30;
    size_t MaskTriangles = 0, SphereTriangles = 0, UnwrapTriangles = 0, LassoTriangles = 0, Grown = 0, CgalGrown = 0;
} GFigures;

// The mesh is built on the first call and then shared by reference, so the tool, the containment
// test and both grow and contract pairs work on the same triangles with the same IDs.
const FDynamicMesh3& BigMesh()
{
    static const FDynamicMesh3 Mesh = GeometryBenchmarks::MakeBumpySphere(2'000'000);
    return Mesh;
}

/** A selection tool on a mesh object of BigMesh, camera 400 in front of the sphere looking at it. */
UQKMeshSelectionTool* MakeTool()
{
    // One tool serves the stamp and lasso benchmarks. The selection on its target therefore
    // survives from one iteration and one benchmark to the next, which is why each loop clears it
    // before timing.
    static UQKMeshSelectionTool* Tool = [] {
        auto* Object = NewObject<UDynamicMeshSO>(GetTransientPackage());
        Object->InitializeFromMesh(nullptr, BigMesh());
        auto* Made = NewObject<UQKMeshSelectionTool>(GetTransientPackage());
        Made->TargetSO = Object;
        Made->Settings = NewObject<UQKMeshSelectionToolProperties>(Made);
        Made->Settings->BrushSize.WorldSizeRange = FVector2D(2.0, 120.0); // 0.01 and 0.6 of the 200 extent
        Made->Settings->BrushSize.AdaptiveSize = 0.25f;
        Made->BrushROI = std::make_shared<FQKBrushROI>();
        Made->LocalEyePosition = FVector(-400, 0, 0);
        // The same eye point is used for the lasso's camera and the containment test's camera;
        // change them together, or the lasso figures no longer describe one view.
        Made->CameraState.Position = FVector(-400, 0, 0);
        return Made;
    }();
    return Tool;
}

// Finds the point that a stamp is centred on, by casting a ray into the target's own tree. On a
// miss the result stays as default-constructed, with none of its fields filled in.
FZVHitResult HitAtFront(UQKMeshSelectionTool* Tool)
{
    FZVHitResult Hit;
    Tool->TargetSO->ProcessMeshWithSpatial([&](const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree) {
        // The ray runs along +X from the camera's distance, 3 and 7 units off the axis. Its
        // direction has unit length, so Distance is a length in mesh units.
        const FRay3d Ray(FVector3d(-400, 3, 7), FVector3d(1, 0, 0));
        double Distance = 0;
        int32 Triangle = -1;
        FVector3d Barycentric;
        if (Tree.FindNearestHitTriangle(Ray, Distance, Triangle, Barycentric))
        {
            Hit.bIsHit = true;
            Hit.HitElementID = Triangle;
            Hit.HitPoint = Ray.PointAt(Distance);
            Hit.HitNormal = Mesh.GetTriNormal(Triangle);
        }
    });
    return Hit;
}

// Times one brush stamp from a ready hit to the updated selection. The hit is found once, outside
// the loop, so the ray cast is not in the figure.
void BM_Stamp(benchmark::State& State, bool bUnwrap)
{
    UQKMeshSelectionTool* Tool = MakeTool();
    const FZVHitResult Hit = HitAtFront(Tool);
    for (auto _ : State)
    {
        // Done outside the timed part, so every stamp starts from an empty selection and has the
        // same work to do.
        Tool->TargetSO->ClearElementSelection();
        // The set is seeded with the hit triangle, and handed first to the stamp and then to the
        // selection update.
        std::unordered_set<int32> Stamp{Hit.HitElementID};
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            if (bUnwrap)
                Tool->ApplyUnwrapStamp(Hit, Stamp);
            else
                Tool->ApplySphereStamp(Hit, Stamp);
            // Storing the set in the selection is timed too, because the budget runs up to the
            // updated selection.
            Tool->TargetSO->ModifyTriangleSelectionFromSet(Stamp, false);
        });
        // The registrations use manual time, so this value is what the library reports; the
        // clearing and set-up in the loop stay out of it.
        State.SetIterationTime(Seconds);
        (bUnwrap ? GFigures.UnwrapStamp : GFigures.SphereStamp) = std::min(bUnwrap ? GFigures.UnwrapStamp : GFigures.SphereStamp, Seconds);
        (bUnwrap ? GFigures.UnwrapTriangles : GFigures.SphereTriangles) = Stamp.size();
    }
}
void BM_SphereStamp(benchmark::State& State) { BM_Stamp(State, false); }
void BM_UnwrapStamp(benchmark::State& State) { BM_Stamp(State, true); }

void BM_Lasso(benchmark::State& State)
{
    UQKMeshSelectionTool* Tool = MakeTool();
    FCameraPolyLasso Lasso;
    Lasso.CameraState.Position = FVector(-400, 0, 0);
    Lasso.ViewportSize = FIntPoint(1280, 720);
    // A hand-drawn-like loop of 300 points over the middle of the 1280 × 720 view.
    for (int32 Index = 0; Index < 300; ++Index)
    {
        // The radius swings between 120 and 180 pixels in seven lobes around (640, 360), so the
        // loop stays inside the 720-pixel height. Index 0 gives radius 150 and the point (790,
        // 360).
        const double Angle = 2.0 * UE_DOUBLE_PI * Index / 300.0;
        const double Radius = 150.0 * (1.0 + 0.2 * std::sin(7 * Angle));
        Lasso.Polyline.push_back(FVector2D(640 + Radius * std::cos(Angle), 360 + Radius * std::sin(Angle)));
    }
    // Repeats the first point to close the polyline, which then holds 301 points.
    Lasso.Polyline.push_back(Lasso.Polyline.front());
    for (auto _ : State)
    {
        Tool->TargetSO->ClearElementSelection();
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] { Tool->OnLassoFinished(Lasso); });
        State.SetIterationTime(Seconds);
        GFigures.Lasso = std::min(GFigures.Lasso, Seconds);
        // The selection is read back after the clock has stopped, only to report its size.
        std::vector<int32> Selected;
        Tool->TargetSO->GetSelectedTriangles(Selected);
        GFigures.LassoTriangles = Selected.size();
    }
}

/** The lasso's geometry alone: every vertex projected into the 1280 × 720 view and tested against
    the same loop, without building or storing the selection. */
void BM_LassoContainment(benchmark::State& State)
{
    FViewCameraState Camera;
    Camera.Position = FVector(-400, 0, 0);
    // The same 300 points as in BM_Lasso; keep the two formulas alike, since the summary prints
    // this time as a part of the lasso's.
    std::vector<FVector2d> Loop;
    for (int32 Index = 0; Index < 300; ++Index)
    {
        const double Angle = 2.0 * UE_DOUBLE_PI * Index / 300.0;
        const double Radius = 150.0 * (1.0 + 0.2 * std::sin(7 * Angle));
        Loop.push_back(FVector2d(640 + Radius * std::cos(Angle), 360 + Radius * std::sin(Angle)));
    }
    const FDynamicMesh3& Mesh = BigMesh();
    // One whole int32 per vertex ID lets parallel blocks write their results without locking; the
    // packed bits of a std::vector<bool> would share words between neighbouring vertices.
    std::vector<int32> Inside(size_t(Mesh.MaxVertexID()), 0);
    for (auto _ : State)
    {
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            // The projection and the polygon test are built inside the timed part, so their set-up
            // cost counts.
            const QK::FLassoPixelProjection Projection(Camera, FIntPoint(1280, 720));
            const QK::FLassoPolygonTest Test(Loop);
            constexpr int32 Chunk = 1 << 14;
            // The block count is rounded up and the last block is cut at MaxVertexID. With 40000
            // IDs and blocks of 16384 there are 3 blocks, the last covering 32768 to 39999.
            ParallelFor((Mesh.MaxVertexID() + Chunk - 1) / Chunk, [&](int32 Block) {
                const int32 End = std::min(Mesh.MaxVertexID(), (Block + 1) * Chunk);
                for (int32 VertexID = Block * Chunk; VertexID < End; ++VertexID)
                {
                    FVector2d Pixel;
                    // The && keeps Contains from reading Pixel when the projection returns false.
                    Inside[size_t(VertexID)] = Projection.Project(Mesh.GetVertex(VertexID), Pixel) && Test.Contains(Pixel);
                }
            });
        });
        State.SetIterationTime(Seconds);
        GFigures.LassoTest = std::min(GFigures.LassoTest, Seconds);
    }
}

/** About 100k triangles: every triangle whose centroid lies within a ball on the sphere. */
std::vector<int32> HundredThousandSelection()
{
    std::vector<int32> Selected;
    const FDynamicMesh3& Mesh = BigMesh();
    // This visits all two million triangles, so the callers keep the result in a static. The test
    // is fixed, so both callers get the same start set.
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
        if ((Mesh.GetTriCentroid(TriangleID) - FVector3d(-100, 0, 0)).Size() < 55.0)
            Selected.push_back(TriangleID);
    return Selected;
}

// Times one ring of growth or contraction. Both directions share the static start set, since they
// run through this one function.
void BM_GrowContract(benchmark::State& State, bool bGrow)
{
    static const std::vector<int32> Start = HundredThousandSelection();
    for (auto _ : State)
    {
        // The operation changes the selection, so each iteration fills a new one, outside the
        // timed part.
        FMeshFaceSelection Selection(&BigMesh());
        Selection.Select(Start);
        std::vector<int32_t> Changed;
        // Changed receives the triangles the operation reports. For growth, their number is added
        // to the start size to give the grown total.
        const double Seconds = GeometryBenchmarks::TimeSeconds(
            [&] { Changed = bGrow ? Selection.ExpandToOneRing() : Selection.ContractBorderByOneRing(); });
        State.SetIterationTime(Seconds);
        double& Best = bGrow ? GFigures.Grow : GFigures.Contract;
        Best = std::min(Best, Seconds);
        if (bGrow)
            GFigures.Grown = Start.size() + Changed.size();
    }
    State.counters["selected"] = double(Start.size());
}
void BM_Grow(benchmark::State& State) { BM_GrowContract(State, true); }
void BM_Contract(benchmark::State& State) { BM_GrowContract(State, false); }

// The CGAL counterpart of BM_GrowContract, with the same start triangles and one ring, so that the
// summary can divide the two times.
void BM_CgalGrowContract(benchmark::State& State, bool bGrow)
{
    static const FCgalMesh Mesh = GeometryBenchmarks::ToSurfaceMesh<FCgalMesh>(BigMesh());
    static const std::vector<int32> Start = HundredThousandSelection();
    using FFace = FCgalMesh::Face_index;
    for (auto _ : State)
    {
        // A new copy each time gives a new property map. On a mesh that already had "f:selected",
        // add_property_map would return the existing map, with the last run's marks still in it.
        FCgalMesh Working = Mesh;
        auto Selected = Working.add_property_map<FFace, bool>("f:selected", false).first;
        std::vector<FFace> Faces;
        for (int32 TriangleID : Start)
        {
            // ToSurfaceMesh adds the faces in triangle-ID order of a compact mesh.
            Faces.push_back(FFace(uint32_t(TriangleID)));
            // CGAL takes the selection twice, as a list of faces and as a map of flags, so the two
            // must agree before the call.
            put(Selected, Faces.back(), true);
        }
        std::vector<FFace> Changed;
        const double Seconds = GeometryBenchmarks::TimeSeconds([&] {
            if (bGrow)
                CGAL::expand_face_selection(Faces, Working, 1, Selected, std::back_inserter(Changed));
            else
                CGAL::reduce_face_selection(Faces, Working, 1, Selected, std::back_inserter(Changed));
        });
        State.SetIterationTime(Seconds);
        double& Best = bGrow ? GFigures.CgalGrow : GFigures.CgalContract;
        Best = std::min(Best, Seconds);
        if (bGrow)
            GFigures.CgalGrown = Start.size() + Changed.size();
    }
}
void BM_CgalGrow(benchmark::State& State) { BM_CgalGrowContract(State, true); }
void BM_CgalContract(benchmark::State& State) { BM_CgalGrowContract(State, false); }

void BM_MaskToTriangles(benchmark::State& State)
{
    FSceneViewDesc View;
    View.Location = FVector(-400, 0, 0);
    View.FOVDegrees = 60.0f;
    View.ViewportSize = FIntPoint(1024, 1024);
    // One byte per pixel, row by row, at the size of the viewport: pixel (X, Y) is at Y * 1024 +
    // X. A disc of radius 200 around (500, 540) is set; (500, 739) is inside, while (500, 740),
    // exactly 200 away, is not.
    std::vector<uint8> Mask(1024 * 1024, 0);
    for (int32 Y = 0; Y < 1024; ++Y)
        for (int32 X = 0; X < 1024; ++X)
            Mask[size_t(Y) * 1024 + X] = (X - 500) * (X - 500) + (Y - 540) * (Y - 540) < 200 * 200 ? 255 : 0;
    for (auto _ : State)
    {
        FTriangleIdImage Image;
        std::vector<int32> Triangles;
        const double Capture = GeometryBenchmarks::TimeSeconds([&] { Image = CaptureTriangleIds(BigMesh(), FTransform::Identity, View); });
        const double Mapping = GeometryBenchmarks::TimeSeconds([&] { Triangles = MaskToTriangles(Image, Mask); });
        // The reported time is the sum of both stages, but their minima are kept apart, so the two
        // best times in the summary can come from different iterations.
        State.SetIterationTime(Capture + Mapping);
        GFigures.IdCapture = std::min(GFigures.IdCapture, Capture);
        GFigures.MaskMapping = std::min(GFigures.MaskMapping, Mapping);
        GFigures.MaskTriangles = Triangles.size();
    }
}

// Converts seconds to milliseconds. The ratios are our time over CGAL's, so 4 ms against 8 ms
// prints 0.50 and a value below 1 means ours is faster.
void PrintSummary()
{
    const FFigures& F = GFigures;
    std::printf("\nMesh selection on %d triangles (best times):\n", BigMesh().TriangleCount());
    std::printf("  mask to triangles, 1024 x 1024: ID view %.2f ms + mapping %.2f ms (budget 50 ms), %zu triangles\n",
                F.IdCapture * 1e3, F.MaskMapping * 1e3, F.MaskTriangles);
    std::printf("  sphere stamp: %.3f ms (budget 2 ms), %zu triangles\n", F.SphereStamp * 1e3, F.SphereTriangles);
    std::printf("  unwrap stamp: %.3f ms (budget 2 ms), %zu triangles\n", F.UnwrapStamp * 1e3, F.UnwrapTriangles);
    // The second time comes from BM_LassoContainment, a separate run over the same loop, and is
    // not measured inside the lasso itself.
    std::printf("  lasso: %.2f ms (budget 30 ms), %zu triangles; of it the projection and loop test of every vertex %.2f ms\n",
                F.Lasso * 1e3, F.LassoTriangles, F.LassoTest * 1e3);
    std::printf("  grow one ring: ours %.2f ms (budget 10 ms), CGAL expand_face_selection %.2f ms, ratio %.2f; %zu vs %zu triangles\n",
                F.Grow * 1e3, F.CgalGrow * 1e3, F.Grow / F.CgalGrow, F.Grown, F.CgalGrown);
    std::printf("  contract one ring: ours %.2f ms (budget 10 ms), CGAL reduce_face_selection %.2f ms, ratio %.2f\n",
                F.Contract * 1e3, F.CgalContract * 1e3, F.Contract / F.CgalContract);
}
} // namespace

// UseManualTime goes with the SetIterationTime call in each loop. The fixed iteration counts also
// set how many tries each best time is taken from.
BENCHMARK(BM_SphereStamp)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnwrapStamp)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lasso)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LassoContainment)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contract)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalGrow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskToTriangles)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalContract)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return GeometryBenchmarks::RunThenSummarise(argc, argv, PrintSummary);
}
