#pragma once

// The renderer's shared GL objects: the mesh, grid and line programs with their uniform locations,
// and the streaming buffers of the ground grid and the line batch.

#include "OpenGLRenderer.h"

#include <epoxy/gl.h>

class UMaterial;

struct FMeshProgram
{
    GLuint Program = 0;
    GLint LocalToClip = -1, LocalToWorld = -1, BaseColor = -1, Opacity = -1, UseVertexColor = -1, Shader = -1;
    GLint ViewMode = -1, Wireframe = -1, CameraPos = -1, Texture = -1, HasTexture = -1, Density = -1, CellDims = -1;
    GLint WireColor = -1;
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

    /** Binds the mesh program's per-material uniforms; returns whether the material is translucent. */
    bool BindMaterial(const UMaterial* Material);
    void DrawGrid(const FMeshDrawContext& Context, const FGroundGridSettings& Grid);
    void DrawLines(const FMeshDrawContext& Context, const FRenderLineBatch& Batch, FIntPoint ViewportSize);

    FMeshProgram Mesh;

private:
    void UploadTexture(class UTexture2D* Texture);
    void StreamLineVertices(const FRenderLineBatch& Batch, bool bForeground, bool bPoints);

    struct FLineVertex
    {
        float P0[3];
        float P1[3];
        float Params[3];  // end (0 or 1), side (-1 or 1), thickness in pixels
        uint8 Color[4];
    };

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
