// FMeshShapeGenerator: base of the primitive shape generators. Generate() fills flat buffers of
// positions, UV and normal elements (each with its parent vertex), triangles with their UV and normal
// element triples, and per-triangle polygroups; FDynamicMesh3(Generator) turns them into a mesh.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FMeshShapeGenerator
{
public:
    std::vector<FVector3d> Vertices;
    std::vector<FVector2f> UVs;
    std::vector<int32_t> UVParentVertex;
    std::vector<FVector3f> Normals;
    std::vector<int32_t> NormalParentVertex;
    std::vector<FIndex3i> Triangles;
    std::vector<FIndex3i> TriangleUVs;
    std::vector<FIndex3i> TriangleNormals;
    std::vector<int32_t> TrianglePolygroupIDs;

    // Reverses the winding of every triangle the generator emits (the normals are negated too).
    bool bReverseOrientation = false;

    virtual ~FMeshShapeGenerator() = default;
    // Fills the buffers; returns *this for chaining.
    virtual FMeshShapeGenerator& Generate() = 0;

    bool HasAttributes() const { return !UVs.empty() || !Normals.empty(); }
    // Clears and sizes every buffer; triangle buffers get NumTriangles entries.
    void SetBufferSizes(int32_t NumVertices, int32_t NumTriangles, int32_t NumUVs, int32_t NumNormals);
    void SetVertex(int32_t Index, const FVector3d& Position) { Vertices[size_t(Index)] = Position; }
    void SetUV(int32_t Index, const FVector2f& UV, int32_t ParentVertex)
    {
        UVs[size_t(Index)] = UV;
        UVParentVertex[size_t(Index)] = ParentVertex;
    }
    void SetNormal(int32_t Index, const FVector3f& Normal, int32_t ParentVertex)
    {
        Normals[size_t(Index)] = Normal;
        NormalParentVertex[size_t(Index)] = ParentVertex;
    }
    // Triangles are given in outward winding; bReverseOrientation is applied here.
    void SetTriangle(int32_t Index, const FIndex3i& Triangle);
    void SetTriangle(int32_t Index, int32_t A, int32_t B, int32_t C) { SetTriangle(Index, FIndex3i(A, B, C)); }
    void SetTriangleUVs(int32_t Index, const FIndex3i& Elements);
    void SetTriangleNormals(int32_t Index, const FIndex3i& Elements);
    void SetTrianglePolygroup(int32_t Index, int32_t PolygroupID) { TrianglePolygroupIDs[size_t(Index)] = PolygroupID; }
    // Appends one element/vertex/triangle (for generators that do not know their sizes in advance).
    int32_t AppendVertex(const FVector3d& Position);
    int32_t AppendUV(const FVector2f& UV, int32_t ParentVertex);
    int32_t AppendNormal(const FVector3f& Normal, int32_t ParentVertex);
    int32_t AppendTriangle(const FIndex3i& Triangle, const FIndex3i& UVElements, const FIndex3i& NormalElements, int32_t PolygroupID);

protected:
    // Negates the normals when the orientation is reversed (call at the end of Generate).
    void FinishOrientation();
};
} // namespace UE::Geometry
