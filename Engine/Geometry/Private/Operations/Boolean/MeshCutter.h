// BuildSoupCut: cuts the soup's triangles along the intersections found, in parallel.
//
// The named points of the intersections become nodes: a point that coincides with an input vertex is
// that vertex (two coinciding vertices of the two meshes become one node, which is the seam weld),
// every other point is a new node shared by all triangles that contain it. Every triangle touched by a
// segment, an inside point or a point on one of its edges is retriangulated with those points and
// segments; the others stay as they are. Each new triangle keeps its source triangle and the
// barycentric coordinates of its corners in it, for the attributes.
#pragma once

#include "Operations/Boolean/BooleanSoup.h"
#include "Operations/Boolean/MeshIntersections.h"

#include <unordered_set>
#include <vector>

namespace UE::Geometry
{
struct FCutChild
{
    FIndex3i Nodes;
    int32_t Source = -1; // global triangle
    FVector3d Bary[3];   // weights of the source's corners at each corner of this triangle
};

struct FSoupCut
{
    // Nodes [0, NumGlobalVertices) are the soup's vertices; the new points follow.
    int32_t NumGlobalVertices = 0;
    std::vector<FVector3d> NewNodePositions;
    // The node each node is welded into (a root maps to itself).
    std::vector<int32_t> NodeRoot;
    std::vector<uint8_t> bTriangleCut; // per global triangle
    std::vector<FCutChild> Children;
    // Per child: it lies on a same-facing triangle of the same mesh with a smaller id (a self-union's
    // doubled sheet), whose copy stands for both.
    std::vector<uint8_t> bChildDuplicate;
    // Node pairs (smaller first, welded roots) of the cut edges: the borders between pieces.
    std::unordered_set<uint64_t> CutEdges;
    int32_t NumCutTriangles = 0;
    int32_t NumFailedTriangles = 0;

    int32_t NumNodes() const { return NumGlobalVertices + int32_t(NewNodePositions.size()); }
    int32_t Root(int32_t Node) const { return NodeRoot[size_t(Node)]; }
    static uint64_t EdgeKey(int32_t A, int32_t B)
    {
        return A < B ? (uint64_t(uint32_t(A)) << 32) | uint32_t(B) : (uint64_t(uint32_t(B)) << 32) | uint32_t(A);
    }
};

// False when cancelled.
bool BuildSoupCut(const FBooleanSoup& Soup, const std::vector<FSoupIntersection>& Intersections, double SnapTolerance, FSoupCut& Out,
                  FProgressCancel* Progress);
} // namespace UE::Geometry
