#pragma once

// IZVViewportCaptureProvider: grabs the pixels of a rectangle of the game viewport once the next
// frame is drawn. The game's viewport client implements it; callers find it on the engine's current
// game viewport client (GetCurrent).

#include "CoreMinimal.h"
#include "Templates/Function.h"
#include "UObject/Class.h"

#include <vector>

/** Receives the captured pixels (BGRA, top row first; empty when nothing could be read), the rectangle
    actually captured and the viewport's size. Called on the game thread. */
using FZVViewportCaptureCallback =
    TUniqueFunction<void(std::vector<FColor> Pixels, const FIntRect& CapturedRect, FIntPoint ViewportSize)>;

/** Reflected interface class of viewport capture providers. */
class UZVViewportCaptureProvider : public UInterface
{
    OBJECT_BODY(UZVViewportCaptureProvider, UInterface)
};

class IZVViewportCaptureProvider
{
public:
    virtual ~IZVViewportCaptureProvider() = default;

    /** Queues a capture of Rect (viewport pixels, origin top left) for after the next drawn frame. A
        rectangle narrower or lower than one pixel asks for the whole viewport; others are clamped to it.
        The callback is always called, once. */
    virtual void RequestViewportCapture(FZVViewportCaptureCallback Callback, const FIntRect& Rect) = 0;

    /** The provider of the engine's current game viewport client, or null. */
    static IZVViewportCaptureProvider* GetCurrent();
};
