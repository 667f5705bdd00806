/*
 * Draws the primitives of a world with OpenGL, one frame per DrawFrame call. AddPrimitive pairs a
 * component with its scene proxy in Proxies, DrawFrame walks that list, and RemovePrimitive or
 * Shutdown takes entries out and has the proxy deleted by a render command, behind work queued
 * earlier. Captures and screenshots share one queue of requests, which DrawFrame serves in two
 * rounds, before and after the overlays. Initialize has to succeed before anything is drawn, and
 * Shutdown undoes the hooks it leaves in the world, the component factories, the console and the
 * frame delegate.
 */
#include "OpenGLRenderer.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/Viewport.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMeshSceneProxy.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GLResources.h"
#include "MeshComponentProxies.h"
#include "GameFramework/PlayerController.h"
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "Materials/Material.h"
#include "Misc/CoreDelegates.h"
#include "Rendering/RenderCommands.h"
#include "ScreenshotFiles.h"
#include "StatOverlayDrawer.h"

#include <algorithm>
#include <cstring>
#include <limits>

DEFINE_LOG_CATEGORY_STATIC(LogOpenGLRenderer, Log, All);

namespace
{
// Set at the end of a successful GL setup in Initialize; cleared by Shutdown or the destructor,
// but only while it still points to the renderer being torn down.
FOpenGLRenderer* GRenderer = nullptr;

// Materials whose wireframe switch is on when the proxy is built (the scene's, with its wireframe
// display on) get the cheap overlay; a switch turned on later falls back to the geometry stage.
bool MaterialsWantWireframe(UBaseDynamicMeshComponent* Component)
{
    // The lower bound of 1 means slot 0 is asked even when the component reports no materials.
    for (int32 Index = 0; Index < std::max(1, Component->GetNumMaterials()); ++Index)
    {
        if (FGLResources::WantsWireframe(Cast<UMaterial>(Component->GetRenderMaterial(Index))))
        {
            return true;
        }
    }
    return false;
}

// Gathers the component's settings at the moment the proxy factory runs for it.
FMeshRenderBuildOptions OptionsFor(UBaseDynamicMeshComponent* Component)
{
    FMeshRenderBuildOptions Options;
    Options.bFlatShading = Component->GetFlatShadingEnabled();
    // The overlay reads corner numbers from the vertices: much cheaper to draw than a geometry stage.
    Options.bCornerNumbers = Component->GetEnableWireframeRenderPass() || MaterialsWantWireframe(Component);
    Options.ColorMode = Component->GetColorOverrideMode();
    Options.ConstantColor = Component->GetConstantOverrideColor();
    Options.ColorSpace = Component->GetVertexColorSpaceTransformMode();
    // The secondary triangle filter exists only on the derived class; other components keep the
    // default of the options struct.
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
// Names must be lower case, because SetViewModeByName lowers the typed name before comparing. The
// first match wins, and two names may share a mode, as the two for CollisionVisibility do.
const FViewModeName ViewModeNames[] = {
    {"lit", EViewModeIndex::Lit},
    {"unlit", EViewModeIndex::Unlit},
    {"wireframe", EViewModeIndex::Wireframe},
    {"lit_detaillighting", EViewModeIndex::DetailLighting},
    {"lightingonly", EViewModeIndex::LightingOnly},
    {"basecolor", EViewModeIndex::BaseColor},
    {"normal", EViewModeIndex::Normal},
    {"collisionpawn", EViewModeIndex::CollisionPawn},
    {"collisionvisibility", EViewModeIndex::CollisionVisibility},
    {"collisionvis", EViewModeIndex::CollisionVisibility},
};
} // namespace

FOpenGLRenderer::FOpenGLRenderer() : GL(std::make_unique<FGLResources>()), StatDrawer(std::make_unique<FStatOverlayDrawer>())
{
}

// Leaves proxies, delegates and console commands alone. Shutdown must run first, since the
// registered lambdas hold this pointer.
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

// Needs a current OpenGL context. The programs are built before anything is registered, so a
// failure returns false with no world, delegate, factory or console command referring to this
// renderer.
bool FOpenGLRenderer::Initialize(UWorld* InWorld)
{
    if (!GL->Initialize() || !StatDrawer->Initialize())
    {
        UE_LOG(LogOpenGLRenderer, Error, "The OpenGL programs could not be built");
        return false;
    }
    // The lambda captures this, so the handle is kept for Shutdown to remove it.
    FrameStartHandle = FCoreDelegates::OnBeginFrame.AddLambda([this] { Stats.MarkFrameStart(FPlatformTime::Seconds()); });
    World = InWorld;
    if (World)
    {
        World->Scene = this;
    }
    GRenderer = this;
    // The factory is static and so serves the whole component class, not just this world, until
    // Shutdown resets it.
    UDynamicMeshComponent::SceneProxyFactory = [](UDynamicMeshComponent* Component) -> FPrimitiveSceneProxy* {
        return new FDynamicMeshSceneProxy(Component, OptionsFor(Component));
    };
    RegisterMeshComponentProxyFactories();
    RegisterConsoleCommands();
    return true;
}

// Keeps the id of each command, because the handlers capture this and Shutdown has to unregister
// them.
void FOpenGLRenderer::RegisterConsoleCommands()
{
    ConsoleCommandIds.push_back(IConsoleManager::Get().RegisterConsoleCommand(
        "viewmode", "Switches the view mode (lit, unlit, wireframe, lit_detaillighting, lightingonly, basecolor, normal, ...)",
        [this](const std::vector<FString>& Arguments) {
            // Without an argument the command does nothing and stays silent, unlike "stat", which
            // warns.
            if (!Arguments.empty() && !SetViewModeByName(Arguments.front()))
            {
                UE_LOG(LogOpenGLRenderer, Warning, "Unknown view mode '%s'", Arguments.front().c_str());
            }
        }));
    ConsoleCommandIds.push_back(IConsoleManager::Get().RegisterConsoleCommand(
        "stat", "Toggles a stat overlay: fps (frame rate), unit (frame, game and draw times)",
        [this](const std::vector<FString>& Arguments) {
            if (Arguments.empty() || !Stats.ToggleByName(Arguments.front()))
            {
                UE_LOG(LogOpenGLRenderer, Warning, "Unknown stat '%s' (fps or unit)", Arguments.empty() ? "" : Arguments.front().c_str());
            }
        }));
    ConsoleCommandIds.push_back(IConsoleManager::Get().RegisterConsoleCommand(
        "HighResShot", "Writes the next frame's scene to a numbered PNG file in the screenshots folder",
        [this](const std::vector<FString>&) { RequestHighResScreenshot(); }));
}

// Ignores case, so "Lit" selects the "lit" entry. An unknown name returns false and leaves the
// current mode as it was.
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

// The order matters: components lose their proxy pointers first, then the proxies are released
// through the render queue, and only after the flush do the shared OpenGL resources go.
void FOpenGLRenderer::Shutdown(UWorld* InWorld)
{
    for (const FProxyEntry& Entry : Proxies)
    {
        Entry.Component->SceneProxy = nullptr;
        if (auto* Mesh = Cast<UBaseDynamicMeshComponent>(Entry.Component))
        {
            Mesh->RenderProxy = nullptr;
        }
        // Copied to a local so that the command holds the pointer by value; the entry itself is
        // gone once Proxies is cleared, possibly before the command runs.
        FPrimitiveSceneProxy* Proxy = Entry.Proxy;
        ENQUEUE_RENDER_COMMAND(ReleaseProxy)([Proxy](FRHICommandListImmediate&) {
            Proxy->ReleaseResources();
            delete Proxy;
        });
    }
    Proxies.clear();
    // Waits for the release commands above, so that no proxy outlives the resources freed next.
    FlushRenderingCommands();
    GL->Release();
    StatDrawer->Release();
    FCoreDelegates::OnBeginFrame.Remove(FrameStartHandle);
    FrameStartHandle.Reset();
    for (const int32 Id : ConsoleCommandIds)
    {
        IConsoleManager::Get().UnregisterConsoleObject(Id);
    }
    ConsoleCommandIds.clear();
    UDynamicMeshComponent::SceneProxyFactory = nullptr;
    UnregisterMeshComponentProxyFactories();
    // The world is unhooked only if this renderer is still its scene; another one may have taken
    // over.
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

// Expects a primitive that is not listed yet. One whose CreateSceneProxy returns null is not
// recorded, so it is never drawn and a later RemovePrimitive ignores it.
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
        // The unchecked cast relies on proxies of such components always being
        // FDynamicMeshSceneProxy objects; a factory that returns another type would break it.
        Mesh->RenderProxy = static_cast<FDynamicMeshSceneProxy*>(Proxy);
    }
    Proxies.push_back({Primitive, Proxy});
}

