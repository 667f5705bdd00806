/*
 * Traces the border of a mesh into ordered chains of vertices and edges. Compute seeds a chain
 * from each border edge not yet used and asks NextBoundaryEdge for the next one, until it returns
 * to the seed and forms a loop or gets stuck and forms a span. The search methods look at loops
 * only, so they need Compute to have run and don't find spans.
 */
#include "MeshBoundaryLoops.h"

#include <algorithm>

namespace UE::Geometry
{
FMeshBoundaryLoops::FMeshBoundaryLoops(const FDynamicMesh3* InMesh, bool bAutoCompute) : Mesh(InMesh)
{
    if (bAutoCompute) Compute();
}

int32_t FMeshBoundaryLoops::NextBoundaryEdge(int32_t Vertex, int32_t IncomingEdge) const
{
    // Turn around Vertex from the incoming edge's triangle, crossing interior edges, until the fan ends.
    int32_t Tri = Mesh->GetEdgeT(IncomingEdge).A;
    int32_t Edge = IncomingEdge;
    // The vertex's edge count bounds the turn, so inconsistent connectivity ends in -1 and not in
    // an endless loop. With two triangles in the fan, the first pass crosses their shared edge and
    // the second returns the far border edge.
    for (int32_t Guard = Mesh->GetVtxEdgeCount(Vertex) + 1; Guard > 0; --Guard)
    {
        const FIndex3i TriEdges = Mesh->GetTriEdges(Tri);
        int32_t Other = -1;
        for (int32_t J = 0; J < 3; ++J)
        {
            if (TriEdges[J] != Edge && Mesh->GetEdgeV(TriEdges[J]).Contains(Vertex)) Other = TriEdges[J];
        }
        if (Other < 0) return -1;
        const FIndex2i OtherTris = Mesh->GetEdgeT(Other);
        if (OtherTris.B < 0) return Other;
        Tri = OtherTris.A == Tri ? OtherTris.B : OtherTris.A;
        Edge = Other;
    }
    return -1;
}

bool FMeshBoundaryLoops::Compute()
{
    Loops.clear();
    Spans.clear();
    bSawOpenSpans = false;
    bAborted = false;
    std::vector<uint8_t> Used(size_t(Mesh->MaxEdgeID()), 0);
    for (int32_t StartEdge : Mesh->BoundaryEdgeIndicesItr())
    {
        if (Used[size_t(StartEdge)]) continue;
        std::vector<int32_t> LoopVertices, LoopEdges;
        int32_t Edge = StartEdge;
        bool bClosed = false;
        while (true)
        {
            Used[size_t(Edge)] = 1;
            const FIndex2i Oriented = Mesh->GetOrientedBoundaryEdgeV(Edge);
            LoopVertices.push_back(Oriented.A);
            LoopEdges.push_back(Edge);
            const int32_t Next = NextBoundaryEdge(Oriented.B, Edge);
            // Checked before the used test, because the seed is already marked and would otherwise
            // look like a dead end.
            if (Next == StartEdge)
            {
                bClosed = true;
                break;
            }
            // The next edge must leave the vertex we reached, in its own triangle's winding.
            if (Next < 0 || Used[size_t(Next)] || Mesh->GetOrientedBoundaryEdgeV(Next).A != Oriented.B)
            {
                // A span needs its final vertex added, so it holds one more vertex than edges; a
                // loop holds equal numbers.
                LoopVertices.push_back(Oriented.B);
                break;
            }
            Edge = Next;
        }
        if (bClosed)
        {
            Loops.emplace_back(Mesh, std::move(LoopVertices), std::move(LoopEdges));
        }
        else
        {
            Spans.emplace_back(Mesh, std::move(LoopVertices), std::move(LoopEdges));
            bSawOpenSpans = true;
        }
    }
    return !bSawOpenSpans;
}

int32_t FMeshBoundaryLoops::GetMaxVerticesLoopIndex() const
{
    int32_t Best = -1;
    for (int32_t I = 0; I < GetLoopCount(); ++I)
    {
        // The strict comparison keeps the earliest loop on a tie; with no loops the result stays
        // -1.
        if (Best < 0 || Loops[size_t(I)].GetVertexCount() > Loops[size_t(Best)].GetVertexCount()) Best = I;
    }
    return Best;
}

int32_t FMeshBoundaryLoops::FindLoopContainingVertex(int32_t VertexID) const
{
    for (int32_t I = 0; I < GetLoopCount(); ++I)
    {
        if (Loops[size_t(I)].FindVertexIndex(VertexID) >= 0) return I;
    }
    return -1;
}

int32_t FMeshBoundaryLoops::FindLoopContainingEdge(int32_t EdgeID) const
{
    for (int32_t I = 0; I < GetLoopCount(); ++I)
    {
        const std::vector<int32_t>& E = Loops[size_t(I)].Edges;
        if (std::find(E.begin(), E.end(), EdgeID) != E.end()) return I;
    }
    return -1;
}
} // namespace UE::Geometry
