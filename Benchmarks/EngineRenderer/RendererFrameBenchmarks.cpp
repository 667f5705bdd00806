// Frame times of a 1280x720 window drawing a two-million-triangle mesh: an idle frame (nothing
// changed, with and without the wireframe overlay), a frame after the vertex positions moved (partial
// update), a frame after a stamp-sized topology edit (the changed triangles' slots and their render
// vertices rewritten and uploaded), and a frame after a full mesh update (the render buffers rebuilt
// and uploaded); and the CPU side of those updates alone, with the ratio of the topology update to the
// full rebuild it replaces. Frames also report the work they gave the GL. Runs on a private Xvfb
// server; without one it says so and exits.

#include "Actors/DynamicMeshActor.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "BenchmarkRatios.h"
#include "Generators/SphereGenerator.h"
#include "MeshRenderBuffers.h"
#include "OpenGLRenderer.h"
#include "XvfbDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
struct FRendererScene
{
    std::unique_ptr<FEngineApplication> Application;
    UDynamicMeshComponent* Mesh = nullptr;
};
FRendererScene* GScene = nullptr;

// 2 * NumTheta * (NumPhi - 2) triangles: two million.
UE::Geometry::FDynamicMesh3 MakeTwoMillionTriangleSphere()
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 200.0;
    Sphere.NumPhi = 1002;
    Sphere.NumTheta = 1000;
    return UE::Geometry::FDynamicMesh3(&Sphere.Generate());
}

bool StartScene(FRendererScene& Scene)
{
    FWindowSettings Window;
    Window.Size = FIntPoint(1280, 720);
    auto Platform = FGlfwApplicationPlatform::Create(Window);
    if (!Platform)
    {
        return false;
    }
    auto RendererOwner = std::make_unique<FOpenGLRenderer>();
    FOpenGLRenderer* Renderer = RendererOwner.get();
    Scene.Application = std::make_unique<FEngineApplication>(FApplicationSettings(), std::move(RendererOwner), std::move(Platform));
    if (!Scene.Application->Startup())
    {
        return false;
    }
    // The whole sphere fills most of the view, so every triangle is rasterised.
    Renderer->ViewProvider = [](FSceneViewDesc& View) {
        View.Location = FVector(-600, 0, 0);
        View.Rotation = FRotator(0, 0, 0);
        View.FOVDegrees = 60;
        return true;
    };
    ADynamicMeshActor* Actor = Scene.Application->GetWorld()->SpawnActor<ADynamicMeshActor>();
    if (!Actor)
    {
        return false;
    }
    Scene.Mesh = Actor->GetDynamicMeshComponent();
    Scene.Mesh->SetMesh(MakeTwoMillionTriangleSphere());
    Scene.Application->RunFrames(2);
    return Scene.Mesh->GetMesh()->TriangleCount() == 2000000;
}

// One application frame, waited for until the GPU has finished it.
void DrawFrame()
{
    GScene->Application->TickFrame();
    glFinish();
}

