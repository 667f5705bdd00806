/*
 * Owns the OpenGL programs and shared state used to draw meshes, the ground grid and batched
 * lines. Initialize must succeed before any drawing. In a frame, BeginMeshPasses sets the view's
 * uniforms in each built mesh program and drops cached state; then each mesh picks a variant with
 * UseMeshProgram and its look with BindMaterial. Both skip GL calls by remembering the current
 * program, material, texture and highlight, so code that binds around them must reset that memory.
 * DrawGrid and DrawLines go through the same program cache, and EndFrame unbinds everything and
 * clears it.
 */
#include "GLResources.h"

#include "Engine/Texture2D.h"
#include "GLShaderSources.h"
#include "Materials/Material.h"
#include "Materials/MaterialParameterNames.h"

#include <algorithm>
#include <cstddef>
#include <string>

DEFINE_LOG_CATEGORY_STATIC(LogRenderer, Log, All);

namespace
{
// Returns 0 after logging the compiler's message, so callers need only test the handle.
GLuint CompileStage(GLenum Stage, const char* Source)
{
    const GLuint Shader = glCreateShader(Stage);
    glShaderSource(Shader, 1, &Source, nullptr);
    glCompileShader(Shader);
    GLint Compiled = GL_FALSE;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &Compiled);
    if (Compiled != GL_TRUE)
    {
        char Log[2048] = {};
        // The buffer starts zeroed and its last byte is held back, so the text is terminated even
        // when the message is cut off.
        glGetShaderInfoLog(Shader, sizeof(Log) - 1, nullptr, Log);
        UE_LOG(LogRenderer, Error, "Shader compile failed: %s", Log);
        glDeleteShader(Shader);
        return 0;
    }
    return Shader;
}

GLuint LinkProgram(const char* VertexSource, const char* FragmentSource, const char* GeometrySource = nullptr)
{
    const GLuint Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource);
    const GLuint Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentSource);
    const GLuint Geometry = GeometrySource ? CompileStage(GL_GEOMETRY_SHADER, GeometrySource) : 0;
    // All stages are compiled before this test, so one run logs the errors of each. Deleting a
    // zero handle is ignored by GL, which lets the failed stages go through the same calls.
    if (!Vertex || !Fragment || (GeometrySource && !Geometry))
    {
        glDeleteShader(Vertex);
        glDeleteShader(Fragment);
        glDeleteShader(Geometry);
        return 0;
    }
    const GLuint Program = glCreateProgram();
    glAttachShader(Program, Vertex);
    glAttachShader(Program, Fragment);
    if (Geometry)
    {
        glAttachShader(Program, Geometry);
    }
    glLinkProgram(Program);
    // Shaders attached to a program are only flagged for deletion here and are freed along with
    // the program.
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
    glDeleteShader(Geometry);
    GLint Linked = GL_FALSE;
    glGetProgramiv(Program, GL_LINK_STATUS, &Linked);
    if (Linked != GL_TRUE)
    {
        char Log[2048] = {};
        glGetProgramInfoLog(Program, sizeof(Log) - 1, nullptr, Log);
        UE_LOG(LogRenderer, Error, "Shader link failed: %s", Log);
        glDeleteProgram(Program);
        return 0;
    }
    return Program;
}

