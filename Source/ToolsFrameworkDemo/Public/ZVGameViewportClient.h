#pragma once

// UZVGameViewportClient: the application's viewport client. After each drawn frame it serves the
// viewport captures requested before that frame.

#include "Engine/GameViewportClient.h"
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"

#include <vector>

class UZVGameViewportClient : public UGameViewportClient, public IZVViewportCaptureProvider
{
    OBJECT_BODY(UZVGameViewportClient, UGameViewportClient)

    /** The engine's part, then every capture queued before this call, in request order. Captures asked
        for from inside a capture callback wait for the next frame. */
    void Draw(FViewport* InViewport, FCanvas* SceneCanvas) override;

    void RequestViewportCapture(FZVViewportCaptureCallback Callback, const FIntRect& Rect) override;

    /** The rectangle a request for Requested captures in a viewport of ViewportSize: the whole viewport
        when Requested is narrower or lower than a pixel, else Requested clamped to the viewport (it may
        come out empty). */
    static FIntRect ClampCaptureRect(const FIntRect& Requested, FIntPoint ViewportSize);

    int32 GetNumPendingCaptures() const { return static_cast<int32>(PendingCaptures.size()); }

private:
    struct FCaptureRequest
    {
        FZVViewportCaptureCallback Callback;
        FIntRect Rect;
    };

    std::vector<FCaptureRequest> PendingCaptures;
    // The requests being served; kept between frames so that serving allocates nothing new.
    std::vector<FCaptureRequest> ServingCaptures;
};