// Does nothing for a primitive that is not in the list. Otherwise the component is detached at
// once, while the proxy lives on until the queued command deletes it.
void FOpenGLRenderer::RemovePrimitive(UPrimitiveComponent* Primitive)
{
    const auto Found = std::find_if(Proxies.begin(), Proxies.end(), [Primitive](const FProxyEntry& Entry) {
        return Entry.Component == Primitive;
    });
    if (Found == Proxies.end())
    {
        return;
    }
    // Read before the erase, which invalidates Found.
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

// Writes the matrix straight into the proxy instead of queuing a render command. Components
// without a proxy are skipped.
void FOpenGLRenderer::UpdatePrimitiveTransform(UPrimitiveComponent* Primitive)
{
    if (Primitive->SceneProxy)
    {
        Primitive->SceneProxy->LocalToWorld = Primitive->GetComponentTransform().ToMatrixWithScale();
    }
}

// Queues a read of the finished picture, overlays included, for the next frame drawn. Rect is in
// pixels from the top left and is clipped to the viewport later; an empty callback drops the
// request.
void FOpenGLRenderer::RequestPixelCapture(const FIntRect& Rect, FPixelCaptureCallback Callback)
{
    if (Callback)
    {
        Captures.push_back({Rect, std::move(Callback), true});
    }
}

// A screenshot is a capture whose callback writes the file, so the PNG is saved, and OnWritten
// called, inside a later DrawFrame.
void FOpenGLRenderer::RequestScreenshot(const FString& Filename, std::optional<FIntRect> Rect, bool bIncludeOverlay,
                                        std::function<void(bool bWritten)> OnWritten)
{
    // Larger than any viewport: clipping makes it the whole viewport.
    const FIntRect Area = Rect.value_or(FIntRect(0, 0, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max()));
    auto Write = [Filename, OnWritten = std::move(OnWritten)](const std::vector<FColor>& Pixels, FIntPoint Size) {
        const bool bWritten = SaveScreenshotPng(Filename, Pixels, Size);
        if (OnWritten)
        {
            OnWritten(bWritten);
        }
    };
    Captures.push_back({Area, std::move(Write), bIncludeOverlay});
}

// Takes the scene without overlays. If no file name is free, OnWritten is called immediately with
// an empty name and false; otherwise it is called once the capture has been handled.
void FOpenGLRenderer::RequestHighResScreenshot(std::function<void(const FString& Filename, bool bWritten)> OnWritten)
{
    // The search also moves NextScreenshotIndex past the name it returns, so two requests before
    // the next frame get different names although neither file exists yet.
    const FString Filename = FindNextScreenshotFilename(GetScreenshotFolder(), NextScreenshotIndex);
    if (Filename.empty())
    {
        UE_LOG(LogOpenGLRenderer, Warning, "The screenshots folder %s has no free screenshot name left", GetScreenshotFolder().c_str());
        if (OnWritten)
        {
            OnWritten(Filename, false);
        }
        return;
    }
    RequestScreenshot(Filename, std::nullopt, false, [Filename, OnWritten = std::move(OnWritten)](bool bWritten) {
        if (OnWritten)
        {
            OnWritten(Filename, bWritten);
        }
    });
}

// Chooses the camera: the view provider if it returns true, otherwise the first player's eyes and
// camera manager. Starting from LastView means that whatever neither of them sets carries over
// from the previous frame, so the picture stays put when there is no player.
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
    // Set again because the provider may have changed it; the real viewport size has to win.
    View.ViewportSize = Size;
    LastView = View;
}

