// Frame times of a 1280x720 window drawing a two-million-triangle mesh: an idle frame (nothing
// changed), a frame after the vertex positions moved (partial update), and a frame after a full mesh
// update (the render buffers rebuilt and uploaded). Runs on a private Xvfb server; without one it says
// so and exits.

#include "Actors/DynamicMeshActor.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Generators/SphereGenerator.h"
#include "OpenGLRenderer.h"
#include "XvfbDisplay.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>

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

void BM_IdleFrame(benchmark::State& State)
{
    for (auto _ : State)
    {
        DrawFrame();
    }
    State.counters["triangles"] = double(GScene->Mesh->GetMesh()->TriangleCount());
}

void BM_FrameAfterPositionUpdate(benchmark::State& State)
{
    for (auto _ : State)
    {
        GScene->Mesh->FastNotifyPositionsUpdated();
        DrawFrame();
    }
}

void BM_FrameAfterFullMeshUpdate(benchmark::State& State)
{
    for (auto _ : State)
    {
        GScene->Mesh->NotifyMeshUpdated();
        DrawFrame();
    }
}
} // namespace

BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameAfterPositionUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FrameAfterFullMeshUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GScene = nullptr;
    Scene.Application->Shutdown();
    return 0;
}
