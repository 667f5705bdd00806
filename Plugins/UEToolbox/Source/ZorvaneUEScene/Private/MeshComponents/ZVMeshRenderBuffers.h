#pragma once

// FZVMeshRenderBuffers: the render data of one drawn ZV::DenseMesh. Build (game thread) turns the
// mesh's triangle corners into indexed render vertices, sharing a vertex between corners of nearby
// triangles that agree in position, normal, UV and colour (a small recent-vertex cache, no full map).
// Upload and Release run on the render thread.

#include "IndexedMeshGPUBuffers.h"
#include "Materials/MaterialInterface.h"
#include "UObject/ObjectPtr.h"
#include "ZorvaneCore/DenseMesh.h"

#include <array>
#include <memory>
#include <vector>

class FZVMeshRenderBuffers
{
public:
    /** Replaces the CPU streams with Mesh's corners. A mesh whose triangles name missing vertices or
        whose corner buffers are neither empty nor 3 per triangle is refused: the streams end empty and
        false is returned. Missing corner buffers read as normal +Z, UV (0, 0), opaque white. */
    bool Build(const ZV::DenseMesh& Mesh);
    /** Render thread only: sends the streams to the GPU. */
    void Upload() { GPU.Upload(Positions, TangentsUVs, Colors, Indices); }
    /** Render thread only. */
    void Release() { GPU.Release(); }

    int32 GetTriangleCount() const { return TriangleCount; }
    int32 GetVertexCount() const { return int32(Positions.size()); }

    std::vector<FVector3f> Positions;
    std::vector<FPackedTangentUVVertex> TangentsUVs;  // tangent X, normal, UV 0
    std::vector<std::array<uint8, 4>> Colors;        // R, G, B, A
    std::vector<uint32> Indices;                      // three per triangle
    TObjectPtr<UMaterialInterface> Material;
    FIndexedMeshGPUBuffers GPU;

private:
    int32 TriangleCount = 0;
};

/** The orthonormal frame of unit normal N (Duff et al. 2017, branchless form), packed with the sign of
    the bitangent; exposed for tests. */
FPackedTangentUVVertex PackTangentFrame(const ZV::Vector3f& N, const ZV::Vector2f& UV);

/** Frees Buffers' GPU data and Buffers themselves on the render thread: at once when called there,
    otherwise after every render command already queued. */
void DestroyRenderBuffers(std::unique_ptr<FZVMeshRenderBuffers> Buffers);
