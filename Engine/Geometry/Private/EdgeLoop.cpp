#include "EdgeLoop.h"

#include <algorithm>

namespace UE::Geometry
{
bool FEdgeLoop::InitializeFromVertices(const FDynamicMesh3* InMesh, const std::vector<int32_t>& InVertices)
{
    Mesh = InMesh;
    Vertices = InVertices;
    Edges.clear();
    const size_t N = Vertices.size();
    for (size_t I = 0; I < N; ++I)
    {
        const int32_t Eid = Mesh->FindEdge(Vertices[I], Vertices[(I + 1) % N]);
        if (Eid < 0) return false;
        Edges.push_back(Eid);
    }
    return true;
}

void FEdgeLoop::GetVertices(std::vector<FVector3d>& PositionsOut) const
{
    PositionsOut.clear();
    for (int32_t Vid : Vertices) PositionsOut.push_back(Mesh->GetVertex(Vid));
}

FAxisAlignedBox3d FEdgeLoop::GetBounds() const
{
    FAxisAlignedBox3d Box;
    for (int32_t Vid : Vertices) Box.Contain(Mesh->GetVertex(Vid));
    return Box;
}

int32_t FEdgeLoop::FindVertexIndex(int32_t VertexID) const
{
    const auto Found = std::find(Vertices.begin(), Vertices.end(), VertexID);
    return Found == Vertices.end() ? -1 : int32_t(Found - Vertices.begin());
}

void FEdgeLoop::Reverse()
{
    // After reversing the vertices, new edge i (vertex i to i + 1) is old edge n - 2 - i, and the
    // closing edge stays the same.
    std::reverse(Vertices.begin(), Vertices.end());
    if (Edges.size() > 1) std::reverse(Edges.begin(), Edges.end() - 1);
}

bool FEdgeLoop::IsBoundaryLoop() const
{
    return std::all_of(Edges.begin(), Edges.end(), [this](int32_t Eid) { return Mesh->IsBoundaryEdge(Eid); });
}

void FEdgeSpan::Reverse()
{
    std::reverse(Vertices.begin(), Vertices.end());
    std::reverse(Edges.begin(), Edges.end());
}

bool FEdgeSpan::IsBoundarySpan() const
{
    return std::all_of(Edges.begin(), Edges.end(), [this](int32_t Eid) { return Mesh->IsBoundaryEdge(Eid); });
}

double FEdgeSpan::GetLength() const
{
    double Length = 0;
    for (size_t I = 1; I < Vertices.size(); ++I) Length += (Mesh->GetVertex(Vertices[I]) - Mesh->GetVertex(Vertices[I - 1])).Size();
    return Length;
}
} // namespace UE::Geometry
