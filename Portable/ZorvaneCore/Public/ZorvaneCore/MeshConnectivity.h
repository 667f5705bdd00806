#pragma once

#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/Index3i.h"
#include "ZorvaneCore/IndexListSet.h"
#include "ZorvaneCore/UnsafeVector.h"

#include <cstdint>

namespace ZV
{

// An edge between two vertices and its triangles (-1: none). A non-manifold edge (three or more
// triangles) has FirstTriangle -1 and SecondTriangle the key of its list in NonManifoldEdgeTriangles.
struct MeshEdge
{
    std::int32_t LowVertex = -1;
    std::int32_t HighVertex = -1;
    std::int32_t FirstTriangle = -1;
    std::int32_t SecondTriangle = -1;

    bool IsNonManifold() const { return FirstTriangle < 0 && SecondTriangle >= 0; }
};

// Edges and adjacency of a triangle mesh given through a triangle callback.
class MeshConnectivity
{
public:
    // Build flags.
    static constexpr std::int32_t BuildTriangleNeighbours = 0x02; // requires BuildEdges
    static constexpr std::int32_t BuildVertexTriangles = 0x04;
    static constexpr std::int32_t BuildVertexNeighbours = 0x08;
    static constexpr std::int32_t BuildEdges = 0x10;

    // Fills triangle `index`'s vertex indices and returns whether the triangle takes part.
    using TriangleCallback = FunctionRef<bool(std::int32_t index, Index3i& outTriangle)>;

    // Rebuilds what `flags` asks for over the triangles that the callback accepts and whose indices lie
    // in [0, vertexCount):
    // - BuildEdges: Edges, VertexEdges (each vertex's edges in creation order), NonManifoldEdgeTriangles;
    // - BuildVertexTriangles: each vertex's triangles, without repeats;
    // - BuildVertexNeighbours: each vertex's neighbouring vertices;
    // - BuildTriangleNeighbours: per triangle the triangle across edges 0-1, 1-2, 2-0 (-1 on an open
    //   edge or for a skipped triangle, -2 on a non-manifold edge).
    // Returns false, building nothing, for negative counts or BuildTriangleNeighbours without BuildEdges.
    bool Build(std::int32_t vertexCount, std::int32_t triangleCount, TriangleCallback triangles, std::int32_t flags);

    IndexListSet VertexTriangles;
    IndexListSet VertexNeighbours;
    unsafe_vector<MeshEdge> Edges;
    IndexListSet VertexEdges;
    IndexListSet NonManifoldEdgeTriangles;
    unsafe_vector<Index3i> TriangleNeighbours;

    // Index of the edge between `a` and `b`, or -1; requires a build with BuildEdges.
    std::int32_t FindEdge(std::int32_t a, std::int32_t b) const;

private:
    void Clear();
};

} // namespace ZV
