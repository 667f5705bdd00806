// FBooleanSoup: the one or two input meshes of a boolean seen as one set of numbered simplices.
//
// Vertices, edges and triangles of the first mesh keep their ids; those of the second follow after the
// first mesh's largest ids. A simplex is one 32-bit number (kind in the top two bits), and a point where
// the two surfaces meet is named by the pair of simplices it lies in (FPointKey). Because every triangle
// pair that finds the same point names it the same way, the cut curves join up without any tolerance.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <cstdint>

namespace UE::Geometry
{
enum class ESimplexKind : uint32_t
{
    Vertex = 0,
    Edge = 1,
    Triangle = 2,
};

using FSimplex = uint32_t;
using FPointKey = uint64_t;

inline FSimplex MakeSimplex(ESimplexKind Kind, int32_t GlobalID) { return (uint32_t(Kind) << 30) | uint32_t(GlobalID); }
inline ESimplexKind SimplexKind(FSimplex S) { return ESimplexKind(S >> 30); }
inline int32_t SimplexID(FSimplex S) { return int32_t(S & 0x3FFFFFFFu); }
inline FPointKey MakePointKey(FSimplex S0, FSimplex S1)
{
    return S0 < S1 ? (uint64_t(S0) << 32) | S1 : (uint64_t(S1) << 32) | S0;
}
inline FSimplex KeyFirst(FPointKey Key) { return FSimplex(Key >> 32); }
inline FSimplex KeySecond(FPointKey Key) { return FSimplex(Key & 0xFFFFFFFFu); }

// Triangle corners and simplices as the intersection test reads them; edge I runs from corner I to I + 1.
struct FSoupTriangle
{
    FVector3d P[3];
    FSimplex V[3];
    FSimplex E[3];
    FSimplex T;
};

class FBooleanSoup
{
public:
    // Second may be null (self-union): then only the first mesh's simplices exist.
    FBooleanSoup(const FDynamicMesh3* First, const FDynamicMesh3* Second);

    int32_t NumSides() const { return Meshes[1] ? 2 : 1; }
    const FDynamicMesh3& Mesh(int32_t Side) const { return *Meshes[Side]; }
    int32_t VertexOffset(int32_t Side) const { return Side == 0 ? 0 : VertexOffset1; }
    int32_t EdgeOffset(int32_t Side) const { return Side == 0 ? 0 : EdgeOffset1; }
    int32_t TriangleOffset(int32_t Side) const { return Side == 0 ? 0 : TriangleOffset1; }
    int32_t NumGlobalVertices() const { return VertexOffset1 + (Meshes[1] ? Meshes[1]->MaxVertexID() : 0); }
    int32_t NumGlobalEdges() const { return EdgeOffset1 + (Meshes[1] ? Meshes[1]->MaxEdgeID() : 0); }
    int32_t NumGlobalTriangles() const { return TriangleOffset1 + (Meshes[1] ? Meshes[1]->MaxTriangleID() : 0); }

    int32_t VertexSide(int32_t GlobalVertex) const { return GlobalVertex < VertexOffset1 ? 0 : 1; }
    int32_t EdgeSide(int32_t GlobalEdge) const { return GlobalEdge < EdgeOffset1 ? 0 : 1; }
    int32_t TriangleSide(int32_t GlobalTriangle) const { return GlobalTriangle < TriangleOffset1 ? 0 : 1; }
    int32_t SimplexSide(FSimplex S) const;

    FVector3d VertexPosition(int32_t GlobalVertex) const;
    // The global vertex ids of a global edge.
    FIndex2i EdgeVertices(int32_t GlobalEdge) const;
    FSoupTriangle Triangle(int32_t GlobalTriangle) const;
    // True when simplex S is a face (vertex, edge or itself) of the global triangle.
    bool IsFaceOf(FSimplex S, int32_t GlobalTriangle) const;
    // The position of the point a key names (constructed in doubles from the two simplices).
    FVector3d KeyPosition(FPointKey Key) const;

private:
    const FDynamicMesh3* Meshes[2];
    int32_t VertexOffset1, EdgeOffset1, TriangleOffset1;
};
} // namespace UE::Geometry
