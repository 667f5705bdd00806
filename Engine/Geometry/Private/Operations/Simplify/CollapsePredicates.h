// The questions the simplifier asks of its work mesh before a collapse: which triangles share an
// edge, whether an edge is a feature (boundary, seam or border the options keep), what kind a vertex
// is (free, on one feature line, or locked), and whether moving a triangle's corner flips it.
// All are read-only and safe to call from several threads at once.
#pragma once

#include "SimplifyWorkMesh.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
enum class EVertexKind : uint8_t
{
    Free,    // no feature edge: may collapse along any edge, and be placed freely
    Feature, // on exactly two feature edges: collapses only along one of them, onto its other end
    Locked   // corner of features, end of a feature line, non-manifold: never removed or moved
};

struct FEdgeTriangles
{
    int32_t Count = 0; // may exceed 2 on a non-manifold edge (then only two are held)
    int32_t T[2] = {-1, -1};
};

// The live triangles that use both A and B.
FEdgeTriangles FindEdgeTriangles(const FSimplifyWorkMesh& Work, int32_t A, int32_t B);
// The same, read from Via's list only (where the other end's list may be changing on another thread).
FEdgeTriangles FindEdgeTrianglesAt(const FSimplifyWorkMesh& Work, int32_t Via, int32_t Other);
// True when triangles T0 and T1 across edge AB disagree on a kept attribute at A or B.
bool DifferAcrossEdge(const FSimplifyWorkMesh& Work, int32_t T0, int32_t T1, int32_t A, int32_t B);
// True for a boundary edge, a non-manifold edge, or an edge whose triangles differ across it.
bool IsFeatureEdge(const FSimplifyWorkMesh& Work, int32_t A, int32_t B, const FEdgeTriangles& EdgeTris);
// The distinct neighbours of V through its live triangles, sorted.
void CollectNeighbours(const FSimplifyWorkMesh& Work, int32_t V, std::vector<int32_t>& NeighboursOut);
EVertexKind ClassifyVertex(const FSimplifyWorkMesh& Work, int32_t V, bool bLockBoundaryVertices, std::vector<int64_t>& Scratch);
// False when replacing corner Corner of triangle T by NewPosition degenerates the triangle or turns its
// normal so that the dot product of the unit normals falls below MinNormalDot.
bool KeepsOrientation(const FSimplifyWorkMesh& Work, int32_t T, int32_t Corner, const FVector3d& NewPosition, double MinNormalDot);
} // namespace UE::Geometry
