#include "OpenGLRenderer.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/Viewport.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMeshSceneProxy.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GLResources.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "Rendering/RenderCommands.h"

#include <algorithm>
#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogOpenGLRenderer, Log, All);

namespace
{
FOpenGLRenderer* GRenderer = nullptr;

FMeshRenderBuildOptions OptionsFor(UBaseDynamicMeshComponent* Component)
{
    FMeshRenderBuildOptions Options;
    Options.bFlatShading = Component->GetFlatShadingEnabled();
    Options.ColorMode = Component->GetColorOverrideMode();
    Options.ConstantColor = Component->GetConstantOverrideColor();
    Options.ColorSpace = Component->GetVertexColorSpaceTransformMode();
    if (auto* MeshComponent = Cast<UDynamicMeshComponent>(Component))
    {
        Options.SecondaryFilter = MeshComponent->GetSecondaryTriangleFilter();
    }
    return Options;
}

struct FViewModeName
{
    const char* Name;
    EViewModeIndex Mode;
};
const FViewModeName ViewModeNames[] = {
    {"lit", EViewModeIndex::Lit},
    {"unlit", EViewModeIndex::Unlit},
    {"wireframe", EViewModeIndex::Wireframe},
    {"lit_detaillighting", EViewModeIndex::DetailLighting},
    {"lightingonly", EViewModeIndex::LightingOnly},
    {"basecolor", EViewModeIndex::BaseColor},
    {"normal", EViewModeIndex::Normal},
    {"collisionpawn", EViewModeIndex::CollisionPawn},
    {"collisionvis", EViewModeIndex::CollisionVisibility},
};
} // namespace

FOpenGLRenderer::FOpenGLRenderer() : GL(std::make_unique<FGLResources>())
{
}

FOpenGLRenderer::~FOpenGLRenderer()
{
    if (GRenderer == this)
    {
        GRenderer = nullptr;
    }
}

FOpenGLRenderer* FOpenGLRenderer::Get()
{
    return GRenderer;
}

bool FOpenGLRenderer::Initialize(UWorld* InWorld)
{
    if (!GL->Initialize())
    {
        UE_LOG(LogOpenGLRenderer, Error, "The OpenGL programs could not be built");
        return false;
    }
    World = InWorld;
    if (World)
    {
        World->Scene = this;
    }
    GRenderer = this;
    UDynamicMeshComponent::SceneProxyFactory = [](UDynamicMeshComponent* Component) -> FPrimitiveSceneProxy* {
        return new FDynamicMeshSceneProxy(Component, OptionsFor(Component));
    };
    RegisterConsoleCommands();
    return true;
}

void FOpenGLRenderer::RegisterConsoleCommands()
{
    ConsoleCommandIds.push_back(IConsoleManager::Get().RegisterConsoleCommand(
        "viewmode", "Switches the view mode (lit, unlit, wireframe, lit_detaillighting, lightingonly, basecolor, normal, ...)",
        [this](const std::vector<FString>& Arguments) {
            if (!Arguments.empty() && !SetViewModeByName(Arguments.front()))
            {
                UE_LOG(LogOpenGLRenderer, Warning, "Unknown view mode '%s'", Arguments.front().c_str());
            }
        }));
}

bool FOpenGLRenderer::SetViewModeByName(const FString& Name)
{
    for (const FViewModeName& Entry : ViewModeNames)
    {
        if (FString(Name).ToLower() == Entry.Name)
        {
            ViewMode = Entry.Mode;
            return true;
        }
    }
    return false;
}

void FOpenGLRenderer::Shutdown(UWorld* InWorld)
{
    for (const FProxyEntry& Entry : Proxies)
    {
        Entry.Component->SceneProxy = nullptr;
        if (auto* Mesh = Cast<UBaseDynamicMeshComponent>(Entry.Component))
        {
            Mesh->RenderProxy = nullptr;
        }
        FPrimitiveSceneProxy* Proxy = Entry.Proxy;
        ENQUEUE_RENDER_COMMAND(ReleaseProxy)([Proxy](FRHICommandListImmediate&) {
            Proxy->ReleaseResources();
            delete Proxy;
        });
    }
    Proxies.clear();
    FlushRenderingCommands();
    GL->Release();
    for (const int32 Id : ConsoleCommandIds)
    {
        IConsoleManager::Get().UnregisterConsoleObject(Id);
    }
    ConsoleCommandIds.clear();
    UDynamicMeshComponent::SceneProxyFactory = nullptr;
    if (InWorld && InWorld->Scene == this)
    {
        InWorld->Scene = nullptr;
    }
    World = nullptr;
    if (GRenderer == this)
    {
        GRenderer = nullptr;
    }
}

void FOpenGLRenderer::AddPrimitive(UPrimitiveComponent* Primitive)
{
    FPrimitiveSceneProxy* Proxy = Primitive->CreateSceneProxy();
    if (!Proxy)
    {
        return;
    }
    Primitive->SceneProxy = Proxy;
    if (auto* Mesh = Cast<UBaseDynamicMeshComponent>(Primitive))
    {
        Mesh->RenderProxy = static_cast<FDynamicMeshSceneProxy*>(Proxy);
    }
    Proxies.push_back({Primitive, Proxy});
}

