/*
 * Draws lines of text on a dark panel in the top right corner of the viewport, using a small
 * built-in bitmap font. Draw turns the panel and each set font pixel into rectangles in Vertices,
 * then uploads and draws them in a single call. Initialize must have succeeded first, since Draw
 * does nothing without a program, and all OpenGL calls need the context current.
 */
#include "StatOverlayDrawer.h"

#include <algorithm>
#include <cstddef>

DEFINE_LOG_CATEGORY_STATIC(LogStatOverlay, Log, All);

namespace
{
// Font pixels are drawn as Scale × Scale squares.
constexpr float Scale = 2.0f;
// Size in font pixels. With the spacing below, a character takes (5 + 1) × 2 = 12 screen pixels
// across and a line (7 + 3) × 2 = 20 down.
constexpr int32 GlyphWidth = 5, GlyphHeight = 7;
constexpr float Advance = (GlyphWidth + 1) * Scale;
constexpr float LineHeight = (GlyphHeight + 3) * Scale;
constexpr float Padding = 6.0f;

struct FGlyph
{
    char Character;
    uint8 Rows[GlyphHeight];  // bit 4 is the leftmost column
};

// Holds only some characters. A new stat label that uses others needs glyphs added here, or they
// show as gaps.
const FGlyph Glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}}, {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
};

// Returns null for a character without a glyph, the space included; case matters.
const FGlyph* FindGlyph(char Character)
{
    for (const FGlyph& Glyph : Glyphs)
    {
        if (Glyph.Character == Character)
        {
            return &Glyph;
        }
    }
    return nullptr;
}

// Takes positions in pixels from the top left: (0, 0) becomes (-1, 1) in clip space and the
// viewport's far corner (1, -1).
const char* const VertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec4 aColor;
uniform vec2 uViewport;
out vec4 vColor;
void main()
{
    vColor = aColor;
    gl_Position = vec4(aPixel.x / uViewport.x * 2.0 - 1.0, 1.0 - aPixel.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

const char* const FragmentSource = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main() { FragColor = vColor; }
)";

// Returns 0 on failure, having deleted the shader, so callers can test the result directly.
GLuint Compile(GLenum Stage, const char* Source)
{
    const GLuint Shader = glCreateShader(Stage);
    glShaderSource(Shader, 1, &Source, nullptr);
    glCompileShader(Shader);
    GLint Compiled = GL_FALSE;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &Compiled);
    if (Compiled != GL_TRUE)
    {
        glDeleteShader(Shader);
        return 0;
    }
    return Shader;
}
} // namespace

// Builds the program and the vertex layout. The buffer gets no storage here; the first Draw
// allocates it.
bool FStatOverlayDrawer::Initialize()
{
    const GLuint Vertex = Compile(GL_VERTEX_SHADER, VertexSource);
    const GLuint Fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource);
    if (Vertex && Fragment)
    {
        Program = glCreateProgram();
        glAttachShader(Program, Vertex);
        glAttachShader(Program, Fragment);
        glLinkProgram(Program);
        GLint Linked = GL_FALSE;
        glGetProgramiv(Program, GL_LINK_STATUS, &Linked);
        if (Linked != GL_TRUE)
        {
            glDeleteProgram(Program);
            Program = 0;
        }
    }
    // Reached on success and on failure: OpenGL ignores a delete of 0, and an attached shader
    // lives on until its program is deleted.
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
    if (!Program)
    {
        UE_LOG(LogStatOverlay, Error, "The stat overlay program could not be built");
        return false;
    }
    ViewportLocation = glGetUniformLocation(Program, "uViewport");
    glGenVertexArrays(1, &Vao);
    glGenBuffers(1, &Vbo);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Vbo);
    glEnableVertexAttribArray(0);
    // Records the currently bound buffer in the vertex array, so Vbo has to be bound before this
    // call.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(FVertex), reinterpret_cast<void*>(offsetof(FVertex, X)));
    glEnableVertexAttribArray(1);
    // Normalised, so colour bytes 0..255 reach the shader as 0..1.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(FVertex), reinterpret_cast<void*>(offsetof(FVertex, Color)));
    glBindVertexArray(0);
    return true;
}

