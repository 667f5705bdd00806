// FMeshBoundaryLoops: the closed loops of boundary edges of a mesh.
// Each loop runs the way its triangles are wound: edge Vertices[i] -> Vertices[i + 1] has that direction
// in the triangle that owns it (so a triangle filling the hole uses the edge the other way round).
// Bowtie vertices are passed by staying within the fan of triangles the loop arrived through, so one
// vertex can belong to several loops.
#pragma once

#include "EdgeLoop.h"

#include <vector>

namespace UE::Geometry
{
class FMeshBoundaryLoops
{
public:
    const FDynamicMesh3* Mesh = nullptr;
    std::vector<FEdgeLoop> Loops;
    // Chains of boundary edges that could not be closed (inconsistently wound triangles).
    std::vector<FEdgeSpan> Spans;
    bool bSawOpenSpans = false;
    bool bAborted = false;

    explicit FMeshBoundaryLoops(const FDynamicMesh3* InMesh, bool bAutoCompute = true);
    // Finds every loop; false when some boundary could not be closed into a loop (see Spans).
    bool Compute();
    int32_t GetLoopCount() const { return int32_t(Loops.size()); }
    const FEdgeLoop& operator[](int32_t Index) const { return Loops[size_t(Index)]; }
    // The loop with the most vertices, or -1.
    int32_t GetMaxVerticesLoopIndex() const;
    int32_t FindLoopContainingVertex(int32_t VertexID) const;
    int32_t FindLoopContainingEdge(int32_t EdgeID) const;

private:
    // The boundary edge that leaves Vertex in the fan that IncomingEdge's triangle belongs to, or -1.
    int32_t NextBoundaryEdge(int32_t Vertex, int32_t IncomingEdge) const;
};
} // namespace UE::Geometry
