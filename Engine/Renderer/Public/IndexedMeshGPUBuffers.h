#pragma once

// FIndexedMeshGPUBuffers: the GPU side of an indexed triangle mesh kept in separate vertex streams
// (positions; packed tangent frame with texture coordinates; colours) and 32-bit indices, drawn with
// the renderer's mesh program. Components outside the renderer fill the streams and call Upload and
// Release from render commands. Without a live renderer (headless runs) nothing reaches the GPU, but
// the upload is still recorded so callers see the same sequence.

#include "CoreMinimal.h"

#include <array>
#include <vector>

class UMaterialInterface;
struct FMeshDrawContext;

/** A tangent frame packed into signed bytes (value * 127; W of TangentZ is the sign of the
    bitangent) followed by one texture coordinate. */
struct FPackedTangentUVVertex
{
    int8 TangentX[4];
    int8 TangentZ[4];
    float UV[2];
};
static_assert(sizeof(FPackedTangentUVVertex) == 16);

class FIndexedMeshGPUBuffers
{
public:
    FIndexedMeshGPUBuffers() = default;
    FIndexedMeshGPUBuffers(const FIndexedMeshGPUBuffers&) = delete;
    FIndexedMeshGPUBuffers& operator=(const FIndexedMeshGPUBuffers&) = delete;
    ~FIndexedMeshGPUBuffers();

    /** Render thread only. Creates or refills the buffers from the streams (Positions holds 3 floats
        and Colors bytes R, G, B, A per vertex; every stream has the same vertex count). */
    void Upload(const std::vector<FVector3f>& Positions, const std::vector<FPackedTangentUVVertex>& TangentsUVs,
                const std::vector<std::array<uint8, 4>>& Colors, const std::vector<uint32>& Indices);
    /** Render thread only. Draws all indices with Material (the default surface material when null)
        when the material's pass matches bTranslucentPass. */
    void Draw(const FMeshDrawContext& Context, const FMatrix& LocalToWorld, UMaterialInterface* Material,
              bool bTranslucentPass) const;
    /** Render thread only. Frees the GPU objects; Upload may follow. */
    void Release();

    bool IsUploaded() const { return bUploaded; }
    int32 GetUploadedIndexCount() const { return UploadedIndexCount; }

private:
    uint32 Vao = 0;
    uint32 Vbos[3] = {0, 0, 0};
    uint32 Ibo = 0;
    int32 UploadedIndexCount = 0;
    bool bUploaded = false;
};
