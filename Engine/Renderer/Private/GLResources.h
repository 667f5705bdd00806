#pragma once

// The renderer's shared GL objects: the mesh program's variants, the grid and line programs with their
// uniform locations, and the streaming buffers of the ground grid and the line batch. It remembers the
// program and the material bound, so draws that repeat them set no state again within a frame.

#include "OpenGLRenderer.h"

#include <epoxy/gl.h>

class UMaterial;
class UTexture2D;

struct FMeshProgram
{
    GLuint Program = 0;
    GLint LocalToClip = -1, LocalToWorld = -1, BaseColor = -1, Opacity = -1, UseVertexColor = -1, Shader = -1;
    GLint ViewMode = -1, Wireframe = -1, CameraPos = -1, Texture = -1, HasTexture = -1, Density = -1, CellDims = -1;
    GLint WireColor = -1;
    GLint Metallic = -1, Roughness = -1, Specular = -1, MaterialWireframe = -1, Highlight = -1;
    // The material whose parameters the uniforms hold now (valid while bHasMaterial).
    const UMaterial* BoundMaterial = nullptr;
    uint32 BoundRevision = 0;
    UTexture2D* BoundTexture = nullptr;
    bool bBoundTranslucent = false;
    bool bHasMaterial = false;
    bool bBoundHighlightReader = false;
    int32 BoundHighlight = -1;  // the uniform's value, -1 unknown
};

/** The mesh program variants: the wire overlay needs barycentric coordinates (from the vertices'
    corner numbers, or else from a geometry stage), flat shading no normals. */
enum EMeshProgramVariant : uint8
{
    MeshVariantWireframe = 1 << 0,
    MeshVariantFlat = 1 << 1,
    MeshVariantCornerNumbers = 1 << 2,  // only with MeshVariantWireframe
    MeshVariantCount = 8,
};

struct FMeshDrawContext
{
    FMatrix WorldToClip;  // OpenGL clip space
    FVector CameraLocation;
    EViewModeIndex ViewMode = EViewModeIndex::Lit;
    FGLResources* GL = nullptr;
};

class FGLResources
{
public:
    /** Compiles the programs; false (logged) when a shader does not build. */
    bool Initialize();
    void Release();

    /** Starts the frame's mesh passes: forgets what earlier frames bound (materials may have changed or
        gone since) and gives every mesh variant the frame's view mode, camera and wire colour. */
    void BeginMeshPasses(EViewModeIndex ViewMode, const FVector& CameraLocation, const FLinearColor& WireColor);
    /** Leaves no program or vertex array bound for whoever draws next (the overlays). */
    void EndFrame();
    /** Makes the mesh variant for a draw current (binding it only when another program is) and returns
        its uniform locations. bCornerNumbers: the wire overlay reads the vertices' corner numbers
        (attribute 4) instead of numbering corners in a geometry stage. */
    const FMeshProgram& UseMeshProgram(bool bWireframe, bool bFlat, bool bCornerNumbers = false);
    /** Binds the current mesh program's per-material uniforms, texture and depth test (uniforms only
        when another material, or a changed one, was bound last); returns whether it is translucent.
        bSelected: the primitive is highlighted, which materials that read the highlight show. */
    bool BindMaterial(const UMaterial* Material, bool bSelected = false);
    /** Whether a material draws in the translucent pass; binds nothing. */
    static bool IsTranslucent(const UMaterial* Material);
    /** Whether a material's wireframe switch asks for the wire overlay; binds nothing. */
    static bool WantsWireframe(const UMaterial* Material);
    void DrawGrid(const FMeshDrawContext& Context, const FGroundGridSettings& Grid);
    void DrawLines(const FMeshDrawContext& Context, const FRenderLineBatch& Batch, FIntPoint ViewportSize);

private:
    void UseProgram(GLuint Program);
    void UploadMaterialUniforms(FMeshProgram& Program, const UMaterial* Material);
    void BindTexture(UTexture2D* Texture);

    void UploadTexture(UTexture2D* Texture);
    void StreamLineVertices(const FRenderLineBatch& Batch, bool bForeground, bool bPoints);

    struct FLineVertex
    {
        float P0[3];
        float P1[3];
        float Params[3];  // end (0 or 1), side (-1 or 1), thickness in pixels
        uint8 Color[4];
    };

    FMeshProgram MeshPrograms[MeshVariantCount];
    FMeshProgram* CurrentMesh = nullptr;
    GLuint CurrentProgram = 0;
    GLuint BoundTextureHandle = 0;
    GLuint GridProgram = 0;
    GLint GridWorldToClip = -1, GridCell = -1, GridColor = -1, GridCamera = -1, GridExtent = -1;
    GLuint GridVao = 0;
    GLuint LineProgram = 0;
    GLint LineWorldToClip = -1, LineViewport = -1, LinePoints = -1;
    GLuint LineVao = 0;
    GLuint LineVbo = 0;
    size_t LineVboCapacity = 0;
    std::vector<FLineVertex> LineScratch;
};
