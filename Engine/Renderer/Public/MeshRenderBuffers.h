#pragma once

// FMeshRenderBuffers: the CPU side of a drawn dynamic mesh: one vertex per triangle corner (so flat
// shading, per-corner overlays and the barycentric wireframe need no extra data), triangles ordered
// into draw ranges by (secondary set, material). Partial updates rewrite the vertex data in place in
// the same order.

#include "Components/DynamicMeshRenderTypes.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <functional>

struct FMeshRenderVertex
{
    float Position[3];
    float Normal[3];
    float UV[2];
    uint8 Color[4];  // RGBA8
};
static_assert(sizeof(FMeshRenderVertex) == 36);

struct FMeshDrawRange
{
    int32 FirstVertex = 0;
    int32 VertexCount = 0;
    int32 MaterialIndex = 0;
    bool bSecondary = false;
};

struct FMeshRenderBuildOptions
{
    bool bFlatShading = false;
    EDynamicMeshComponentColorOverrideMode ColorMode = EDynamicMeshComponentColorOverrideMode::None;
    FColor ConstantColor = FColor(255, 255, 255, 255);
    EDynamicMeshVertexColorTransformMode ColorSpace = EDynamicMeshVertexColorTransformMode::NoTransform;
    std::function<bool(const UE::Geometry::FDynamicMesh3*, int32)> SecondaryFilter;
};

class FMeshRenderBuffers
{
public:
    /** Rebuilds everything from the mesh. */
    void Build(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options);
    /** Rewrites the named vertex data of every corner; false (nothing changed) when the mesh's triangles
        are no longer the ones built, which needs a full Build. */
    bool UpdateVertexData(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                          EMeshRenderAttributeFlags Flags);

    const std::vector<FMeshRenderVertex>& GetVertices() const { return Vertices; }
    const std::vector<FMeshDrawRange>& GetRanges() const { return Ranges; }
    /** Triangle id drawn at each triangle slot. */
    const std::vector<int32>& GetTriangleOrder() const { return TriangleOrder; }

    /** The colour polygroup Group shows (stable, well spread hues). */
    static FColor GetGroupColor(int32 Group);

private:
    void WriteCorners(const UE::Geometry::FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                      EMeshRenderAttributeFlags Flags);

    std::vector<FMeshRenderVertex> Vertices;
    std::vector<FMeshDrawRange> Ranges;
    std::vector<int32> TriangleOrder;
    int32 BuiltTriangleCount = 0;
    int32 BuiltMaxTriangleID = 0;
};
