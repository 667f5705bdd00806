#pragma once

// FMeshDescription: the interchange form of a mesh that exporters and description-based tools read
// and write: plain vertex positions and triangles whose corners carry their own normal, UV and
// colour, with a polygon group (material slot) per triangle. The converters turn a dynamic mesh into
// one and back.

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

#include <array>
#include <vector>

struct FMeshDescriptionTriangle
{
    std::array<int32, 3> VertexIDs = {0, 0, 0};
    std::array<FVector3f, 3> Normals;
    std::array<FVector2f, 3> UVs;
    std::array<FVector4f, 3> Colors;
    int32 PolygonGroupID = 0;
    int32 PolygroupID = 0;
};

class FMeshDescription
{
public:
    std::vector<FVector3f> VertexPositions;
    std::vector<FMeshDescriptionTriangle> Triangles;
    /** Which per-corner attributes hold data; the converters only read and write those. */
    bool bHasNormals = false;
    bool bHasUVs = false;
    bool bHasColors = false;
    bool bAttributesRegistered = false;

    int32 Vertices() const { return static_cast<int32>(VertexPositions.size()); }
    int32 NumTriangles() const { return static_cast<int32>(Triangles.size()); }
    bool IsEmpty() const { return Triangles.empty(); }
    void Empty();
};

/** Registers the attributes a static mesh's description carries (normals, UVs, colours). */
class FStaticMeshAttributes
{
public:
    explicit FStaticMeshAttributes(FMeshDescription& InDescription) : Description(InDescription) {}
    void Register();

private:
    FMeshDescription& Description;
};

class FDynamicMeshToMeshDescription
{
public:
    /** Replaces Out with Mesh: vertices compacted in id order, triangles in id order, corner normals, UV
        layer 0 and colours from the primary overlays when present, material ids as polygon groups.
        Tangents are not kept in this form; bCopyTangents is accepted for callers that ask. */
    void Convert(const UE::Geometry::FDynamicMesh3& Mesh, FMeshDescription& Out, bool bCopyTangents = false) const;
};

class FMeshDescriptionToDynamicMesh
{
public:
    /** Replaces Out with the description. Corners keep their own overlay elements; a triangle the mesh
        refuses as non-manifold or duplicate gets its own copies of its vertices; degenerate triangles
        and triangles with vertex ids out of range are dropped. */
    void Convert(const FMeshDescription* Description, UE::Geometry::FDynamicMesh3& Out, bool bCopyTangents = false) const;
};
