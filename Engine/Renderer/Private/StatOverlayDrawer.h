#pragma once

// FStatOverlayDrawer: draws the stat overlays' lines as blocky text in the viewport's top right
// corner, on a dark backdrop, with a built-in 5 × 7 pixel font (digits, the few letters the lines
// use, '.', ':' and space; other characters draw as blanks). It needs no font file and no UI layer,
// so the figures show in any window the renderer draws.

#include "StatOverlays.h"

#include <epoxy/gl.h>

#include <vector>

class FStatOverlayDrawer
{
public:
    /** Compiles the program; false (logged) when it does not build. */
    bool Initialize();
    void Release();
    /** Draws the lines (top first) over the current framebuffer; binds nothing afterwards. */
    void Draw(const std::vector<FStatOverlays::FLine>& Lines, FIntPoint ViewportSize);

    /** Pixels between the viewport's top edge and the first line: the menu bar sits above. */
    static constexpr int32 TopMargin = 28;

private:
    struct FVertex
    {
        float X, Y;
        uint8 Color[4];
    };
    void AddRect(float X, float Y, float Width, float Height, const FColor& Color);
    void AddText(const std::string& Text, float X, float Y, const FColor& Color);

    GLuint Program = 0;
    GLint ViewportLocation = -1;
    GLuint Vao = 0;
    GLuint Vbo = 0;
    size_t VboCapacity = 0;
    std::vector<FVertex> Vertices;
};