// Makes one variant by putting defines in front of the shared sources. The version directive has
// to open the text, so it starts the prefix, followed by one define for each variant bit. On
// failure the result has Program 0, which Initialize checks.
FMeshProgram LinkMeshProgram(uint8 Variant)
{
    std::string Prefix = "#version 330 core\n";
    if (Variant & MeshVariantWireframe)
    {
        Prefix += "#define WIREFRAME 1\n";
    }
    if (Variant & MeshVariantFlat)
    {
        Prefix += "#define FLAT 1\n";
    }
    if (Variant & MeshVariantCornerNumbers)
    {
        Prefix += "#define CORNER_NUMBERS 1\n";
    }
    // Wireframe without corner numbers needs the geometry stage; with them the stage is left out,
    // as the vertex stream already carries each corner's number.
    const bool bGeometryStage = (Variant & MeshVariantWireframe) && !(Variant & MeshVariantCornerNumbers);
    const std::string Vertex = Prefix + GLShaderSources::MeshVertex;
    const std::string Fragment = Prefix + GLShaderSources::MeshFragment;
    const std::string Geometry = Prefix + GLShaderSources::MeshGeometry;
    FMeshProgram Mesh;
    Mesh.Program = LinkProgram(Vertex.c_str(), Fragment.c_str(), bGeometryStage ? Geometry.c_str() : nullptr);
    if (!Mesh.Program)
    {
        return Mesh;
    }
    const GLuint P = Mesh.Program;
    // A uniform that a variant does not use gets location -1, and glUniform calls ignore that
    // location, so the callers need no test per variant.
    Mesh.LocalToClip = glGetUniformLocation(P, "uLocalToClip");
    Mesh.LocalToWorld = glGetUniformLocation(P, "uLocalToWorld");
    Mesh.BaseColor = glGetUniformLocation(P, "uBaseColor");
    Mesh.Opacity = glGetUniformLocation(P, "uOpacity");
    Mesh.UseVertexColor = glGetUniformLocation(P, "uUseVertexColor");
    Mesh.Shader = glGetUniformLocation(P, "uShader");
    Mesh.ViewMode = glGetUniformLocation(P, "uViewMode");
    Mesh.Wireframe = glGetUniformLocation(P, "uWireframe");
    Mesh.CameraPos = glGetUniformLocation(P, "uCameraPos");
    Mesh.Texture = glGetUniformLocation(P, "uTexture");
    Mesh.HasTexture = glGetUniformLocation(P, "uHasTexture");
    Mesh.Density = glGetUniformLocation(P, "uDensity");
    Mesh.CellDims = glGetUniformLocation(P, "uCellDims");
    Mesh.WireColor = glGetUniformLocation(P, "uWireColor");
    Mesh.Metallic = glGetUniformLocation(P, "uMetallic");
    Mesh.Roughness = glGetUniformLocation(P, "uRoughness");
    Mesh.Specular = glGetUniformLocation(P, "uSpecular");
    Mesh.MaterialWireframe = glGetUniformLocation(P, "uMaterialWireframe");
    Mesh.Highlight = glGetUniformLocation(P, "uHighlight");
    // Uniform calls act on the program in use, so it is bound just long enough to set the sampler,
    // whose value then stays with the program.
    glUseProgram(P);
    glUniform1i(Mesh.Texture, 0);  // the texture always sits on unit 0
    glUseProgram(0);
    return Mesh;
}

// The parameter names as names, made once: every material bind reads them.
struct FParameterNames
{
    FName BaseColor{MaterialParameterNames::BaseColor};
    FName Opacity{MaterialParameterNames::Opacity};
    FName Density{MaterialParameterNames::Density};
    FName CellDimensions{MaterialParameterNames::CellDimensions};
    FName Metallic{MaterialParameterNames::Metallic};
    FName Roughness{MaterialParameterNames::Roughness};
    FName Specular{MaterialParameterNames::Specular};
    FName EnableWireframe{MaterialParameterNames::EnableWireframe};
    FName EnableVertexColor{MaterialParameterNames::EnableVertexColor};
};

const FParameterNames& Names()
{
    // Built at the first call, so the names do not depend on the order in which static objects of
    // different files are initialised.
    static const FParameterNames Instance;
    return Instance;
}

// The texture is looked up under the same BaseColor name that UploadMaterialUniforms uses for the
// vector parameter. Gives null when there is no material or the parameter is not a UTexture2D.
UTexture2D* BaseTextureOf(const UMaterial* Material)
{
    return Material ? Cast<UTexture2D>(Material->GetTextureParameterValue(Names().BaseColor)) : nullptr;
}

// The default of -1 stands for a material without the switch, in which case bUseVertexColor
// decides alone. With that flag set, a switch of 0 turns the colours off and 1 turns them on. No
// material at all means vertex colours are shown.
bool UsesVertexColor(const UMaterial* Material)
{
    if (!Material)
    {
        return true;
    }
    // A material with the switch shows vertex colours only while it is on.
    const float Switch = Material->GetScalarParameterValue(Names().EnableVertexColor, -1.0f);
    return Material->bUseVertexColor && (Switch < 0.0f || Switch > 0.5f);
}

// Writes to the program in use, so UseProgram must come first.
void SetMatrix(GLint Location, const FMatrix& Matrix)
{
    float Values[16];
    ToShaderMatrix(Matrix, Values);
    glUniformMatrix4fv(Location, 1, GL_FALSE, Values);
}
} // namespace

