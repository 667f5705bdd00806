#pragma once

// FViewport: the drawable area of a window, in pixels (the framebuffer, which may differ from the
// window's size in screen coordinates on scaled displays), with the GL context that draws into it.

#include "CoreMinimal.h"

#include <vector>

class FViewport
{
public:
    virtual ~FViewport() = default;
    virtual FIntPoint GetSizeXY() const = 0;
    /** Makes the viewport's OpenGL context current on the calling thread. */
    virtual void MakeCurrent() = 0;
    /** Marks the frame just drawn for showing; the platform shows it when the frame ends, so that the
        frame's pixels can still be read until then. */
    virtual void Present() = 0;
    /** Reads Rect (viewport pixels, origin top left, inside the viewport) of the frame drawn last and not
        yet shown: OutPixels gets Rect's width × height colours, top row first. False, with OutPixels
        empty, when the rectangle is empty or leaves the viewport, or nothing can be read. */
    virtual bool ReadPixels(std::vector<FColor>& OutPixels, const FIntRect& Rect)
    {
        (void)Rect;
        OutPixels.clear();
        return false;
    }
};
