// Result codes of the dynamic mesh's edit operations, and the records those operations fill in.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector.h"

#include <cstdint>

namespace UE::Geometry
{
enum class EMeshResult
{
    Ok = 0,
    Failed_NotAVertex = 1,
    Failed_NotATriangle = 2,
    Failed_NotAnEdge = 3,
    Failed_BrokenTopology = 10,
    Failed_HitValenceLimit = 11,
    Failed_IsBoundaryEdge = 20,
    Failed_FlippedEdgeExists = 21,
    Failed_IsBowtieVertex = 22,
    Failed_InvalidNeighbourhood = 23,
    Failed_FoundDuplicateTriangle = 24,
    Failed_CollapseTetrahedron = 25,
    Failed_CollapseTriangle = 26,
    Failed_NotABoundaryEdge = 27,
    Failed_SameOrientation = 28,
    Failed_WouldCreateBowtie = 30,
    Failed_VertexAlreadyExists = 31,
    Failed_CannotAllocateVertex = 32,
    Failed_VertexStillReferenced = 33,
    Failed_WouldCreateNonmanifoldEdge = 50,
    Failed_TriangleAlreadyExists = 51,
    Failed_CannotAllocateTriangle = 52,
    Failed_NotAnElement = 60,
    Failed_ElementParentMismatch = 61,
    Failed_UnrecoverableError = 1000,
    Failed_Unsupported = 1001
};

// An edge: its two vertices (lower id first) and its one or two triangles (B is -1 on a boundary).
struct FDynamicMeshEdge
{
    FIndex2i Vert = FIndex2i::Invalid();
    FIndex2i Tri = FIndex2i::Invalid();
};

// SplitEdge: edge AB with opposite vertices C (in triangle T0) and D (in T1) becomes A-M-B.
struct FEdgeSplitInfo
{
    int32_t OriginalEdge = -1;
    FIndex2i OriginalVertices;    // A, B as ordered in the edge
    FIndex2i OtherVertices;       // C, D (D is -1 on a boundary)
    FIndex2i OriginalTriangles;   // T0, T1 (T1 is -1 on a boundary)
    bool bIsBoundary = false;
    int32_t NewVertex = -1;       // M
    FIndex2i NewTriangles;        // the triangles added next to T0 and T1 (B is -1 on a boundary)
    FIndex3i NewEdges;            // M-B, M-C, M-D (C is -1 on a boundary)
    double SplitT = 0.5;          // M = Lerp(A, B, SplitT)
};

// FlipEdge: edge AB between triangles ABC and BAD becomes CD.
struct FEdgeFlipInfo
{
    int32_t EdgeID = -1;
    FIndex2i OriginalVerts;       // A, B
    FIndex2i OpposingVerts;       // C, D
    FIndex2i Triangles;           // the two triangles, kept with new vertices
};

// CollapseEdge: vertex RemovedVertex merges into KeptVertex.
struct FEdgeCollapseInfo
{
    int32_t KeptVertex = -1;
    int32_t RemovedVertex = -1;
    FIndex2i OpposingVerts;       // C, D (D is -1 on a boundary)
    bool bIsBoundary = false;
    int32_t CollapsedEdge = -1;
    FIndex2i RemovedTris;         // B is -1 on a boundary
    FIndex2i RemovedEdges;        // the edges R-C and R-D that vanished (B is -1 on a boundary)
    FIndex2i KeptEdges;           // the edges K-C and K-D that took their triangles (B is -1 on a boundary)
    double CollapseT = 0;         // kept vertex moved to Lerp(Kept, Removed, CollapseT)
};

// PokeTriangle: triangle ABC gets a vertex inside it and becomes three triangles.
struct FPokeTriangleInfo
{
    int32_t OriginalTriangle = -1;
    FIndex3i TriVertices;
    int32_t NewVertex = -1;
    FIndex2i NewTriangles;        // the two added triangles; the original keeps A, B, new vertex
    FIndex3i NewEdges;            // new vertex to A, B and C
    FVector3d BaryCoords = FVector3d(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
};

// MergeEdges: boundary edge RemoveEdge is welded onto boundary edge KeepEdge.
struct FMergeEdgesInfo
{
    int32_t KeptEdge = -1;
    int32_t RemovedEdge = -1;
    FIndex2i KeptVerts;
    FIndex2i RemovedVerts;        // replaced by KeptVerts (a slot is -1 when the vertex was shared already)
    FIndex2i ExtraRemovedEdges;   // boundary edges that collapsed together at the ends (-1 when none)
    FIndex2i ExtraKeptEdges;
};
} // namespace UE::Geometry
