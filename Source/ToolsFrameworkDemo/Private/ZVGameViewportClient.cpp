/*
 * Queues viewport capture requests and answers them at the end of the next Draw, once the frame's
 * pixels exist.
 */
#include "ZVGameViewportClient.h"

#include "Application/Viewport.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UZVGameViewportClient, "ToolsFrameworkDemo")
    CLASS_INTERFACE(UZVViewportCaptureProvider)
END_OBJECT_CLASS()

void UZVGameViewportClient::RequestViewportCapture(FZVViewportCaptureCallback Callback, const FIntRect& Rect)
{
    PendingCaptures.push_back({std::move(Callback), Rect});
}

FIntRect UZVGameViewportClient::ClampCaptureRect(const FIntRect& Requested, FIntPoint ViewportSize)
{
    if (Requested.Width() < 1 || Requested.Height() < 1)
    {
        return FIntRect(FIntPoint(0, 0), ViewportSize);
    }
    const FIntPoint Min(std::max(Requested.Min.X, 0), std::max(Requested.Min.Y, 0));
    // Raising Max to at least Min avoids a negative size. In an 800 x 600 viewport, X from 700 to
    // 900 becomes 700 to 800, while 900 to 1000 becomes 900 to 900, which is empty.
    const FIntPoint Max(std::max(std::min(Requested.Max.X, ViewportSize.X), Min.X),
                        std::max(std::min(Requested.Max.Y, ViewportSize.Y), Min.Y));
    return FIntRect(Min, Max);
}

void UZVGameViewportClient::Draw(FViewport* InViewport, FCanvas* SceneCanvas)
{
    UGameViewportClient::Draw(InViewport, SceneCanvas);
    if (PendingCaptures.empty())
    {
        return;
    }
    // Swapping empties the queue first, so a callback that requests another capture does not
    // disturb the loop.
    ServingCaptures.swap(PendingCaptures);
    const FIntPoint ViewportSize = InViewport ? InViewport->GetSizeXY() : FIntPoint(0, 0);
    for (FCaptureRequest& Request : ServingCaptures)
    {
        const FIntRect Rect = ClampCaptureRect(Request.Rect, ViewportSize);
        std::vector<FColor> Pixels;
        if (InViewport && !Rect.IsEmpty() && !InViewport->ReadPixels(Pixels, Rect))
        {
            Pixels.clear();
        }
        // The callback also runs after a failed read or an empty rectangle, with no pixels, so the
        // requester still gets an answer.
        if (Request.Callback)
        {
            Request.Callback(std::move(Pixels), Rect, ViewportSize);
        }
    }
    ServingCaptures.clear();
}
