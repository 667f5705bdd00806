// FEdgeLoop: a closed chain of mesh vertices and the edges between them (edge i joins vertex i and i + 1,
// the last edge closes the loop). FEdgeSpan: an open chain (one edge fewer than vertices).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::Geometry
{
class FEdgeLoop
{
public:
    const FDynamicMesh3* Mesh = nullptr;
    std::vector<int32_t> Vertices;
    std::vector<int32_t> Edges;

    FEdgeLoop() = default;
    FEdgeLoop(const FDynamicMesh3* InMesh, std::vector<int32_t> InVertices, std::vector<int32_t> InEdges)
        : Mesh(InMesh), Vertices(std::move(InVertices)), Edges(std::move(InEdges))
    {
    }
    // A loop through the given vertices; false when two consecutive ones are not joined by an edge.
    bool InitializeFromVertices(const FDynamicMesh3* InMesh, const std::vector<int32_t>& InVertices);
    int32_t GetVertexCount() const { return int32_t(Vertices.size()); }
    int32_t GetEdgeCount() const { return int32_t(Edges.size()); }
    FVector3d GetVertex(int32_t Index) const { return Mesh->GetVertex(Vertices[size_t(Index)]); }
    void GetVertices(std::vector<FVector3d>& PositionsOut) const;
    FAxisAlignedBox3d GetBounds() const;
    int32_t FindVertexIndex(int32_t VertexID) const;
    // Reverses the direction of travel.
    void Reverse();
    // True when every edge is a boundary edge of the mesh.
    bool IsBoundaryLoop() const;
};

class FEdgeSpan
{
public:
    const FDynamicMesh3* Mesh = nullptr;
    std::vector<int32_t> Vertices;
    std::vector<int32_t> Edges;

    FEdgeSpan() = default;
    FEdgeSpan(const FDynamicMesh3* InMesh, std::vector<int32_t> InVertices, std::vector<int32_t> InEdges)
        : Mesh(InMesh), Vertices(std::move(InVertices)), Edges(std::move(InEdges))
    {
    }
    int32_t GetVertexCount() const { return int32_t(Vertices.size()); }
    FVector3d GetVertex(int32_t Index) const { return Mesh->GetVertex(Vertices[size_t(Index)]); }
    void Reverse();
    bool IsBoundarySpan() const;
    double GetLength() const;
};
} // namespace UE::Geometry
