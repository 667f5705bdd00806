/*
 * Gives the simplices of both meshes global ids and answers questions about them by going back to
 * the mesh that owns each one. A query finds the side from the id, subtracts that side's offset to
 * reach the mesh, and adds the offset again to ids it returns. Point keys are turned into
 * coordinates here, by a construction chosen from the kinds of the two simplices.
 */
#include "Operations/Boolean/BooleanSoup.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
// First must not be null, as its largest ids become the offsets. With a MaxVertexID of 8, vertex 3
// of the second mesh is global vertex 11.
FBooleanSoup::FBooleanSoup(const FDynamicMesh3* First, const FDynamicMesh3* Second)
    : Meshes{First, Second}, VertexOffset1(First->MaxVertexID()), EdgeOffset1(First->MaxEdgeID()), TriangleOffset1(First->MaxTriangleID())
{
}

// Vertices, edges and triangles are numbered separately, so an id must be compared with the offset
// of its own kind.
int32_t FBooleanSoup::SimplexSide(FSimplex S) const
{
    switch (SimplexKind(S))
    {
    case ESimplexKind::Vertex: return VertexSide(SimplexID(S));
    case ESimplexKind::Edge: return EdgeSide(SimplexID(S));
    default: return TriangleSide(SimplexID(S));
    }
}

FVector3d FBooleanSoup::VertexPosition(int32_t GlobalVertex) const
{
    const int32_t Side = VertexSide(GlobalVertex);
    return Meshes[Side]->GetVertex(GlobalVertex - VertexOffset(Side));
}

// The edge id and the vertex ids it yields use different offsets: the first is removed to ask the
// mesh, the second added to the answer.
FIndex2i FBooleanSoup::EdgeVertices(int32_t GlobalEdge) const
{
    const int32_t Side = EdgeSide(GlobalEdge);
    const FIndex2i V = Meshes[Side]->GetEdgeV(GlobalEdge - EdgeOffset(Side));
    return FIndex2i(V.A + VertexOffset(Side), V.B + VertexOffset(Side));
}

// Corner order is kept from the mesh, so P, V and E agree slot by slot. GlobalTriangle already
// carries its offset and goes into T unchanged.
FSoupTriangle FBooleanSoup::Triangle(int32_t GlobalTriangle) const
{
    const int32_t Side = TriangleSide(GlobalTriangle);
    const FDynamicMesh3& M = *Meshes[Side];
    const int32_t Local = GlobalTriangle - TriangleOffset(Side);
    const FIndex3i Tri = M.GetTriangle(Local);
    const FIndex3i Edges = M.GetTriEdges(Local);
    FSoupTriangle Out;
    for (int32_t I = 0; I < 3; ++I)
    {
        Out.P[I] = M.GetVertex(Tri[I]);
        Out.V[I] = MakeSimplex(ESimplexKind::Vertex, Tri[I] + VertexOffset(Side));
        Out.E[I] = MakeSimplex(ESimplexKind::Edge, Edges[I] + EdgeOffset(Side));
    }
    Out.T = MakeSimplex(ESimplexKind::Triangle, GlobalTriangle);
    return Out;
}

// A simplex of the other mesh cannot be a face, so the side is settled first and the remaining
// comparisons work with ids local to one mesh.
bool FBooleanSoup::IsFaceOf(FSimplex S, int32_t GlobalTriangle) const
{
    const int32_t Side = TriangleSide(GlobalTriangle);
    if (SimplexSide(S) != Side) return false;
    const int32_t Local = GlobalTriangle - TriangleOffset(Side);
    const FDynamicMesh3& M = *Meshes[Side];
    switch (SimplexKind(S))
    {
    case ESimplexKind::Vertex: return M.GetTriangle(Local).Contains(SimplexID(S) - VertexOffset(Side));
    case ESimplexKind::Edge: return M.GetTriEdges(Local).Contains(SimplexID(S) - EdgeOffset(Side));
    default: return SimplexID(S) == GlobalTriangle;
    }
}

FVector3d FBooleanSoup::KeyPosition(FPointKey Key) const
{
    const FSimplex S0 = KeyFirst(Key), S1 = KeySecond(Key);
    // Vertices sort first, so a key that names a vertex names it in its first half.
    if (SimplexKind(S0) == ESimplexKind::Vertex) return VertexPosition(SimplexID(S0));
    const FIndex2i E0 = EdgeVertices(SimplexID(S0));
    const FVector3d P = VertexPosition(E0.A), Q = VertexPosition(E0.B);
    if (SimplexKind(S1) == ESimplexKind::Triangle)
    {
        const FSoupTriangle T = Triangle(SimplexID(S1));
        const FVector3d N = (T.P[1] - T.P[0]).Cross(T.P[2] - T.P[0]);
        // DP and DQ are signed distances to the plane, both scaled by the length of N, which
        // cancels in the ratio. With DP = 1 and DQ = -3 the parameter is 1/4, a quarter of the way
        // from P to Q. An edge parallel to the plane has no such ratio and takes its middle.
        const double DP = (P - T.P[0]).Dot(N), DQ = (Q - T.P[0]).Dot(N);
        const double Denom = DP - DQ;
        const double Param = Denom != 0.0 ? DP / Denom : 0.5;
        return P + (Q - P) * std::clamp(Param, 0.0, 1.0);
    }
    // Two edges: the middle of the shortest segment between their lines.
    const FIndex2i E1 = EdgeVertices(SimplexID(S1));
    const FVector3d R = VertexPosition(E1.A), S = VertexPosition(E1.B);
    const FVector3d D1 = Q - P, D2 = S - R, W = P - R;
    const double A = D1.Dot(D1), B = D1.Dot(D2), C = D2.Dot(D2), D = D1.Dot(W), E = D2.Dot(W);
    const double Denom = A * C - B * B;
    // Denom vanishes for parallel or zero-length edges; the negated test also catches NaN. The
    // mean of the four ends then stands in for the point.
    if (!(Denom > 0.0)) return (P + Q + R + S) * 0.25;
    // T1 and T2 are the closest parameters on the two lines, clamped so that each point stays on
    // its own edge. For (0,0,0)-(2,0,0) and (1,-1,1)-(1,1,1) both are 0.5, giving (1,0,0) and
    // (1,0,1), and the result (1,0,0.5).
    const double T1 = std::clamp((B * E - C * D) / Denom, 0.0, 1.0);
    const double T2 = std::clamp((A * E - B * D) / Denom, 0.0, 1.0);
    return ((P + D1 * T1) + (R + D2 * T2)) * 0.5;
}
} // namespace UE::Geometry
