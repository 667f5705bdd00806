#pragma once

// FWindowPictureCopy: a copy of the window's back buffer in a texture. The window keeps one of the
// last frame it showed, and the modal loop paints such a copy, dimmed, behind its interface; a copy
// taken in the middle of a frame can be put back so that frame goes on unharmed.

#include "CoreMinimal.h"

class FWindowPictureCopy
{
public:
    FWindowPictureCopy() = default;
    ~FWindowPictureCopy();
    FWindowPictureCopy(const FWindowPictureCopy&) = delete;
    FWindowPictureCopy& operator=(const FWindowPictureCopy&) = delete;

    /** Copies Size pixels of the default framebuffer's back buffer (GL context current). */
    void CopyFromBackBuffer(FIntPoint Size);
    /** Writes the copy back into the back buffer. */
    void RestoreToBackBuffer() const;
    /** The OpenGL texture name (rows bottom up, as OpenGL keeps them), 0 before the first copy. */
    uint32 GetTexture() const { return Texture; }

private:
    FIntPoint Size = FIntPoint(0, 0);
    uint32 Texture = 0;
    uint32 Framebuffer = 0;
};
