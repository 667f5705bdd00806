/*
 * Partitions a triangle mesh by a per-triangle group id and derives the graph between the groups:
 * corners, chains of mesh edges separating the same two groups, and the loops those chains form
 * around each group. RebuildTopology runs its stages in a fixed order, because corners stop the
 * edge walks and the boundaries join finished group edges at corners. Tables from mesh vertex and
 * edge ids to corner and group edge ids are filled on the way and serve the lookups. The mesh is
 * held by pointer, so after it changes the results are stale until the next rebuild.
 */
#include "GroupTopology.h"

#include <algorithm>

namespace UE::Geometry
{
FGroupTopology::FGroupTopology(const FDynamicMesh3* InMesh, bool bAutoBuild) : Mesh(InMesh)
{
    // Without the automatic build the tables stay empty, and lookups answer -1, null or an empty
    // list until RebuildTopology is called.
    if (bAutoBuild) RebuildTopology();
}

FGroupTopology::FGroupTopology(const FDynamicMesh3* InMesh, std::function<int32_t(int32_t)> GroupIDFunc, bool bAutoBuild)
    : Mesh(InMesh), GetGroupIDFunc(std::move(GroupIDFunc))
{
    if (bAutoBuild) RebuildTopology();
}

// Sorts the two group ids so that edges between the same groups compare equal whichever triangle
// comes first. Groups 7 and 3 give (3, 7); a border edge of group 5 gives (-1, 5).
FIndex2i FGroupTopology::EdgeGroups(int32_t MeshEdgeID) const
{
    const FIndex2i Tris = Mesh->GetEdgeT(MeshEdgeID);
    const int32_t A = GetGroupID(Tris.A), B = Tris.B >= 0 ? GetGroupID(Tris.B) : -1;
    return A <= B ? FIndex2i(A, B) : FIndex2i(B, A);
}

bool FGroupTopology::IsGroupEdge(int32_t MeshEdgeID) const
{
    const FIndex2i Tris = Mesh->GetEdgeT(MeshEdgeID);
    // The border test must come first, since a border edge has no second triangle whose group
    // could be read.
    return Tris.B < 0 || GetGroupID(Tris.A) != GetGroupID(Tris.B);
}

// Returns false when some group's boundary could not be closed into a loop; the groups, corners
// and edges are filled in either case.
bool FGroupTopology::RebuildTopology()
{
    Groups.clear();
    Edges.clear();
    Corners.clear();
    GroupIndex.clear();
    for (int32_t Tid : Mesh->TriangleIndicesItr())
    {
        const int32_t Gid = GetGroupID(Tid);
        auto Found = GroupIndex.find(Gid);
        // Group ids may be sparse, so GroupIndex maps each to a slot in Groups, given out in order
        // of first appearance.
        if (Found == GroupIndex.end())
        {
            Found = GroupIndex.emplace(Gid, int32_t(Groups.size())).first;
            Groups.emplace_back();
            Groups.back().GroupID = Gid;
        }
        Groups[size_t(Found->second)].Triangles.push_back(Tid);
    }
    BuildCorners();
    BuildGroupEdges();
    return BuildGroupBoundaries();
}

// Makes a corner where at least three regions meet, counting the outside of the mesh as one. An
// interior vertex between two groups counts 2 and is no corner; a border vertex touching two
// groups counts 2 + 1 = 3 and is one.
void FGroupTopology::BuildCorners()
{
    VertexCorner.assign(size_t(Mesh->MaxVertexID()), -1);
    std::vector<int32_t> Neighbours;
    for (int32_t Vid : Mesh->VertexIndicesItr())
    {
        Neighbours.clear();
        Mesh->EnumerateVertexTriangles(Vid, [&](int32_t Tid) {
            const int32_t Gid = GetGroupID(Tid);
            if (std::find(Neighbours.begin(), Neighbours.end(), Gid) == Neighbours.end()) Neighbours.push_back(Gid);
        });
        const int32_t Count = int32_t(Neighbours.size()) + (Mesh->IsBoundaryVertex(Vid) ? 1 : 0);
        // Bowtie vertices become corners whatever their count, because several separate fans meet
        // there and an edge walk would have no unique way on.
        if (Count < 3 && !Mesh->IsBowtieVertex(Vid)) continue;
        VertexCorner[size_t(Vid)] = int32_t(Corners.size());
        Corners.push_back(FCorner{Vid, Neighbours});
    }
}

void FGroupTopology::BuildGroupEdges()
{
    // This table also serves as the visited mark: -1 means that no group edge has claimed the mesh
    // edge yet.
    MeshEdgeGroupEdge.assign(size_t(Mesh->MaxEdgeID()), -1);
    // The group edge continuing through a non-corner vertex, away from FromEdge, with the same groups.
    const auto Continue = [this](int32_t Vertex, int32_t FromEdge, const FIndex2i& Pair) {
        int32_t Next = -1;
        Mesh->EnumerateVertexEdges(Vertex, [&](int32_t Eid) {
            if (Eid != FromEdge && Next < 0 && IsGroupEdge(Eid) && EdgeGroups(Eid) == Pair) Next = Eid;
        });
        return Next;
    };
    for (int32_t Start : Mesh->EdgeIndicesItr())
    {
        if (MeshEdgeGroupEdge[size_t(Start)] >= 0 || !IsGroupEdge(Start)) continue;
        const FIndex2i Pair = EdgeGroups(Start);
        const int32_t GroupEdgeID = int32_t(Edges.size());
        // Walk forward from the start edge's second vertex, then backward from its first.
        std::vector<int32_t> Forward{Mesh->GetEdgeV(Start).A, Mesh->GetEdgeV(Start).B}, ForwardEdges{Start};
        MeshEdgeGroupEdge[size_t(Start)] = GroupEdgeID;
        bool bClosed = false;
        // Walks until a corner, a dead end, an edge already claimed or the start edge. Edge
        // remembers the last step so that Continue doesn't turn straight back.
        for (int32_t Edge = Start; !IsCornerVertex(Forward.back());)
        {
            const int32_t Next = Continue(Forward.back(), Edge, Pair);
            if (Next < 0) break;
            // Must be tested before the claimed check below: Start is already marked, so a ring
            // would otherwise end as an open chain.
            if (Next == Start)
            {
                bClosed = true;
                break;
            }
            if (MeshEdgeGroupEdge[size_t(Next)] >= 0) break;
            MeshEdgeGroupEdge[size_t(Next)] = GroupEdgeID;
            const FIndex2i V = Mesh->GetEdgeV(Next);
            Forward.push_back(V.A == Forward.back() ? V.B : V.A);
            ForwardEdges.push_back(Next);
            Edge = Next;
        }
        std::vector<int32_t> Backward, BackwardEdges;
        if (!bClosed)
        {
            // Backward collects only what lies before the start edge, nearest first, which is why
            // it is reversed when the halves are joined. For a chain 1-2-3-4 started at edge 2-3,
            // Forward is 2, 3, 4 and Backward is 1.
            int32_t Vertex = Forward.front();
            for (int32_t Edge = Start; !IsCornerVertex(Vertex);)
            {
                const int32_t Next = Continue(Vertex, Edge, Pair);
                if (Next < 0 || MeshEdgeGroupEdge[size_t(Next)] >= 0) break;
                MeshEdgeGroupEdge[size_t(Next)] = GroupEdgeID;
                const FIndex2i V = Mesh->GetEdgeV(Next);
                Vertex = V.A == Vertex ? V.B : V.A;
                Backward.push_back(Vertex);
                BackwardEdges.push_back(Next);
                Edge = Next;
            }
        }
        FGroupEdge GroupEdge;
        GroupEdge.Groups = Pair;
        GroupEdge.Span.Mesh = Mesh;
        GroupEdge.Span.Vertices.assign(Backward.rbegin(), Backward.rend());
        GroupEdge.Span.Vertices.insert(GroupEdge.Span.Vertices.end(), Forward.begin(), Forward.end());
        GroupEdge.Span.Edges.assign(BackwardEdges.rbegin(), BackwardEdges.rend());
        GroupEdge.Span.Edges.insert(GroupEdge.Span.Edges.end(), ForwardEdges.begin(), ForwardEdges.end());
        if (bClosed)
        {
            // A closed chain lists its start vertex once.
            GroupEdge.Span.Vertices.pop_back();
            // A ring without corners has no endpoints, and BuildGroupBoundaries then treats it as
            // a complete loop by itself.
            GroupEdge.EndpointCorners = FIndex2i::Invalid();
        }
        else
        {
            // A chain that leaves and re-enters the same corner gets that corner at both ends and,
            // unlike a ring, lists its vertex twice.
            GroupEdge.EndpointCorners = FIndex2i(GetCornerIDFromVertexID(GroupEdge.Span.Vertices.front()),
                                                 GetCornerIDFromVertexID(GroupEdge.Span.Vertices.back()));
        }
        Edges.push_back(std::move(GroupEdge));
    }
}

// Orients each group's edges by the winding of its own triangles, then links them end corner to
// start corner. The same group edge is thus walked in opposite directions by two consistently
// wound neighbours.
bool FGroupTopology::BuildGroupBoundaries()
{
    bool bAllClosed = true;
    std::vector<std::vector<int32_t>> EdgesOfGroup(Groups.size());
    for (int32_t G = 0; G < int32_t(Edges.size()); ++G)
    {
        for (int32_t Side = 0; Side < 2; ++Side)
        {
            const auto Found = GroupIndex.find(Edges[size_t(G)].Groups[Side]);
            // With non-negative group ids, the -1 side of a border edge finds no slot, so that
            // edge is listed under its single real group.
            if (Found != GroupIndex.end()) EdgesOfGroup[size_t(Found->second)].push_back(G);
        }
    }
    for (size_t GroupSlot = 0; GroupSlot < Groups.size(); ++GroupSlot)
    {
        FGroup& Group = Groups[GroupSlot];
        // The group edges of this group, and for each the corner it leaves from when walked with the
        // group's triangles on the side their winding puts them.
        std::vector<int32_t> Mine;
        std::vector<int32_t> StartCorner, EndCorner;
        for (int32_t G : EdgesOfGroup[GroupSlot])
        {
            const FGroupEdge& E = Edges[size_t(G)];
            const int32_t Other = E.Groups.A == Group.GroupID ? E.Groups.B : E.Groups.A;
            if (Other >= 0 && std::find(Group.NeighbourGroupIDs.begin(), Group.NeighbourGroupIDs.end(), Other) == Group.NeighbourGroupIDs.end())
            {
                Group.NeighbourGroupIDs.push_back(Other);
            }
            // Direction: the first mesh edge runs Vertices[0] -> Vertices[1] in this group's triangle?
            const int32_t FirstEdge = E.Span.Edges.front();
            const FIndex2i Tris = Mesh->GetEdgeT(FirstEdge);
            const int32_t MyTri = GetGroupID(Tris.A) == Group.GroupID ? Tris.A : Tris.B;
            const FIndex3i T = Mesh->GetTriangle(MyTri);
            const int32_t J = T.IndexOf(E.Span.Vertices[0]);
            // With triangle (5, 9, 2), a chain starting 5, 9 is forward. One starting 9, 5 is not,
            // since 2 follows 9 in the triangle, and its end corners are swapped below.
            const bool bForward = J >= 0 && T[(J + 1) % 3] == E.Span.Vertices[1 % E.Span.Vertices.size()];
            Mine.push_back(G);
            StartCorner.push_back(bForward ? E.EndpointCorners.A : E.EndpointCorners.B);
            EndCorner.push_back(bForward ? E.EndpointCorners.B : E.EndpointCorners.A);
        }
        std::vector<uint8_t> Used(Mine.size(), 0);
        for (size_t Seed = 0; Seed < Mine.size(); ++Seed)
        {
            if (Used[Seed]) continue;
            FGroupBoundary Boundary;
            Used[Seed] = 1;
            Boundary.GroupEdges.push_back(Mine[Seed]);
            int32_t Corner = EndCorner[Seed];
            // Follow corner to corner until the loop returns to its first corner (closed chains stand alone).
            while (Corner >= 0 && Corner != StartCorner[Seed])
            {
                size_t Next = Mine.size();
                for (size_t K = 0; K < Mine.size(); ++K)
                {
                    // If the group touches itself at this corner, several edges may leave it; the
                    // first unused one in list order is taken.
                    if (!Used[K] && StartCorner[K] == Corner)
                    {
                        Next = K;
                        break;
                    }
                }
                if (Next == Mine.size())
                {
                    // No edge leaves this corner, so the partial chain is still stored and only
                    // the return value tells that it is open.
                    bAllClosed = false;
                    break;
                }
                Used[Next] = 1;
                Boundary.GroupEdges.push_back(Mine[Next]);
                Corner = EndCorner[Next];
            }
            for (int32_t G : Boundary.GroupEdges) Boundary.bIsOnBoundary = Boundary.bIsOnBoundary || Edges[size_t(G)].IsBoundaryEdge();
            Group.Boundaries.push_back(std::move(Boundary));
        }
    }
    return bAllClosed;
}

// The pointer leads into Groups and is valid only until the next rebuild; an unknown id gives
// null.
const FGroupTopology::FGroup* FGroupTopology::FindGroupByID(int32_t GroupID) const
{
    const auto Found = GroupIndex.find(GroupID);
    return Found == GroupIndex.end() ? nullptr : &Groups[size_t(Found->second)];
}

int32_t FGroupTopology::GetCornerIDFromVertexID(int32_t VertexID) const
{
    return VertexID >= 0 && size_t(VertexID) < VertexCorner.size() ? VertexCorner[size_t(VertexID)] : -1;
}

// Returns -1 for an edge inside a group as well as for an id outside the table.
int32_t FGroupTopology::FindGroupEdgeID(int32_t MeshEdgeID) const
{
    return MeshEdgeID >= 0 && size_t(MeshEdgeID) < MeshEdgeGroupEdge.size() ? MeshEdgeGroupEdge[size_t(MeshEdgeID)] : -1;
}

const std::vector<int32_t>& FGroupTopology::GetGroupTriangles(int32_t GroupID) const
{
    // A static empty list lets an unknown group return a reference that stays valid after the
    // call.
    static const std::vector<int32_t> Empty;
    const FGroup* Group = FindGroupByID(GroupID);
    return Group ? Group->Triangles : Empty;
}
} // namespace UE::Geometry
