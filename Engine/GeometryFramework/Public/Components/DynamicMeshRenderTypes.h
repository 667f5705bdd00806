#pragma once

#include <vector>

// Display settings and render-update kinds of dynamic-mesh components, and the interface through
// which a component hands partial updates to its renderer proxy.

#include "CoreMinimal.h"

enum class EDynamicMeshComponentColorOverrideMode : uint8
{
    None = 0,
    VertexColors = 1,
    Polygroups = 2,
    Constant = 3,
};

enum class EDynamicMeshVertexColorTransformMode : uint8
{
    NoTransform = 0,
    LinearToSRGB = 1,
    SRGBToLinear = 2,
};

enum class EDynamicMeshComponentTangentsMode : uint8
{
    NoTangents = 0,
    AutoCalculated = 1,
    ExternallyProvided = 2,
    Default = 3,
};

enum class EDynamicMeshComponentRenderUpdateMode : uint8
{
    NoUpdate = 0,
    FullUpdate = 1,
    FastUpdate = 2,
};

/** Which vertex data a partial update carries (a mask). */
enum class EMeshRenderAttributeFlags : uint8
{
    None = 0,
    Positions = 1 << 0,
    VertexNormals = 1 << 1,
    VertexColors = 1 << 2,
    VertexUVs = 1 << 3,
    SecondaryIndexBuffers = 1 << 4,
    AllVertexAttribs = Positions | VertexNormals | VertexColors | VertexUVs,
};

constexpr EMeshRenderAttributeFlags operator|(EMeshRenderAttributeFlags A, EMeshRenderAttributeFlags B)
{
    return static_cast<EMeshRenderAttributeFlags>(uint8(A) | uint8(B));
}
constexpr EMeshRenderAttributeFlags operator&(EMeshRenderAttributeFlags A, EMeshRenderAttributeFlags B)
{
    return static_cast<EMeshRenderAttributeFlags>(uint8(A) & uint8(B));
}
constexpr bool HasAnyFlags(EMeshRenderAttributeFlags Value, EMeshRenderAttributeFlags Flags)
{
    return (Value & Flags) != EMeshRenderAttributeFlags::None;
}

enum ECollisionTraceFlag : uint8
{
    CTF_UseDefault,
    CTF_UseSimpleAndComplex,
    CTF_UseSimpleAsComplex,
    CTF_UseComplexAsSimple,
};

/** The renderer side of a drawn dynamic-mesh component; the component calls it for updates that keep
    the mesh's topology, or change it in a few known triangles (the proxy rebuilds everything when the
    topology changed otherwise after all). */
class IDynamicMeshRenderProxy
{
public:
    virtual ~IDynamicMeshRenderProxy() = default;
    /** Re-reads the named vertex data (or the secondary index split) from the component's mesh. */
    virtual void UpdateFromComponent(EMeshRenderAttributeFlags Flags) = 0;
    /** Re-reads the named vertex data of the listed mesh vertices only (a deformation of them). */
    virtual void UpdateVerticesFromComponent(EMeshRenderAttributeFlags Flags, const std::vector<int32>& MeshVertices)
    {
        (void)MeshVertices;
        UpdateFromComponent(Flags);
    }
    /** Re-reads the listed triangles (made, rewired or removed) and the render data of their corners
        and of MovedVertices. False when the proxy cannot, and must be made again. */
    virtual bool UpdateTrianglesFromComponent(const std::vector<int32>& Triangles, const std::vector<int32>& MovedVertices)
    {
        (void)Triangles;
        (void)MovedVertices;
        return false;
    }
};