// Order decides the picture: the unblended pass, the grid, the blended pass and the lines, then
// captures without overlays, the overlays, the remaining captures and the swap. Requests stay
// queued when there is no viewport or it has no area.
void FOpenGLRenderer::DrawFrame(UGameViewportClient* ViewportClient)
{
    FViewport* Viewport = ViewportClient ? ViewportClient->Viewport : nullptr;
    if (!Viewport)
    {
        // Lines are dropped even when nothing is drawn, otherwise the batch would keep growing.
        LineBatch.Clear();
        return;
    }
    const FIntPoint Size = Viewport->GetSizeXY();
    if (Size.X <= 0 || Size.Y <= 0)
    {
        LineBatch.Clear();
        return;  // minimised
    }
    Stats.MarkDrawStart(FPlatformTime::Seconds());
    // Must come before the gl calls below, which act on whichever context is current.
    Viewport->MakeCurrent();
    // Captures asked for while this frame draws (by overlays or capture callbacks) wait for the next one.
    FrameCaptures.swap(Captures);
    ResolveView(ViewportClient, Size);
    // Lets queued uploads and proxy releases finish before the proxies are drawn.
    FlushRenderingCommands();

    FMeshDrawContext Context;
    Context.WorldToClip = ToOpenGLClip(LastView.GetViewProjectionMatrix());
    Context.CameraLocation = LastView.Location;
    Context.ViewMode = ViewMode;
    Context.GL = GL.get();

    glViewport(0, 0, Size.X, Size.Y);
    glClearColor(BackgroundColor.R, BackgroundColor.G, BackgroundColor.B, 1.0f);
    // Depth is reversed: near is 1 and far is 0. Clearing to 0 therefore means farthest, and
    // GL_GEQUAL lets nearer surfaces win.
    glClearDepth(0.0);
    // glClear leaves the depth buffer untouched while depth writes are masked off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    GL->BeginMeshPasses(ViewMode, LastView.Location, FLinearColor(0.05f, 0.05f, 0.05f, 1.0f));
    for (const FProxyEntry& Entry : Proxies)
    {
        // Visibility and highlight are refreshed here once per frame; the blended pass below
        // reuses them.
        Entry.Proxy->bVisible = Entry.Component->IsVisible();
        const std::vector<float>& CustomData = Entry.Component->GetCustomPrimitiveData();
        // The first custom data value acts as the highlight switch: 1.0 turns it on, while 0.5 or
        // no data leaves it off.
        Entry.Proxy->bSelectionHighlight = !CustomData.empty() && CustomData[0] > 0.5f;
        Entry.Proxy->Draw(Context, false);
    }
    if (Grid.bVisible)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The grid is tested against depth but does not write it, so it cannot hide blended
        // surfaces drawn after it.
        glDepthMask(GL_FALSE);
        glEnable(GL_DEPTH_TEST);  // whatever the last material drawn asked for
        GL->DrawGrid(Context, Grid);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces must not hide one another through the depth buffer, so they leave it
    // unchanged.
    glDepthMask(GL_FALSE);
    for (const FProxyEntry& Entry : Proxies)
    {
        Entry.Proxy->Draw(Context, true);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    GL->DrawLines(Context, LineBatch, Size);
    // Lines last for one frame; whoever wants them to stay has to add them again.
    LineBatch.Clear();
    GL->EndFrame();

    RunCaptures(Size, false);
    if (Stats.IsAnyShown())
    {
        Stats.GetLines(StatLines);
        StatDrawer->Draw(StatLines, Size);
    }
    FApplicationWindowHooks::Get().RunOverlayDrawCallbacks(Size);
    // Has to come before Present, as the back buffer's contents are undefined after a swap.
    RunCaptures(Size, true);
    Viewport->Present();
    // After the swap: it waits for the GPU to finish the frame, which is drawing time too.
    Stats.MarkDrawEnd(FPlatformTime::Seconds());
}

// Called twice per frame, each time serving the requests with a matching flag. The list is emptied
// only on the second call, and callbacks that ask for new captures add to Captures, so the loop
// here stays valid.
void FOpenGLRenderer::RunCaptures(FIntPoint Size, bool bAfterOverlay)
{
    for (FCaptureRequest& Request : FrameCaptures)
    {
        if (Request.bAfterOverlay == bAfterOverlay)
        {
            FIntPoint CaptureSize;
            ReadPixels(Request.Rect, Size, CaptureSize);
            // CapturePixels is shared by the requests and overwritten by the next one, so a
            // callback must copy what it wants to keep. A rectangle outside the viewport still
            // gets its callback, with no pixels.
            Request.Callback(CapturePixels, CaptureSize);
        }
    }
    if (bAfterOverlay)
    {
        FrameCaptures.clear();
    }
}

void FOpenGLRenderer::ReadPixels(const FIntRect& Rect, FIntPoint ViewportSize, FIntPoint& OutSize)
{
    // For an 800 × 600 viewport, a rectangle from (700, -10) to (900, 50) becomes (700, 0) to
    // (800, 50): 100 × 50 pixels, read from OpenGL row 600 - 50 = 550.
    const int32 X0 = std::clamp(Rect.Min.X, 0, ViewportSize.X);
    const int32 Y0 = std::clamp(Rect.Min.Y, 0, ViewportSize.Y);
    // Using X0 as the lower bound keeps the width from going negative when the rectangle is
    // inverted.
    const int32 X1 = std::clamp(Rect.Max.X, X0, ViewportSize.X);
    const int32 Y1 = std::clamp(Rect.Max.Y, Y0, ViewportSize.Y);
    OutSize = FIntPoint(X1 - X0, Y1 - Y0);
    const size_t RowPixels = size_t(OutSize.X);
    CapturePixels.resize(RowPixels * size_t(OutSize.Y));
    if (CapturePixels.empty())
    {
        return;
    }
    CaptureScratch.resize(CapturePixels.size() * 4);
    // Rows are read without padding, which the row offsets below count on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL rows start at the bottom; captures list the top row first.
    glReadPixels(X0, ViewportSize.Y - Y1, OutSize.X, OutSize.Y, GL_BGRA, GL_UNSIGNED_BYTE, CaptureScratch.data());
    for (int32 Row = 0; Row < OutSize.Y; ++Row)
    {
        // With 50 rows, output row 0 comes from scratch row 49. The bytes are copied as they are,
        // so FColor has to be laid out as B, G, R, A.
        const uint8* Source = &CaptureScratch[size_t(OutSize.Y - 1 - Row) * RowPixels * 4];
        std::memcpy(&CapturePixels[size_t(Row) * RowPixels], Source, RowPixels * 4);
    }
}
