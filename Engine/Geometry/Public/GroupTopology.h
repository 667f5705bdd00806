// FGroupTopology: the polygon structure that triangle groups draw on a mesh.
//
// A group is a face: its triangles and its boundary loops. Group edges are the chains of mesh edges
// that separate two groups (or a group from the open boundary, group id -1), running between corners:
// vertices where three or more groups meet (the open boundary counts as one), plus bowtie vertices.
// A group edge without corners is a closed chain. Each boundary loop lists its group edges in order
// around the face, so consecutive edges share a corner.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "EdgeLoop.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace UE::Geometry
{
class FGroupTopology
{
public:
    struct FCorner
    {
        int32_t VertexID = -1;
        std::vector<int32_t> NeighbourGroupIDs;
    };
    struct FGroupEdge
    {
        FIndex2i Groups;           // the two groups, lower id first (-1 for the open boundary)
        FEdgeSpan Span;            // its vertices and mesh edges, from one end corner to the other
        FIndex2i EndpointCorners;  // corner indices at the two ends; both -1 for a closed chain
        bool IsBoundaryEdge() const { return Groups.A == -1; }
    };
    struct FGroupBoundary
    {
        std::vector<int32_t> GroupEdges; // in order around the face
        bool bIsOnBoundary = false;      // some group edge lies on the open mesh boundary
    };
    struct FGroup
    {
        int32_t GroupID = 0;
        std::vector<int32_t> Triangles;
        std::vector<FGroupBoundary> Boundaries;
        std::vector<int32_t> NeighbourGroupIDs;
    };

    std::vector<FGroup> Groups;
    std::vector<FGroupEdge> Edges;
    std::vector<FCorner> Corners;

    // Groups come from the mesh's triangle groups, or from GroupIDFunc when given.
    explicit FGroupTopology(const FDynamicMesh3* InMesh, bool bAutoBuild = true);
    FGroupTopology(const FDynamicMesh3* InMesh, std::function<int32_t(int32_t)> GroupIDFunc, bool bAutoBuild = true);

    // (Re)builds everything from the mesh; false when some group boundary could not be closed into loops.
    bool RebuildTopology();
    const FDynamicMesh3* GetMesh() const { return Mesh; }
    int32_t GetGroupID(int32_t TriangleID) const { return GetGroupIDFunc ? GetGroupIDFunc(TriangleID) : Mesh->GetTriangleGroup(TriangleID); }
    const FGroup* FindGroupByID(int32_t GroupID) const;
    // Corner index of a vertex, or -1.
    int32_t GetCornerIDFromVertexID(int32_t VertexID) const;
    bool IsCornerVertex(int32_t VertexID) const { return GetCornerIDFromVertexID(VertexID) >= 0; }
    // Group edge that contains a mesh edge, or -1.
    int32_t FindGroupEdgeID(int32_t MeshEdgeID) const;
    const std::vector<int32_t>& GetGroupTriangles(int32_t GroupID) const;
    const std::vector<int32_t>& GetGroupEdgeVertices(int32_t GroupEdgeID) const { return Edges[size_t(GroupEdgeID)].Span.Vertices; }
    const std::vector<int32_t>& GetGroupEdgeEdges(int32_t GroupEdgeID) const { return Edges[size_t(GroupEdgeID)].Span.Edges; }
    bool IsGroupEdge(int32_t MeshEdgeID) const;

private:
    FIndex2i EdgeGroups(int32_t MeshEdgeID) const;
    void BuildCorners();
    void BuildGroupEdges();
    bool BuildGroupBoundaries();

    const FDynamicMesh3* Mesh;
    std::function<int32_t(int32_t)> GetGroupIDFunc;
    std::vector<int32_t> VertexCorner;   // vertex id -> corner index or -1
    std::vector<int32_t> MeshEdgeGroupEdge; // mesh edge id -> group edge or -1
    std::unordered_map<int32_t, int32_t> GroupIndex; // group id -> index into Groups
};
} // namespace UE::Geometry
