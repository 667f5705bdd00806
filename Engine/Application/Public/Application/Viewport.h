#pragma once

// FViewport: the drawable area of a window, in pixels (the framebuffer, which may differ from the
// window's size in screen coordinates on scaled displays), with the GL context that draws into it.

#include "CoreMinimal.h"

class FViewport
{
public:
    virtual ~FViewport() = default;
    virtual FIntPoint GetSizeXY() const = 0;
    /** Makes the viewport's OpenGL context current on the calling thread. */
    virtual void MakeCurrent() = 0;
    /** Shows the frame just drawn. */
    virtual void Present() = 0;
};
