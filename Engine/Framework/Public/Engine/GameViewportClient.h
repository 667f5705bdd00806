#pragma once

// UGameViewportClient: the game's view of the application's viewport. Without a window there is no
// viewport, and drawing only runs the hooks of subclasses.

#include "CoreMinimal.h"
#include "UObject/ObjectGlobals.h"

class FCanvas;
class FViewport;
class UWorld;

class UGameViewportClient : public UObject
{
    OBJECT_BODY(UGameViewportClient, UObject)

    /** The client's part of each frame, once the renderer has drawn the world and the overlays and before
        the frame is shown, so the frame's pixels can still be read from the viewport. Subclasses call
        the parent first. Viewport and canvas are null when headless. */
    virtual void Draw(FViewport* InViewport, FCanvas* SceneCanvas) { (void)InViewport; (void)SceneCanvas; }
    /** The viewport's size in pixels; (0, 0) without a viewport. */
    void GetViewportSize(FVector2D& OutSize) const;
    FIntPoint GetViewportSizeXY() const { return ViewportSize; }

    UWorld* GetWorld() const override { return World; }

    FViewport* Viewport = nullptr;
    UWorld* World = nullptr;
    /** Kept by the window layer while a viewport exists. */
    FIntPoint ViewportSize = FIntPoint(0, 0);
};