bool FGLResources::Initialize()
{
    using namespace GLShaderSources;
    bool bMeshProgramsBuilt = true;
    for (uint8 Variant = 0; Variant < MeshVariantCount; ++Variant)
    {
        // Skipped variants keep Program 0. UseMeshProgram never selects them, since it drops the
        // corner number bit unless wireframe is set, and BeginMeshPasses steps over them.
        if ((Variant & MeshVariantCornerNumbers) && !(Variant & MeshVariantWireframe))
        {
            continue;  // corner numbers serve only the wire overlay
        }
        MeshPrograms[Variant] = LinkMeshProgram(Variant);
        // The link above runs for every variant even after a failure, so all errors are logged
        // before Initialize gives up.
        bMeshProgramsBuilt = bMeshProgramsBuilt && MeshPrograms[Variant].Program != 0;
    }
    GridProgram = LinkProgram(GridVertex, GridFragment);
    LineProgram = LinkProgram(LineVertex, LineFragment);
    if (!bMeshProgramsBuilt || !GridProgram || !LineProgram)
    {
        return false;
    }
    GridWorldToClip = glGetUniformLocation(GridProgram, "uWorldToClip");
    GridCell = glGetUniformLocation(GridProgram, "uCell");
    GridColor = glGetUniformLocation(GridProgram, "uColor");
    GridCamera = glGetUniformLocation(GridProgram, "uCamera");
    GridExtent = glGetUniformLocation(GridProgram, "uExtent");
    LineWorldToClip = glGetUniformLocation(LineProgram, "uWorldToClip");
    LineViewport = glGetUniformLocation(LineProgram, "uViewport");
    LinePoints = glGetUniformLocation(LineProgram, "uPoints");

    // The grid has no vertex attributes, but a core profile still needs some vertex array bound to
    // draw.
    glGenVertexArrays(1, &GridVao);
    glGenVertexArrays(1, &LineVao);
    glGenBuffers(1, &LineVbo);
    glBindVertexArray(LineVao);
    glBindBuffer(GL_ARRAY_BUFFER, LineVbo);
    // Line vertices are interleaved in one buffer, so each attribute steps by the whole struct and
    // starts at its field's offset. The locations 0 to 3 must match the line vertex shader.
    const GLsizei Stride = sizeof(FLineVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FLineVertex, P0)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FLineVertex, P1)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FLineVertex, Params)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, Stride, reinterpret_cast<void*>(offsetof(FLineVertex, Color)));
    glBindVertexArray(0);
    return true;
}

void FGLResources::Release()
{
    for (FMeshProgram& Mesh : MeshPrograms)
    {
        glDeleteProgram(Mesh.Program);
        Mesh = FMeshProgram();
    }
    // Points into MeshPrograms, whose entries were just cleared, so it must not be kept.
    CurrentMesh = nullptr;
    CurrentProgram = BoundTextureHandle = 0;
    glDeleteProgram(GridProgram);
    glDeleteProgram(LineProgram);
    glDeleteVertexArrays(1, &GridVao);
    glDeleteVertexArrays(1, &LineVao);
    glDeleteBuffers(1, &LineVbo);
    GridProgram = LineProgram = GridVao = LineVao = LineVbo = 0;
}