// Repeated calls do no harm, as the names are zeroed and OpenGL ignores deletes of 0.
void FStatOverlayDrawer::Release()
{
    glDeleteProgram(Program);
    glDeleteVertexArrays(1, &Vao);
    glDeleteBuffers(1, &Vbo);
    Program = Vao = Vbo = 0;
    // A buffer made by a later Initialize has no storage, so the old capacity must not be
    // believed.
    VboCapacity = 0;
}

// Appends six vertices: two triangles that share the diagonal from corner 0 to corner 2.
void FStatOverlayDrawer::AddRect(float X, float Y, float Width, float Height, const FColor& Color)
{
    const FVertex Corners[4] = {{X, Y, {Color.R, Color.G, Color.B, Color.A}},
                                {X + Width, Y, {Color.R, Color.G, Color.B, Color.A}},
                                {X + Width, Y + Height, {Color.R, Color.G, Color.B, Color.A}},
                                {X, Y + Height, {Color.R, Color.G, Color.B, Color.A}}};
    for (const int Corner : {0, 1, 2, 0, 2, 3})
    {
        Vertices.push_back(Corners[Corner]);
    }
}

void FStatOverlayDrawer::AddText(const std::string& Text, float X, float Y, const FColor& Color)
{
    for (size_t Index = 0; Index < Text.size(); ++Index)
    {
        // A character without a glyph skips the loops but still takes up its place, because
        // positions follow from Index.
        const FGlyph* Glyph = FindGlyph(Text[Index]);
        for (int32 Row = 0; Glyph && Row < GlyphHeight; ++Row)
        {
            for (int32 Column = 0; Column < GlyphWidth; ++Column)
            {
                // Column 0 tests bit 4 (0x10) and column 4 tests bit 0.
                if (Glyph->Rows[Row] & (0x10 >> Column))
                {
                    AddRect(X + float(Index) * Advance + float(Column) * Scale, Y + float(Row) * Scale, Scale, Scale, Color);
                }
            }
        }
    }
}

// Sizes the panel to the longest line, builds the vertices anew and draws them over the current
// picture. Returns with blending off, depth testing on, and no program or vertex array bound.
void FStatOverlayDrawer::Draw(const std::vector<FStatOverlays::FLine>& Lines, FIntPoint ViewportSize)
{
    if (Lines.empty() || !Program || ViewportSize.X <= 0 || ViewportSize.Y <= 0)
    {
        return;
    }
    size_t LongestLine = 0;
    for (const FStatOverlays::FLine& Line : Lines)
    {
        LongestLine = std::max(LongestLine, Line.Text.size());
    }
    const float Width = float(LongestLine) * Advance + 2.0f * Padding;
    // The last line needs no gap below it, so that gap is taken off: two lines give 2 × 20 + 12 -
    // 6 = 46 pixels.
    const float Height = float(Lines.size()) * LineHeight + 2.0f * Padding - (LineHeight - GlyphHeight * Scale);
    // Keeps one padding's distance from the right edge. Ten characters make the panel 132 wide, so
    // in an 800-pixel viewport it starts at 662.
    const float Left = float(ViewportSize.X) - Width - Padding;
    const float Top = float(TopMargin);
    Vertices.clear();
    // Added first, as triangles are blended in order and the text has to end up on top.
    AddRect(Left, Top, Width, Height, FColor(0, 0, 0, 160));
    for (size_t Index = 0; Index < Lines.size(); ++Index)
    {
        // Right-aligned, as the figures of consecutive lines then stay in one column.
        const float TextWidth = float(Lines[Index].Text.size()) * Advance;
        AddText(Lines[Index].Text, Left + Width - Padding - TextWidth, Top + Padding + float(Index) * LineHeight, Lines[Index].Color);
    }

    glUseProgram(Program);
    glUniform2f(ViewportLocation, float(ViewportSize.X), float(ViewportSize.Y));
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Vbo);
    const size_t Bytes = Vertices.size() * sizeof(FVertex);
    // Allocates twice what is needed, so slightly longer text in later frames fits without a new
    // allocation. The buffer never shrinks.
    if (Bytes > VboCapacity)
    {
        VboCapacity = Bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(VboCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(Bytes), Vertices.data());
    // The panel has to cover the scene whatever depth was drawn there.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(Vertices.size()));
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
}