void FOpenGLRenderer::RemovePrimitive(UPrimitiveComponent* Primitive)
{
    const auto Found = std::find_if(Proxies.begin(), Proxies.end(), [Primitive](const FProxyEntry& Entry) {
        return Entry.Component == Primitive;
    });
    if (Found == Proxies.end())
    {
        return;
    }
    FPrimitiveSceneProxy* Proxy = Found->Proxy;
    Proxies.erase(Found);
    Primitive->SceneProxy = nullptr;
    if (auto* Mesh = Cast<UBaseDynamicMeshComponent>(Primitive))
    {
        Mesh->RenderProxy = nullptr;
    }
    // After any upload still queued for it.
    ENQUEUE_RENDER_COMMAND(ReleaseProxy)([Proxy](FRHICommandListImmediate&) {
        Proxy->ReleaseResources();
        delete Proxy;
    });
}

void FOpenGLRenderer::UpdatePrimitiveTransform(UPrimitiveComponent* Primitive)
{
    if (Primitive->SceneProxy)
    {
        Primitive->SceneProxy->LocalToWorld = Primitive->GetComponentTransform().ToMatrixWithScale();
    }
}

void FOpenGLRenderer::RequestPixelCapture(const FIntRect& Rect, FPixelCaptureCallback Callback)
{
    if (Callback)
    {
        Captures.push_back({Rect, std::move(Callback)});
    }
}

void FOpenGLRenderer::ResolveView(UGameViewportClient* ViewportClient, FIntPoint Size)
{
    FSceneViewDesc View = LastView;
    View.ViewportSize = Size;
    if (!(ViewProvider && ViewProvider(View)))
    {
        UWorld* ViewWorld = ViewportClient ? ViewportClient->GetWorld() : World;
        if (APlayerController* Player = ViewWorld ? ViewWorld->GetFirstPlayerController() : nullptr)
        {
            Player->GetActorEyesViewPoint(View.Location, View.Rotation);
            if (Player->PlayerCameraManager)
            {
                View.FOVDegrees = Player->PlayerCameraManager->GetFOVAngle();
            }
        }
    }
    View.ViewportSize = Size;
    LastView = View;
}

void FOpenGLRenderer::DrawFrame(UGameViewportClient* ViewportClient)
{
    FViewport* Viewport = ViewportClient ? ViewportClient->Viewport : nullptr;
    if (!Viewport)
    {
        LineBatch.Clear();
        return;
    }
    const FIntPoint Size = Viewport->GetSizeXY();
    if (Size.X <= 0 || Size.Y <= 0)
    {
        LineBatch.Clear();
        return;  // minimised
    }
    Viewport->MakeCurrent();
    ResolveView(ViewportClient, Size);
    FlushRenderingCommands();

    FMeshDrawContext Context;
    Context.WorldToClip = ToOpenGLClip(LastView.GetViewProjectionMatrix());
    Context.CameraLocation = LastView.Location;
    Context.ViewMode = ViewMode;
    Context.GL = GL.get();

    glViewport(0, 0, Size.X, Size.Y);
    glClearColor(BackgroundColor.R, BackgroundColor.G, BackgroundColor.B, 1.0f);
    glClearDepth(0.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    glUseProgram(GL->Mesh.Program);
    glUniform1i(GL->Mesh.ViewMode, int(ViewMode));
    glUniform3f(GL->Mesh.CameraPos, float(LastView.Location.X), float(LastView.Location.Y), float(LastView.Location.Z));
    glUniform4f(GL->Mesh.WireColor, 0.05f, 0.05f, 0.05f, 1.0f);
    for (const FProxyEntry& Entry : Proxies)
    {
        Entry.Proxy->bVisible = Entry.Component->IsVisible();
        Entry.Proxy->Draw(Context, false);
    }
    if (Grid.bVisible)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        GL->DrawGrid(Context, Grid);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glUseProgram(GL->Mesh.Program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const FProxyEntry& Entry : Proxies)
    {
        Entry.Proxy->Draw(Context, true);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    GL->DrawLines(Context, LineBatch, Size);
    LineBatch.Clear();
    glBindVertexArray(0);
    glUseProgram(0);

    FApplicationWindowHooks::Get().RunOverlayDrawCallbacks(Size);
    RunCaptures(Size);
    Viewport->Present();
}

void FOpenGLRenderer::RunCaptures(FIntPoint Size)
{
    if (Captures.empty())
    {
        return;
    }
    // Callbacks may ask for the next frame's capture; those wait for it.
    RunningCaptures.swap(Captures);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (FCaptureRequest& Request : RunningCaptures)
    {
        const int32 X0 = std::clamp(Request.Rect.Min.X, 0, Size.X);
        const int32 Y0 = std::clamp(Request.Rect.Min.Y, 0, Size.Y);
        const int32 X1 = std::clamp(Request.Rect.Max.X, X0, Size.X);
        const int32 Y1 = std::clamp(Request.Rect.Max.Y, Y0, Size.Y);
        const FIntPoint CaptureSize(X1 - X0, Y1 - Y0);
        std::vector<FColor> Pixels(size_t(CaptureSize.X) * size_t(CaptureSize.Y));
        if (!Pixels.empty())
        {
            CaptureScratch.resize(Pixels.size() * 4);
            // OpenGL rows start at the bottom; captures list the top row first.
            glReadPixels(X0, Size.Y - Y1, CaptureSize.X, CaptureSize.Y, GL_BGRA, GL_UNSIGNED_BYTE, CaptureScratch.data());
            for (int32 Row = 0; Row < CaptureSize.Y; ++Row)
            {
                const uint8* Source = &CaptureScratch[size_t(CaptureSize.Y - 1 - Row) * size_t(CaptureSize.X) * 4];
                std::memcpy(&Pixels[size_t(Row) * size_t(CaptureSize.X)], Source, size_t(CaptureSize.X) * 4);
            }
        }
        Request.Callback(Pixels, CaptureSize);
    }
    RunningCaptures.clear();
}