// Sends either the whole image or only the pending regions, and clears both marks at the end. A
// full upload covers the regions, so they can be dropped with it.
void FGLResources::UploadTexture(UTexture2D* Texture)
{
    if (Texture->GpuHandle == 0)
    {
        glGenTextures(1, &Texture->GpuHandle);
        glBindTexture(GL_TEXTURE_2D, Texture->GpuHandle);
        // Only level 0 is ever filled. GL's default minifying filter expects mipmaps and would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // glTexSubImage2D needs storage that already exists, so a new handle has to take the full
        // path first.
        Texture->bFullUploadPending = true;
    }
    glBindTexture(GL_TEXTURE_2D, Texture->GpuHandle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (Texture->bFullUploadPending)
    {
        const GLint Filter = Texture->bNearestFilter ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Texture->GetSizeX(), Texture->GetSizeY(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     Texture->GetPixels().data());
    }
    else
    {
        // Makes GL step by a full image row while it reads a narrower region.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, Texture->GetSizeX());
        for (const FIntRect& Region : Texture->PendingRegions)
        {
            // Points at the region's first pixel: in a texture 256 wide, Min (10, 2) starts at
            // pixel 2 * 256 + 10 = 522.
            const FColor* Start = &Texture->GetPixels()[size_t(Region.Min.Y) * Texture->GetSizeX() + Region.Min.X];
            glTexSubImage2D(GL_TEXTURE_2D, 0, Region.Min.X, Region.Min.Y, Region.Width(), Region.Height(), GL_BGRA,
                            GL_UNSIGNED_BYTE, Start);
        }
        // Row length is state of the whole context, and left in place it would skew later uploads
        // that expect tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    Texture->bFullUploadPending = false;
    Texture->PendingRegions.clear();
}

void FGLResources::EndFrame()
{
    glBindVertexArray(0);
    glUseProgram(0);
    // The cache has to follow the unbinding above, or the next UseProgram with the same handle
    // would skip a bind that is needed.
    CurrentProgram = 0;
    CurrentMesh = nullptr;
}

// Correct only while CurrentProgram matches GL. Code that binds a program by another way must
// reset it to 0, as BeginMeshPasses does.
void FGLResources::UseProgram(GLuint Program)
{
    if (Program != CurrentProgram)
    {
        glUseProgram(Program);
        CurrentProgram = Program;
    }
}

void FGLResources::BeginMeshPasses(EViewModeIndex ViewMode, const FVector& CameraLocation, const FLinearColor& WireColor)
{
    CurrentProgram = 0;  // others (the overlays) may have bound programs since the last frame
    for (FMeshProgram& Mesh : MeshPrograms)
    {
        if (Mesh.Program == 0)
        {
            continue;
        }
        // Uniform values belong to a program, so the view's values are written to each variant up
        // front rather than at every switch.
        UseProgram(Mesh.Program);
        glUniform1i(Mesh.ViewMode, int(ViewMode));
        glUniform3f(Mesh.CameraPos, float(CameraLocation.X), float(CameraLocation.Y), float(CameraLocation.Z));
        glUniform4f(Mesh.WireColor, WireColor.R, WireColor.G, WireColor.B, WireColor.A);
        // Forces the first BindMaterial on each variant to send everything again. A highlight of
        // -1 equals neither 0 nor 1, so that uniform is sent again too.
        Mesh.bHasMaterial = false;
        Mesh.BoundHighlight = -1;
    }
    CurrentMesh = nullptr;
    BoundTextureHandle = 0;  // the overlays of the last frame bound their own textures
}

const FMeshProgram& FGLResources::UseMeshProgram(bool bWireframe, bool bFlat, bool bCornerNumbers)
{
    // Corner numbers count only together with wireframe, so asking for them alone selects the
    // plain or flat variant.
    const uint8 Variant = (bWireframe ? MeshVariantWireframe : 0) | (bFlat ? MeshVariantFlat : 0) |
                          (bWireframe && bCornerNumbers ? MeshVariantCornerNumbers : 0);
    FMeshProgram& Mesh = MeshPrograms[Variant];
    UseProgram(Mesh.Program);
    CurrentMesh = &Mesh;
    return Mesh;
}

// A material is translucent by its flag or by an opacity below 1; none at all is opaque.
// UploadMaterialUniforms applies the same rule for BindMaterial's result, so the two must change
// together.
bool FGLResources::IsTranslucent(const UMaterial* Material)
{
    return Material && (Material->bTranslucent || Material->GetScalarParameterValue(Names().Opacity, 1.0f) < 1.0f);
}

// The switch is a float, with anything above 0.5 counting as on. The mesh proxy uses this to pick
// the wire variant, and UploadMaterialUniforms uses it to fill the matching uniform.
bool FGLResources::WantsWireframe(const UMaterial* Material)
{
    return Material && Material->GetScalarParameterValue(Names().EnableWireframe, 0.0f) > 0.5f;
}

// Sends all of a material's values to Mesh, which must be the program in use, then records what
// was sent so that BindMaterial can skip the next call. A null material gets grey, full opacity
// and zero for the surface values.
void FGLResources::UploadMaterialUniforms(FMeshProgram& Mesh, const UMaterial* Material)
{
    const FParameterNames& N = Names();
    const FLinearColor Base = Material ? Material->GetVectorParameterValue(N.BaseColor) : FLinearColor(0.7f, 0.7f, 0.7f, 1);
    const float Opacity = Material ? Material->GetScalarParameterValue(N.Opacity, 1.0f) : 1.0f;
    glUniform4f(Mesh.BaseColor, Base.R, Base.G, Base.B, Base.A);
    glUniform1f(Mesh.Opacity, Opacity);
    glUniform1i(Mesh.UseVertexColor, UsesVertexColor(Material) ? 1 : 0);
    glUniform1i(Mesh.Shader, Material ? int(Material->Shader) : 0);
    glUniform1f(Mesh.Density, Material ? Material->GetScalarParameterValue(N.Density, 1.0f) : 1.0f);
    const FLinearColor Cells = Material ? Material->GetVectorParameterValue(N.CellDimensions, FLinearColor(10, 10, 10, 0)) : FLinearColor(10, 10, 10, 0);
    glUniform3f(Mesh.CellDims, Cells.R, Cells.G, Cells.B);
    // Clamps to 0 to 1, so a roughness of 1.7 is sent as 1.
    const auto Unit = [Material](const FName& Name) {
        return Material ? std::clamp(Material->GetScalarParameterValue(Name, 0.0f), 0.0f, 1.0f) : 0.0f;
    };
    glUniform1f(Mesh.Metallic, Unit(N.Metallic));
    glUniform1f(Mesh.Roughness, Unit(N.Roughness));
    glUniform1f(Mesh.Specular, Unit(N.Specular));
    glUniform1i(Mesh.MaterialWireframe, WantsWireframe(Material) ? 1 : 0);
    Mesh.bBoundHighlightReader = Material && Material->bReadsSelectionHighlight;
    Mesh.BoundTexture = BaseTextureOf(Material);
    // An empty texture counts as none. BindTexture refuses it as well and leaves the previous one
    // bound, so the shader has to rely on this flag.
    glUniform1i(Mesh.HasTexture, Mesh.BoundTexture && Mesh.BoundTexture->GetSizeX() > 0 ? 1 : 0);
    Mesh.BoundMaterial = Material;
    // Remembering the revision beside the pointer lets BindMaterial notice a parameter edit on a
    // material that is already bound.
    Mesh.BoundRevision = Material ? Material->GetParameterRevision() : 0;
    Mesh.bBoundTranslucent = Material && (Material->bTranslucent || Opacity < 1.0f);
    Mesh.bHasMaterial = true;
}

void FGLResources::BindTexture(UTexture2D* Texture)
{
    if (!Texture || Texture->GetSizeX() <= 0)
    {
        return;
    }
    // Pixel changes reach the GPU here, when the texture is next used. UploadTexture leaves it
    // bound, so recording the handle makes the test below skip a second bind.
    if (Texture->GpuHandle == 0 || Texture->bFullUploadPending || !Texture->PendingRegions.empty())
    {
        // The sampler reads unit 0, so that unit must be active before any bind.
        glActiveTexture(GL_TEXTURE0);
        UploadTexture(Texture);
        BoundTextureHandle = Texture->GpuHandle;
    }
    if (BoundTextureHandle != Texture->GpuHandle)
    {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, Texture->GpuHandle);
        BoundTextureHandle = Texture->GpuHandle;
    }
}

// Sends only what differs from the last bind on this program, and returns whether the material is
// translucent. With no program chosen since BeginMeshPasses it falls back to the plain variant.
bool FGLResources::BindMaterial(const UMaterial* Material, bool bSelected)
{
    if (!CurrentMesh)
    {
        UseMeshProgram(false, false);
    }
    FMeshProgram& Mesh = *CurrentMesh;
    if (!Mesh.bHasMaterial || Mesh.BoundMaterial != Material || Mesh.BoundRevision != (Material ? Material->GetParameterRevision() : 0))
    {
        UploadMaterialUniforms(Mesh, Material);
    }
    BindTexture(Mesh.BoundTexture);
    // Kept apart from the material's uniforms because selected and unselected meshes can share a
    // material. It must follow their upload, which sets bBoundHighlightReader.
    const int32 Highlight = bSelected && Mesh.bBoundHighlightReader ? 1 : 0;
    if (Highlight != Mesh.BoundHighlight)
    {
        glUniform1i(Mesh.Highlight, Highlight);
        Mesh.BoundHighlight = Highlight;
    }
    // Set on every call in both directions, since the previous material may have turned the depth
    // test off.
    if (Material && Material->bDisableDepthTest)
    {
        glDisable(GL_DEPTH_TEST);
    }
    else
    {
        glEnable(GL_DEPTH_TEST);
    }
    return Mesh.bBoundTranslucent;
}

void FGLResources::DrawGrid(const FMeshDrawContext& Context, const FGroundGridSettings& Grid)
{
    UseProgram(GridProgram);
    SetMatrix(GridWorldToClip, Context.WorldToClip);
    // The lower bound of 1 keeps a zero or negative cell size from reaching the shader.
    glUniform1f(GridCell, std::max(1.0f, Grid.CellSize));
    glUniform4f(GridColor, Grid.LineColor.R, Grid.LineColor.G, Grid.LineColor.B, Grid.LineColor.A);
    glUniform3f(GridCamera, float(Context.CameraLocation.X), float(Context.CameraLocation.Y), float(Context.CameraLocation.Z));
    glUniform1f(GridExtent, Grid.Extent);
    glBindVertexArray(GridVao);
    // No attributes are enabled on this vertex array, so the vertex shader has to derive the four
    // corners from the vertex index.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Expands the lines or points of one depth group into triangles and draws them at once, because
// the next call reuses both LineScratch and the buffer. DrawLines must already have bound the line
// program and vertex array.
void FGLResources::StreamLineVertices(const FRenderLineBatch& Batch, bool bForeground, bool bPoints)
{
    LineScratch.clear();
    auto Emit = [this](const FVector3f& P0, const FVector3f& P1, float End, float Side, float Width, const FColor& Color) {
        LineScratch.push_back({{P0.X, P0.Y, P0.Z}, {P1.X, P1.Y, P1.Z}, {End, Side, Width}, {Color.R, Color.G, Color.B, Color.A}});
    };
    if (bPoints)
    {
        for (const FBatchedPoint& Point : Batch.GetPoints())
        {
            if ((Point.DepthPriority > 0) != bForeground) continue;
            // Six corners make two triangles. The first number picks the end of the segment and
            // the second the side, -1 or 1. A point passes its position as both ends and its full
            // Size, and uPoints tells the shader which kind it is.
            const float Corners[6][2] = {{0, -1}, {0, 1}, {1, 1}, {0, -1}, {1, 1}, {1, -1}};
            for (const auto& Corner : Corners)
            {
                Emit(Point.Position, Point.Position, Corner[0], Corner[1], Point.Size, Point.Color);
            }
        }
    }
    else
    {
        for (const FBatchedLine& Line : Batch.GetLines())
        {
            if ((Line.DepthPriority > 0) != bForeground) continue;
            const float Corners[6][2] = {{0, -1}, {0, 1}, {1, 1}, {0, -1}, {1, 1}, {1, -1}};
            for (const auto& Corner : Corners)
            {
                // Half the thickness goes to each side of the line, so a thickness of 3 is sent as
                // 1.5.
                Emit(Line.Start, Line.End, Corner[0], Corner[1], Line.Thickness * 0.5f, Line.Color);
            }
        }
    }
    if (LineScratch.empty())
    {
        return;
    }
    const size_t Bytes = LineScratch.size() * sizeof(FLineVertex);
    glBindBuffer(GL_ARRAY_BUFFER, LineVbo);
    if (Bytes > LineVboCapacity)
    {
        // Allocates twice the need so that slowly growing batches do not reallocate each time:
        // 1000 bytes reserve 2000, and later batches up to that size reuse the storage.
        LineVboCapacity = Bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(LineVboCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(Bytes), LineScratch.data());
    glUniform1i(LinePoints, bPoints ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(LineScratch.size()));
}

void FGLResources::DrawLines(const FMeshDrawContext& Context, const FRenderLineBatch& Batch, FIntPoint ViewportSize)
{
    if (Batch.GetLines().empty() && Batch.GetPoints().empty())
    {
        return;
    }
    UseProgram(LineProgram);
    SetMatrix(LineWorldToClip, Context.WorldToClip);
    // A viewport of zero size, as a minimised window may give, is passed as 1.
    glUniform2f(LineViewport, float(std::max(1, ViewportSize.X)), float(std::max(1, ViewportSize.Y)));
    glBindVertexArray(LineVao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The depth-tested group comes first and the foreground group second without a depth test, so
    // foreground items end up on top. Within each group points are drawn over lines.
    for (const bool bForeground : {false, true})
    {
        if (bForeground) glDisable(GL_DEPTH_TEST); else glEnable(GL_DEPTH_TEST);
        StreamLineVertices(Batch, bForeground, false);
        StreamLineVertices(Batch, bForeground, true);
    }
    // Leaves depth testing on and blending off for whatever is drawn next.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}
