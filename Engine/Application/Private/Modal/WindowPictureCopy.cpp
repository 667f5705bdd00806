// Copies between the window's back buffer and a texture, by framebuffer blits that leave the
// bindings of whoever was drawing as they were.

#include "Modal/WindowPictureCopy.h"

#include <epoxy/gl.h>

namespace
{
/** Keeps the framebuffer bindings, buffers and scissor test of whoever was drawing. */
struct FFramebufferState
{
    GLint Draw = 0;
    GLint Read = 0;
    GLint ReadBuffer = GL_BACK;
    GLboolean bScissor = GL_FALSE;
    // Saves the state and turns the scissor test off, so it must be constructed before any binding
    // changes.
    FFramebufferState()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &Draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &Read);
        glGetIntegerv(GL_READ_BUFFER, &ReadBuffer);
        // Blits obey the scissor test; a copy is always of the whole picture.
        bScissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
    }
    ~FFramebufferState()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(Draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(Read));
        // The read buffer belongs to the bound read framebuffer, so that framebuffer has to be
        // bound again first.
        glReadBuffer(static_cast<GLenum>(ReadBuffer));
        if (bScissor)
        {
            glEnable(GL_SCISSOR_TEST);
        }
    }
};
} // namespace

// Texture and framebuffer are created together, so one test covers both. The GL context must be
// current if a copy was ever made.
FWindowPictureCopy::~FWindowPictureCopy()
{
    if (Texture)
    {
        glDeleteFramebuffers(1, &Framebuffer);
        glDeleteTextures(1, &Texture);
    }
}

// An empty size, as with a minimised window, leaves any earlier copy untouched.
void FWindowPictureCopy::CopyFromBackBuffer(FIntPoint InSize)
{
    if (InSize.X <= 0 || InSize.Y <= 0)
    {
        return;
    }
    FFramebufferState Keep;
    if (!Texture)
    {
        glGenTextures(1, &Texture);
        glGenFramebuffers(1, &Framebuffer);
    }
    // Storage is made anew only when the size changes. Size starts as (0, 0), so the first copy
    // always gets here.
    if (InSize != Size)
    {
        Size = InSize;
        GLint BoundTexture = 0;
        // FFramebufferState does not cover the texture binding, so it is saved and put back here.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &BoundTexture);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size.X, Size.Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(BoundTexture));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture, 0);
    }
    // Bound again because the block above is skipped when the size is unchanged.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Source and target rectangles are equal, so pixels are copied one to one without scaling.
    glBlitFramebuffer(0, 0, Size.X, Size.Y, 0, 0, Size.X, Size.Y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void FWindowPictureCopy::RestoreToBackBuffer() const
{
    if (!Texture)
    {
        return;
    }
    FFramebufferState Keep;
    GLint DrawBuffer = GL_BACK;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Read only after framebuffer 0 is bound, as the draw buffer is a setting of the bound
    // framebuffer.
    glGetIntegerv(GL_DRAW_BUFFER, &DrawBuffer);
    glDrawBuffer(GL_BACK);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(0, 0, Size.X, Size.Y, 0, 0, Size.X, Size.Y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Put back while framebuffer 0 is still bound; Keep rebinds the caller's framebuffers only on
    // leaving the function.
    glDrawBuffer(static_cast<GLenum>(DrawBuffer));
}
