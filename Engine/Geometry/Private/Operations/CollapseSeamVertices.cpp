#include "Operations/CollapseSeamVertices.h"

#include <cmath>

namespace UE::Geometry
{
namespace
{
// Unit normals this close count as one plane: far below any modelled crease, far above rounding.
constexpr double FlatTolerance = 1e-9;

bool SameDirection(const FVector3d& A, const FVector3d& B) { return A.Dot(B) > 0.0 && A.Cross(B).Size() <= FlatTolerance; }

bool IsSeamEdge(const FDynamicMesh3& Mesh, int32_t Edge)
{
    const FIndex2i T = Mesh.GetEdgeT(Edge);
    return T.B == FDynamicMesh3::InvalidID || !SameDirection(Mesh.GetTriNormal(T.A), Mesh.GetTriNormal(T.B));
}

// The two seam neighbours of V when exactly two seam edges meet there and V lies on the line between
// them; -1s otherwise.
FIndex2i StraightSeamNeighbours(const FDynamicMesh3& Mesh, int32_t V)
{
    FIndex2i Found(-1, -1);
    int32_t Count = 0;
    for (int32_t Edge : Mesh.VtxEdgesItr(V))
    {
        if (!IsSeamEdge(Mesh, Edge)) continue;
        if (++Count > 2) return FIndex2i(-1, -1);
        const FIndex2i Ends = Mesh.GetEdgeV(Edge);
        (Count == 1 ? Found.A : Found.B) = Ends.A == V ? Ends.B : Ends.A;
    }
    if (Count != 2) return FIndex2i(-1, -1);
    const FVector3d P = Mesh.GetVertex(V), A = Mesh.GetVertex(Found.A), B = Mesh.GetVertex(Found.B);
    const FVector3d ToA = A - P, ToB = B - P;
    const double LA = ToA.Size(), LB = ToB.Size();
    if (!(LA > 0.0 && LB > 0.0) || ToA.Dot(ToB) >= 0.0) return FIndex2i(-1, -1);
    return (ToA / LA).Cross(ToB / LB).Size() <= FlatTolerance ? Found : FIndex2i(-1, -1);
}

// True when moving V onto Target leaves every triangle of V that survives facing as before, with area.
bool MoveKeepsTrianglesUpright(const FDynamicMesh3& Mesh, int32_t V, int32_t Target)
{
    const FVector3d To = Mesh.GetVertex(Target);
    bool bUpright = true;
    Mesh.EnumerateVertexTriangles(V, [&](int32_t Tid) {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        if (!bUpright || T.Contains(Target)) return;
        FVector3d P[3], Q[3];
        for (int32_t C = 0; C < 3; ++C)
        {
            P[C] = Mesh.GetVertex(T[C]);
            Q[C] = T[C] == V ? To : P[C];
        }
        const FVector3d Before = (P[1] - P[0]).Cross(P[2] - P[0]), After = (Q[1] - Q[0]).Cross(Q[2] - Q[0]);
        const double SizeBefore = Before.Size(), SizeAfter = After.Size();
        bUpright = SizeBefore > 0.0 && SizeAfter > 0.0 && SameDirection(After / SizeAfter, Before / SizeBefore);
    });
    return bUpright;
}

bool TryCollapse(FDynamicMesh3& Mesh, int32_t V)
{
    const FIndex2i Ends = StraightSeamNeighbours(Mesh, V);
    if (Ends.A < 0) return false;
    for (int32_t Target : {Ends.A, Ends.B})
    {
        if (!MoveKeepsTrianglesUpright(Mesh, V, Target)) continue;
        FEdgeCollapseInfo Info;
        if (Mesh.CollapseEdge(Target, V, Info) == EMeshResult::Ok) return true;
    }
    return false;
}
} // namespace

int32_t CollapseSeamVertices(FDynamicMesh3& Mesh, const std::vector<uint8_t>& bCandidate)
{
    int32_t Removed = 0;
    // A removal can make a neighbour removable (or not), so passes repeat until one changes nothing.
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (int32_t V = 0; V < int32_t(bCandidate.size()) && V < Mesh.MaxVertexID(); ++V)
        {
            if (!bCandidate[size_t(V)] || !Mesh.IsVertex(V) || !TryCollapse(Mesh, V)) continue;
            ++Removed;
            bChanged = true;
        }
    }
    return Removed;
}
} // namespace UE::Geometry
