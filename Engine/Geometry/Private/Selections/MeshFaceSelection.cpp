// One-ring growth and border contraction over per-triangle flags. Both first collect the affected
// triangles with a per-vertex visit flag (each vertex's one-ring is walked once) and only then
// change the flags, so the result does not depend on the order the triangles are visited in.

#include "Selections/MeshFaceSelection.h"

#include <algorithm>

namespace UE::Geometry
{
// Flags is sized once, from the mesh's triangle ids at this moment, so the mesh must not gain
// higher ids while the selection is in use. A null mesh gives empty flags.
FMeshFaceSelection::FMeshFaceSelection(const FDynamicMesh3* InMesh)
    : Mesh(InMesh), Flags(size_t(InMesh ? InMesh->MaxTriangleID() : 0), 0)
{
}

// Ignores ids that are not triangles or are already selected, which keeps Count equal to the
// number of selected triangles.
void FMeshFaceSelection::Select(int32_t TriangleID)
{
    if (Mesh->IsTriangle(TriangleID) && !Flags[size_t(TriangleID)])
    {
        Flags[size_t(TriangleID)] = 1;
        Members.push_back(TriangleID);
        ++Count;
    }
}

void FMeshFaceSelection::Select(const std::vector<int32_t>& Triangles)
{
    for (int32_t TriangleID : Triangles)
        Select(TriangleID);
}

// Clears only the flag; the entry in Members stays. Selecting 5, deselecting it and selecting it
// again leaves Members as {5, 5} with Count 1, so code reading Members must check the flags and
// allow for duplicates.
void FMeshFaceSelection::Deselect(int32_t TriangleID)
{
    if (IsSelected(TriangleID))
    {
        Flags[size_t(TriangleID)] = 0;
        --Count;
    }
}

void FMeshFaceSelection::Deselect(const std::vector<int32_t>& Triangles)
{
    for (int32_t TriangleID : Triangles)
        Deselect(TriangleID);
}

void FMeshFaceSelection::Clear()
{
    std::fill(Flags.begin(), Flags.end(), uint8_t(0));
    Members.clear();
    Count = 0;
}

void FMeshFaceSelection::CompactMembers()
{
    // Keeps each selected triangle once, without sorting: a kept entry's flag is marked 3 until the
    // pass ends, so later duplicates of it are dropped.
    std::erase_if(Members, [this](int32_t TriangleID) {
        uint8_t& Flag = Flags[size_t(TriangleID)];
        // 0 is a deselected leftover, 3 a triangle already kept.
        if (Flag != 1)
            return true;
        Flag = 3;
        return false;
    });
    // Restores 1, the value that ContractBorderByOneRing tests for.
    for (int32_t TriangleID : Members)
        Flags[size_t(TriangleID)] = 1;
}

// Returns the selected ids in ascending order. Being const, it cannot compact Members, so it
// filters by flag and drops duplicates from its own copy.
std::vector<int32_t> FMeshFaceSelection::AsArray() const
{
    std::vector<int32_t> Result;
    Result.reserve(size_t(Count));
    for (int32_t TriangleID : Members)
        if (Flags[size_t(TriangleID)])
            Result.push_back(TriangleID);
    std::sort(Result.begin(), Result.end());
    Result.erase(std::unique(Result.begin(), Result.end()), Result.end());
    return Result;
}

// True where exactly one side is selected. An open mesh edge has no second triangle and counts as
// border when its only triangle is selected.
bool FMeshFaceSelection::IsBorderEdge(int32_t EdgeID) const
{
    const FIndex2i Tris = Mesh->GetEdgeT(EdgeID);
    const bool bA = IsSelected(Tris.A);
    const bool bB = Tris.B >= 0 && IsSelected(Tris.B);
    return bA != bB || (bA && Tris.B < 0);
}

// Adds the triangles that share at least a corner with the selection, and returns their ids
// sorted.
std::vector<int32_t> FMeshFaceSelection::ExpandToOneRing()
{
    std::vector<uint8_t> VertexSeen(size_t(Mesh->MaxVertexID()), 0);
    CompactMembers();
    std::vector<int32_t> Added;
    for (int32_t TriangleID : Members)
    {
        const FIndex3i Tri = Mesh->GetTriangle(TriangleID);
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            const int32_t VertexID = Tri[Corner];
            if (VertexSeen[size_t(VertexID)])
                continue;
            VertexSeen[size_t(VertexID)] = 1;
            Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Neighbour) {
                if (Flags[size_t(Neighbour)] == 0)
                {
                    Flags[size_t(Neighbour)] = 2; // added in this pass; not a seed for it
                    Added.push_back(Neighbour);
                }
            });
        }
    }
    // The value 2 has until now kept a triangle reached through two vertices from being added
    // twice; from here on it is an ordinary selected one.
    for (int32_t TriangleID : Added)
        Flags[size_t(TriangleID)] = 1;
    Count += int32_t(Added.size());
    // Appended only after the loop, because growing Members while iterating over it would
    // invalidate the iterators.
    Members.insert(Members.end(), Added.begin(), Added.end());
    std::sort(Added.begin(), Added.end());
    return Added;
}

// Removes the selected triangles that touch a border vertex, including those that meet the border
// only at a corner, and returns their ids sorted. A lone selected triangle therefore vanishes.
std::vector<int32_t> FMeshFaceSelection::ContractBorderByOneRing()
{
    std::vector<uint8_t> VertexSeen(size_t(Mesh->MaxVertexID()), 0);
    CompactMembers();
    std::vector<int32_t> BorderVertices;
    for (int32_t TriangleID : Members)
    {
        const FIndex3i Edges = Mesh->GetTriEdges(TriangleID);
        for (int32_t Side = 0; Side < 3; ++Side)
        {
            if (!IsBorderEdge(Edges[Side]))
                continue;
            const FIndex2i Ends = Mesh->GetEdgeV(Edges[Side]);
            for (int32_t VertexID : {Ends.A, Ends.B})
                if (!VertexSeen[size_t(VertexID)])
                {
                    VertexSeen[size_t(VertexID)] = 1;
                    BorderVertices.push_back(VertexID);
                }
        }
    }
    // Border vertices are complete before any flag changes: IsBorderEdge depends on the selection,
    // and clearing flags during the search would move the border inward as it went.
    std::vector<int32_t> Removed;
    for (int32_t VertexID : BorderVertices)
        Mesh->EnumerateVertexTriangles(VertexID, [&](int32_t Neighbour) {
            if (Flags[size_t(Neighbour)] == 1)
            {
                Flags[size_t(Neighbour)] = 2; // marked for removal
                Removed.push_back(Neighbour);
            }
        });
    // Members keeps the removed ids with flag 0 until the next CompactMembers drops them.
    for (int32_t TriangleID : Removed)
        Flags[size_t(TriangleID)] = 0;
    Count -= int32_t(Removed.size());
    std::sort(Removed.begin(), Removed.end());
    return Removed;
}
} // namespace UE::Geometry