// The work one more frame gives the GL (counted by the driver's pipeline statistics, when it keeps
// them): vertex shader runs, primitives submitted and fragment shader runs, per frame.
void CountFrameWork(benchmark::State& State, const std::function<void()>& BeforeFrame)
{
    if (!epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query"))
    {
        return;
    }
    const GLenum Targets[] = {GL_VERTEX_SHADER_INVOCATIONS_ARB, GL_PRIMITIVES_SUBMITTED_ARB, GL_FRAGMENT_SHADER_INVOCATIONS_ARB};
    const char* Names[] = {"vertex_shader_runs", "primitives", "fragment_shader_runs"};
    GLuint Queries[3];
    glGenQueries(3, Queries);
    if (BeforeFrame)
    {
        BeforeFrame();
    }
    for (int32 Index = 0; Index < 3; ++Index)
    {
        glBeginQuery(Targets[Index], Queries[Index]);
    }
    DrawFrame();
    for (int32 Index = 0; Index < 3; ++Index)
    {
        glEndQuery(Targets[Index]);
        GLuint64 Value = 0;
        glGetQueryObjectui64v(Queries[Index], GL_QUERY_RESULT, &Value);
        State.counters[Names[Index]] = double(Value);
    }
    glDeleteQueries(3, Queries);
}

void BM_IdleFrame(benchmark::State& State)
{
    for (auto _ : State)
    {
        DrawFrame();
    }
    State.counters["triangles"] = double(GScene->Mesh->GetMesh()->TriangleCount());
    CountFrameWork(State, nullptr);
}

// The same idle frame with the wireframe overlay drawn over the surface.
void BM_IdleFrameWithWireframe(benchmark::State& State)
{
    GScene->Mesh->SetEnableWireframeRenderPass(true);
    GScene->Application->RunFrames(2);
    for (auto _ : State)
    {
        DrawFrame();
    }
    CountFrameWork(State, nullptr);
    GScene->Mesh->SetEnableWireframeRenderPass(false);
    GScene->Application->RunFrames(2);
}

void BM_FrameAfterPositionUpdate(benchmark::State& State)
{
    for (auto _ : State)
    {
        GScene->Mesh->FastNotifyPositionsUpdated();
        DrawFrame();
    }
    CountFrameWork(State, [] { GScene->Mesh->FastNotifyPositionsUpdated(); });
}

void BM_FrameAfterFullMeshUpdate(benchmark::State& State)
{
    for (auto _ : State)
    {
        GScene->Mesh->NotifyMeshUpdated();
        DrawFrame();
    }
    CountFrameWork(State, [] { GScene->Mesh->NotifyMeshUpdated(); });
}
/** A stamp's worth of remeshing that undoes itself when made twice: flips of edges, no two in one
    triangle, in a patch of about two per cent of the sphere facing the camera. */
struct FFlipPatch
{
    std::vector<int32> Edges;
    std::vector<int32> Triangles;
    std::vector<int32> Vertices;

    explicit FFlipPatch(const UE::Geometry::FDynamicMesh3& Mesh)
    {
        std::vector<bool> Used(size_t(Mesh.MaxTriangleID()), false);
        for (const int32 EdgeID : Mesh.EdgeIndicesItr())
        {
            const UE::Geometry::FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
            const UE::Geometry::FIndex2i Sides = Mesh.GetEdgeT(EdgeID);
            const FVector3d Middle = 0.5 * (Mesh.GetVertex(Ends.A) + Mesh.GetVertex(Ends.B));
            if (Sides.B < 0 || Middle.X > -192.0 || Used[size_t(Sides.A)] || Used[size_t(Sides.B)])
                continue;
            Used[size_t(Sides.A)] = Used[size_t(Sides.B)] = true;
            Edges.push_back(EdgeID);
            Triangles.insert(Triangles.end(), {Sides.A, Sides.B});
        }
        for (const int32 TriangleID : Triangles)
        {
            const UE::Geometry::FIndex3i Corners = Mesh.GetTriangle(TriangleID);
            Vertices.insert(Vertices.end(), {Corners.A, Corners.B, Corners.C});
        }
    }
    void Flip(UE::Geometry::FDynamicMesh3& Mesh) const
    {
        UE::Geometry::FEdgeFlipInfo Info;
        for (const int32 EdgeID : Edges)
            Mesh.FlipEdge(EdgeID, Info);
    }
};

void BM_FrameAfterTopologyUpdate(benchmark::State& State)
{
    UE::Geometry::FDynamicMesh3& Mesh = *GScene->Mesh->GetMesh();
    const FFlipPatch Patch(Mesh);
    for (auto _ : State)
    {
        Patch.Flip(Mesh);
        GScene->Mesh->FastNotifyTrianglesUpdated(Patch.Triangles, Patch.Vertices);
        DrawFrame();
    }
    if (State.iterations() % 2 != 0)
    {
        Patch.Flip(Mesh);
        GScene->Mesh->FastNotifyTrianglesUpdated(Patch.Triangles, Patch.Vertices);
    }
    State.counters["changed_triangles"] = double(Patch.Triangles.size());
    State.counters["full_updates"] = double(GScene->Mesh->GetFullUpdateCount());
}

// The CPU side of a full update and of a position update alone, without drawing.
void BM_BuildRenderBuffers(benchmark::State& State)
{
    FMeshRenderBuffers Buffers;
    for (auto _ : State)
    {
        Buffers.Build(*GScene->Mesh->GetMesh(), FMeshRenderBuildOptions());
    }
    State.counters["render_vertices"] = double(Buffers.GetVertexCount());
}

void BM_UpdateRenderBufferPositions(benchmark::State& State)
{
    FMeshRenderBuffers Buffers;
    Buffers.Build(*GScene->Mesh->GetMesh(), FMeshRenderBuildOptions());
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Buffers.UpdateVertexData(*GScene->Mesh->GetMesh(), FMeshRenderBuildOptions(),
                                                          EMeshRenderAttributeFlags::Positions));
    }
}

// The CPU side of the topology update: the patch's slots and render vertices rewritten (its flips
// are outside the timing).
void BM_UpdateRenderBufferTriangles(benchmark::State& State)
{
    UE::Geometry::FDynamicMesh3& Mesh = *GScene->Mesh->GetMesh();
    const FFlipPatch Patch(Mesh);
    FMeshRenderBuffers Buffers;
    Buffers.Build(Mesh, FMeshRenderBuildOptions());
    bool bUpdated = true;
    for (auto _ : State)
    {
        State.PauseTiming();
        Patch.Flip(Mesh);
        State.ResumeTiming();
        FMeshRenderDirty Dirty;
        bUpdated = Buffers.UpdateTriangles(Mesh, FMeshRenderBuildOptions(), Patch.Triangles, Patch.Vertices, Dirty) && bUpdated;
    }
    if (State.iterations() % 2 != 0)
        Patch.Flip(Mesh);
    if (!bUpdated)
        State.SkipWithError("the topology update fell back to a build");
    State.counters["changed_triangles"] = double(Patch.Triangles.size());
}
} // namespace

BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_IdleFrameWithWireframe)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameAfterPositionUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameAfterTopologyUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameAfterFullMeshUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BuildRenderBuffers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_UpdateRenderBufferPositions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_UpdateRenderBufferTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        std::printf("EngineRendererBenchmarks: no Xvfb server could be started (/usr/bin/Xvfb); nothing measured.\n");
        return 0;
    }
    FRendererScene Scene;
    if (!StartScene(Scene))
    {
        std::printf("EngineRendererBenchmarks: no OpenGL 3.3 window or scene could be made; nothing measured.\n");
        return 0;
    }
    GScene = &Scene;
    // A stamp's topology update should cost a small part of the rebuild it replaces.
    QelmarkBench::FRatioReporter Reporter({{"BM_UpdateRenderBufferTriangles", "BM_BuildRenderBuffers", 0.1},
                                           {"BM_FrameAfterTopologyUpdate", "BM_FrameAfterFullMeshUpdate", 0.5}});
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintRatios();
    benchmark::Shutdown();
    GScene = nullptr;
    Scene.Application->Shutdown();
    return 0;
}
