#include "GLResources.h"

#include "Engine/Texture2D.h"
#include "GLShaderSources.h"
#include "Materials/Material.h"

#include <cstddef>

DEFINE_LOG_CATEGORY_STATIC(LogRenderer, Log, All);

namespace
{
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
        glGetShaderInfoLog(Shader, sizeof(Log) - 1, nullptr, Log);
        UE_LOG(LogRenderer, Error, "Shader compile failed: %s", Log);
        glDeleteShader(Shader);
        return 0;
    }
    return Shader;
}

GLuint LinkProgram(const char* VertexSource, const char* FragmentSource)
{
    const GLuint Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource);
    const GLuint Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentSource);
    if (!Vertex || !Fragment)
    {
        glDeleteShader(Vertex);
        glDeleteShader(Fragment);
        return 0;
    }
    const GLuint Program = glCreateProgram();
    glAttachShader(Program, Vertex);
    glAttachShader(Program, Fragment);
    glLinkProgram(Program);
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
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
    Mesh.Program = LinkProgram(MeshVertex, MeshFragment);
    GridProgram = LinkProgram(GridVertex, GridFragment);
    LineProgram = LinkProgram(LineVertex, LineFragment);
    if (!Mesh.Program || !GridProgram || !LineProgram)
    {
        return false;
    }
    const GLuint P = Mesh.Program;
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
    GridWorldToClip = glGetUniformLocation(GridProgram, "uWorldToClip");
    GridCell = glGetUniformLocation(GridProgram, "uCell");
    GridColor = glGetUniformLocation(GridProgram, "uColor");
    GridCamera = glGetUniformLocation(GridProgram, "uCamera");
    GridExtent = glGetUniformLocation(GridProgram, "uExtent");
    LineWorldToClip = glGetUniformLocation(LineProgram, "uWorldToClip");
    LineViewport = glGetUniformLocation(LineProgram, "uViewport");
    LinePoints = glGetUniformLocation(LineProgram, "uPoints");

    glGenVertexArrays(1, &GridVao);
    glGenVertexArrays(1, &LineVao);
    glGenBuffers(1, &LineVbo);
    glBindVertexArray(LineVao);
    glBindBuffer(GL_ARRAY_BUFFER, LineVbo);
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
    glDeleteProgram(Mesh.Program);
    glDeleteProgram(GridProgram);
    glDeleteProgram(LineProgram);
    glDeleteVertexArrays(1, &GridVao);
    glDeleteVertexArrays(1, &LineVao);
    glDeleteBuffers(1, &LineVbo);
    Mesh = FMeshProgram();
    GridProgram = LineProgram = GridVao = LineVao = LineVbo = 0;
}

void FGLResources::UploadTexture(UTexture2D* Texture)
{
    if (Texture->GpuHandle == 0)
    {
        glGenTextures(1, &Texture->GpuHandle);
        glBindTexture(GL_TEXTURE_2D, Texture->GpuHandle);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        Texture->bFullUploadPending = true;
    }
    glBindTexture(GL_TEXTURE_2D, Texture->GpuHandle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (Texture->bFullUploadPending)
    {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Texture->GetSizeX(), Texture->GetSizeY(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     Texture->GetPixels().data());
    }
    else
    {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, Texture->GetSizeX());
        for (const FIntRect& Region : Texture->PendingRegions)
        {
            const FColor* Start = &Texture->GetPixels()[size_t(Region.Min.Y) * Texture->GetSizeX() + Region.Min.X];
            glTexSubImage2D(GL_TEXTURE_2D, 0, Region.Min.X, Region.Min.Y, Region.Width(), Region.Height(), GL_BGRA,
                            GL_UNSIGNED_BYTE, Start);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    Texture->bFullUploadPending = false;
    Texture->PendingRegions.clear();
}

bool FGLResources::BindMaterial(const UMaterial* Material)
{
    static const FName BaseColorName("BaseColor");
    static const FName OpacityName("Opacity");
    static const FName DensityName("Density");
    static const FName CellName("CellDimensions");
    static const FName TextureNames[] = {FName("BaseColorTexture"), FName("Texture"), FName("BaseTexture")};
    const FLinearColor Base = Material ? Material->GetVectorParameterValue(BaseColorName) : FLinearColor(0.7f, 0.7f, 0.7f, 1);
    const float Opacity = Material ? Material->GetScalarParameterValue(OpacityName, 1.0f) : 1.0f;
    glUniform4f(Mesh.BaseColor, Base.R, Base.G, Base.B, Base.A);
    glUniform1f(Mesh.Opacity, Opacity);
    glUniform1i(Mesh.UseVertexColor, Material ? Material->bUseVertexColor : 1);
    glUniform1i(Mesh.Shader, Material ? int(Material->Shader) : 0);
    glUniform1f(Mesh.Density, Material ? Material->GetScalarParameterValue(DensityName, 1.0f) : 1.0f);
    const FLinearColor Cells = Material ? Material->GetVectorParameterValue(CellName, FLinearColor(10, 10, 10, 0)) : FLinearColor(10, 10, 10, 0);
    glUniform3f(Mesh.CellDims, Cells.R, Cells.G, Cells.B);
    UTexture2D* Texture = nullptr;
    for (const FName& Name : TextureNames)
    {
        if (Material && !Texture)
        {
            Texture = Cast<UTexture2D>(Material->GetTextureParameterValue(Name));
        }
    }
    glUniform1i(Mesh.HasTexture, Texture ? 1 : 0);
    if (Texture && Texture->GetSizeX() > 0)
    {
        glActiveTexture(GL_TEXTURE0);
        if (Texture->GpuHandle == 0 || Texture->bFullUploadPending || !Texture->PendingRegions.empty())
        {
            UploadTexture(Texture);
        }
        glBindTexture(GL_TEXTURE_2D, Texture->GpuHandle);
        glUniform1i(Mesh.Texture, 0);
    }
    if (Material && Material->bDisableDepthTest)
    {
        glDisable(GL_DEPTH_TEST);
    }
    else
    {
        glEnable(GL_DEPTH_TEST);
    }
    return Material && (Material->bTranslucent || Opacity < 1.0f);
}

void FGLResources::DrawGrid(const FMeshDrawContext& Context, const FGroundGridSettings& Grid)
{
    glUseProgram(GridProgram);
    SetMatrix(GridWorldToClip, Context.WorldToClip);
    glUniform1f(GridCell, std::max(1.0f, Grid.CellSize));
    glUniform4f(GridColor, Grid.LineColor.R, Grid.LineColor.G, Grid.LineColor.B, Grid.LineColor.A);
    glUniform3f(GridCamera, float(Context.CameraLocation.X), float(Context.CameraLocation.Y), float(Context.CameraLocation.Z));
    glUniform1f(GridExtent, Grid.Extent);
    glBindVertexArray(GridVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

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
    glUseProgram(LineProgram);
    SetMatrix(LineWorldToClip, Context.WorldToClip);
    glUniform2f(LineViewport, float(std::max(1, ViewportSize.X)), float(std::max(1, ViewportSize.Y)));
    glBindVertexArray(LineVao);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const bool bForeground : {false, true})
    {
        if (bForeground) glDisable(GL_DEPTH_TEST); else glEnable(GL_DEPTH_TEST);
        StreamLineVertices(Batch, bForeground, false);
        StreamLineVertices(Batch, bForeground, true);
    }
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}
