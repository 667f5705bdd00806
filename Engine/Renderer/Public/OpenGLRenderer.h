#pragma once

// FOpenGLRenderer: the OpenGL 3.3 renderer. It is the world's scene (primitives enter and leave with
// their render state), draws the ground grid, the scene's meshes (opaque, then translucent), the frame's
// batched lines and points, the stat overlays ("stat fps", "stat unit"), then the window's overlay
// callbacks, and answers pixel captures after the frame. The camera comes from the view provider, else
// from the first player's view point.

#include "Application/Renderer.h"
#include "Engine/SceneInterface.h"
#include "RenderLineBatch.h"
#include "SceneView.h"
#include "StatOverlays.h"

#include <functional>
#include <memory>
#include <optional>

class FPrimitiveSceneProxy;
class FGLResources;
class FStatOverlayDrawer;
class UPrimitiveComponent;

enum class EViewModeIndex : uint8
{
    Lit,
    Unlit,
    Wireframe,
    DetailLighting,
    LightingOnly,
    BaseColor,
    Normal,
    CollisionPawn,
    CollisionVisibility,
};

struct FGroundGridSettings
{
    bool bVisible = true;
    /** Centimetres between minor lines; every tenth line is a major one. */
    float CellSize = 100.0f;
    float Extent = 100000.0f;
    FLinearColor LineColor = FLinearColor(0.35f, 0.35f, 0.35f, 1.0f);
};

/** Pixels of a captured rectangle: BGRA8, rows top first, Size.X * Size.Y entries. The storage is the
    renderer's and is reused by the next capture: copy what must outlive the call. */
using FPixelCaptureCallback = std::function<void(const std::vector<FColor>& Pixels, FIntPoint Size)>;

class FOpenGLRenderer : public IRenderer, public FSceneInterface
{
public:
    FOpenGLRenderer();
    ~FOpenGLRenderer() override;

    /** The renderer drawing now, or null. */
    static FOpenGLRenderer* Get();

    bool Initialize(UWorld* World) override;
    void DrawFrame(UGameViewportClient* ViewportClient) override;
    void Shutdown(UWorld* World) override;

    void AddPrimitive(UPrimitiveComponent* Primitive) override;
    void RemovePrimitive(UPrimitiveComponent* Primitive) override;
    void UpdatePrimitiveTransform(UPrimitiveComponent* Primitive) override;

    /** Replaces the camera; return false to fall back to the player's view point. */
    std::function<bool(FSceneViewDesc& InOutView)> ViewProvider;
    /** The view of the last drawn frame. */
    const FSceneViewDesc& GetLastView() const { return LastView; }

    void SetViewMode(EViewModeIndex Mode) { ViewMode = Mode; }
    EViewModeIndex GetViewMode() const { return ViewMode; }
    /** "lit", "unlit", "wireframe", "lit_detaillighting", "lightingonly", "basecolor", "normal",
        "collisionpawn", "collisionvisibility" (or "collisionvis"), any case; false for other names. */
    bool SetViewModeByName(const FString& Name);
    FGroundGridSettings& GetGridSettings() { return Grid; }
    FLinearColor BackgroundColor = FLinearColor(0.12f, 0.12f, 0.13f, 1.0f);

    /** Lines and points of the current frame; cleared after each drawn frame. */
    FRenderLineBatch& GetLineBatch() { return LineBatch; }

    /** Reads Rect (viewport pixels, clipped to the viewport) after the next drawn frame, overlays
        included. */
    void RequestPixelCapture(const FIntRect& Rect, FPixelCaptureCallback Callback);
    /** Writes the next drawn frame, or Rect of it (viewport pixels, clipped), to a PNG file (see
        SaveScreenshotPng); bIncludeOverlay keeps the overlays (the UI) in the picture. OnWritten, when
        set, hears whether the file was written. */
    void RequestScreenshot(const FString& Filename, std::optional<FIntRect> Rect = std::nullopt, bool bIncludeOverlay = true,
                           std::function<void(bool bWritten)> OnWritten = nullptr);
    /** The high-resolution screenshot ("HighResShot" on the console): the next frame's scene, without
        overlays, at the viewport's size, to the next free numbered file of GetScreenshotFolder().
        OnWritten, when set, hears the file name and whether it was written. */
    void RequestHighResScreenshot(std::function<void(const FString& Filename, bool bWritten)> OnWritten = nullptr);
    int32 GetNumProxies() const { return static_cast<int32>(Proxies.size()); }
    /** The "stat fps" and "stat unit" overlays, drawn over the scene and under the interface. */
    FStatOverlays& GetStatOverlays() { return Stats; }

private:
    struct FProxyEntry
    {
        UPrimitiveComponent* Component = nullptr;
        FPrimitiveSceneProxy* Proxy = nullptr;
    };
    struct FCaptureRequest
    {
        FIntRect Rect;
        FPixelCaptureCallback Callback;
        bool bAfterOverlay = true;
    };

    void ResolveView(UGameViewportClient* ViewportClient, FIntPoint Size);
    void RunCaptures(FIntPoint Size, bool bAfterOverlay);
    void ReadPixels(const FIntRect& Rect, FIntPoint ViewportSize, FIntPoint& OutSize);
    void RegisterConsoleCommands();

    std::unique_ptr<FGLResources> GL;
    std::unique_ptr<FStatOverlayDrawer> StatDrawer;
    FStatOverlays Stats;
    std::vector<FStatOverlays::FLine> StatLines;
    FDelegateHandle FrameStartHandle;
    std::vector<FProxyEntry> Proxies;
    std::vector<FCaptureRequest> Captures;
    std::vector<FCaptureRequest> FrameCaptures;
    std::vector<uint8> CaptureScratch;
    std::vector<FColor> CapturePixels;
    int32 NextScreenshotIndex = 0;
    FRenderLineBatch LineBatch;
    FGroundGridSettings Grid;
    FSceneViewDesc LastView;
    EViewModeIndex ViewMode = EViewModeIndex::Lit;
    UWorld* World = nullptr;
    std::vector<int32> ConsoleCommandIds;
};
