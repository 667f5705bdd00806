#pragma once

// What the mesh selection tool's picking and its selection edits share: flood fills over triangle
// neighbours and one smoothing pass over a selection's border. Selections are flags per triangle id.

#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

namespace UE::MeshSelection
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

/** Triangles reached from Seed across edges whose far triangle passes Accept. */
template <typename AcceptType>
std::vector<int32> FloodFill(const FDynamicMesh3& Mesh, int32 Seed, AcceptType&& Accept)
{
    std::vector<int32> Found{Seed};
    std::vector<uint8> Seen(size_t(Mesh.MaxTriangleID()), 0);
    Seen[size_t(Seed)] = 1;
    for (size_t Next = 0; Next < Found.size(); ++Next)
    {
        const int32 From = Found[Next];
        const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(From);
        for (int32 J = 0; J < 3; ++J)
        {
            const int32 To = Neighbours[J];
            if (To < 0 || Seen[size_t(To)] || !Accept(From, To, J))
                continue;
            Seen[size_t(To)] = 1;
            Found.push_back(To);
        }
    }
    return Found;
}

inline int32 CountSelectedNeighbours(const FDynamicMesh3& Mesh, const std::vector<uint8>& Selected, int32 TriangleID)
{
    int32 Count = 0;
    const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(TriangleID);
    for (int32 J = 0; J < 3; ++J)
        Count += Neighbours[J] >= 0 && Selected[size_t(Neighbours[J])] ? 1 : 0;
    return Count;
}

/** One pass over the border: unselected triangles with at least AddAt selected neighbours join, selected
    ones with at most DropAt leave. Decided on the selection before the pass. */
inline std::vector<uint8> BorderPass(const FDynamicMesh3& Mesh, const std::vector<uint8>& Selected, int32 AddAt, int32 DropAt)
{
    std::vector<uint8> Result = Selected;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const int32 Count = CountSelectedNeighbours(Mesh, Selected, TriangleID);
        if (!Selected[size_t(TriangleID)] && Count >= AddAt)
            Result[size_t(TriangleID)] = 1;
        else if (Selected[size_t(TriangleID)] && Count <= DropAt)
            Result[size_t(TriangleID)] = 0;
    }
    return Result;
}

} // namespace UE::MeshSelection
