// Delaunay flips, circumcentre insertion and splits of piece edges on a plane triangulation (see QKPlanarRefinement.h). The
// triangulation is held as a dynamic mesh on z = 0, which gives the edge adjacency, flips and splits.

#include "QKPlanarRefinement.h"

#include "DynamicMesh/DynamicMesh3.h"

#include <algorithm>
#include <cmath>
#include <deque>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex2i;
using UE::Geometry::FIndex3i;

namespace QK
{
namespace
{
constexpr double MaxRadiusEdgeRatio = 1.41421356;

double Orient(const FVector3d& A, const FVector3d& B, const FVector3d& C)
{
    return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
}

/** D strictly inside the circle through the counter-clockwise A, B, C. */
bool InCircle(const FVector3d& A, const FVector3d& B, const FVector3d& C, const FVector3d& D)
{
    const double AX = A.X - D.X, AY = A.Y - D.Y, BX = B.X - D.X, BY = B.Y - D.Y, CX = C.X - D.X, CY = C.Y - D.Y;
    const double Det = (AX * AX + AY * AY) * (BX * CY - CX * BY) - (BX * BX + BY * BY) * (AX * CY - CX * AY) + (CX * CX + CY * CY) * (AX * BY - BX * AY);
    const double Scale = (AX * AX + AY * AY) * (BX * BX + BY * BY + CX * CX + CY * CY);
    return Det > 1e-12 * Scale;
}

class FRefiner
{
public:
    FRefiner(FDynamicMesh3& InMesh, double MinLength) : Mesh(InMesh), MinLengthSquared(MinLength * MinLength) {}

    void MakeDelaunay()
    {
        for (int32_t E : Mesh.EdgeIndicesItr()) Edges.push_back(E);
        Flip();
    }

    void Refine(int32_t MaxNewPoints)
    {
        std::deque<int32_t> Pending;
        for (int32_t T : Mesh.TriangleIndicesItr()) Pending.push_back(T);
        int32_t Added = 0;
        while (!Pending.empty() && Added < MaxNewPoints)
        {
            const int32_t T = Pending.front();
            Pending.pop_front();
            FVector3d Centre;
            if (!Mesh.IsTriangle(T) || !IsSkinny(T, Centre)) continue;
            const int32_t V = Insert(T, Centre);
            if (V < 0) continue;
            ++Added;
            Flip();
            Mesh.EnumerateVertexTriangles(V, [&](int32_t Around) { Pending.push_back(Around); });
        }
    }

private:
    FVector3d P(int32_t V) const { return Mesh.GetVertex(V); }

    /** Border edges and edges between pieces: never flipped. */
    bool IsConstrained(int32_t E) const
    {
        const FIndex2i T = Mesh.GetEdgeT(E);
        return T.B < 0 || Mesh.GetTriangleGroup(T.A) != Mesh.GetTriangleGroup(T.B);
    }

    bool IsSkinny(int32_t T, FVector3d& CentreOut) const
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        const FVector3d A = P(Tri.A), B = P(Tri.B), C = P(Tri.C);
        const double Area2 = Orient(A, B, C);
        if (!(std::abs(Area2) > 0)) return false;
        const FVector3d AB = B - A, AC = C - A;
        const double LAB = AB.X * AB.X + AB.Y * AB.Y, LAC = AC.X * AC.X + AC.Y * AC.Y;
        const FVector3d Offset((AC.Y * LAB - AB.Y * LAC) / (2 * Area2), (AB.X * LAC - AC.X * LAB) / (2 * Area2), 0);
        const double Shortest = std::min({LAB, LAC, (C - B).X * (C - B).X + (C - B).Y * (C - B).Y});
        CentreOut = A + Offset;
        if (Shortest < MinLengthSquared) return false;
        return Offset.X * Offset.X + Offset.Y * Offset.Y > MaxRadiusEdgeRatio * MaxRadiusEdgeRatio * Shortest;
    }

    /** Walks from T towards Q: the triangle holding Q, or -1 with the constrained edge the walk
        would cross in CrossedOut. */
    int32_t Locate(int32_t T, const FVector3d& Q, int32_t& CrossedOut) const
    {
        CrossedOut = -1;
        for (int32_t Step = 0; Step < 4 * Mesh.TriangleCount() + 8; ++Step)
        {
            const FIndex3i Tri = Mesh.GetTriangle(T);
            const FIndex3i TriEdges = Mesh.GetTriEdges(T);
            int32_t Exit = -1;
            double Worst = 0;
            for (int32_t J = 0; J < 3; ++J)
            {
                // Q lies beyond edge J (corners J, J + 1) when it is on its right.
                const double Side = Orient(P(Tri[J]), P(Tri[(J + 1) % 3]), Q);
                if (Side < Worst)
                {
                    Worst = Side;
                    Exit = J;
                }
            }
            if (Exit < 0) return T;
            if (IsConstrained(TriEdges[Exit]))
            {
                CrossedOut = TriEdges[Exit];
                return -1;
            }
            const FIndex2i Across = Mesh.GetEdgeT(TriEdges[Exit]);
            T = Across.A == T ? Across.B : Across.A;
        }
        return -1;
    }

    /** A constrained edge near T whose diametral circle holds Q, or -1. */
    int32_t Encroached(int32_t T, const FVector3d& Q) const
    {
        const FIndex3i TriEdges = Mesh.GetTriEdges(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const FIndex2i EdgeT = Mesh.GetEdgeT(TriEdges[J]);
            const int32_t Other = EdgeT.A == T ? EdgeT.B : EdgeT.A;
            const FIndex3i Near = Other >= 0 ? Mesh.GetTriEdges(Other) : TriEdges;
            for (const int32_t E : {TriEdges[J], Near.A, Near.B, Near.C})
            {
                if (!IsConstrained(E)) continue;
                const FIndex2i EV = Mesh.GetEdgeV(E);
                const FVector3d Mid = (P(EV.A) + P(EV.B)) * 0.5, Half = (P(EV.B) - P(EV.A)) * 0.5;
                if ((Q - Mid).SquaredLength() <= Half.SquaredLength()) return E;
            }
        }
        return -1;
    }

    /** Splits an edge between pieces at its middle (the border must keep its edges); the new vertex or -1. */
    int32_t SplitSegment(int32_t E)
    {
        const FIndex2i EV = Mesh.GetEdgeV(E);
        if (Mesh.IsBoundaryEdge(E) || (P(EV.B) - P(EV.A)).SquaredLength() < MinLengthSquared) return -1;
        UE::Geometry::FEdgeSplitInfo Split;
        if (Mesh.SplitEdge(E, Split) != UE::Geometry::EMeshResult::Ok) return -1;
        Mesh.SetVertex(Split.NewVertex, (P(EV.A) + P(EV.B)) * 0.5);
        QueueEdgesAround(Split.NewVertex);
        return Split.NewVertex;
    }

    void QueueEdgesAround(int32_t V)
    {
        Mesh.EnumerateVertexTriangles(V, [&](int32_t Around) {
            const FIndex3i E = Mesh.GetTriEdges(Around);
            Edges.insert(Edges.end(), {E.A, E.B, E.C});
        });
    }

    /** Adds Q inside the piece of T, or splits the piece edge Q encroaches instead; the new vertex,
        or -1 when nothing was added. */
    int32_t Insert(int32_t T, const FVector3d& Q)
    {
        int32_t Crossed = -1;
        const int32_t Holder = Locate(T, Q, Crossed);
        if (Holder < 0) return Crossed >= 0 ? SplitSegment(Crossed) : -1;
        if (const int32_t Segment = Encroached(Holder, Q); Segment >= 0) return SplitSegment(Segment);
        const FIndex3i Tri = Mesh.GetTriangle(Holder);
        const double Area2 = Orient(P(Tri.A), P(Tri.B), P(Tri.C));
        const FVector3d Bary(Orient(Q, P(Tri.B), P(Tri.C)) / Area2, Orient(P(Tri.A), Q, P(Tri.C)) / Area2, Orient(P(Tri.A), P(Tri.B), Q) / Area2);
        const double Least = std::min({Bary.X, Bary.Y, Bary.Z});
        if (Least > 1e-9)
        {
            UE::Geometry::FPokeTriangleInfo Poke;
            if (Mesh.PokeTriangle(Holder, Bary, Poke) != UE::Geometry::EMeshResult::Ok) return -1;
            Mesh.SetVertex(Poke.NewVertex, Q);
            QueueEdgesAround(Poke.NewVertex);
            return Poke.NewVertex;
        }
        // On an edge (not a constrained one: that would have been encroached): split it there.
        const int32_t Corner = Bary.X == Least ? 0 : (Bary.Y == Least ? 1 : 2);
        const int32_t Edge = Mesh.GetTriEdges(Holder)[(Corner + 1) % 3];
        if (IsConstrained(Edge)) return -1;
        UE::Geometry::FEdgeSplitInfo Split;
        if (Mesh.SplitEdge(Edge, Split) != UE::Geometry::EMeshResult::Ok) return -1;
        Mesh.SetVertex(Split.NewVertex, Q);
        QueueEdgesAround(Split.NewVertex);
        return Split.NewVertex;
    }

    void Flip()
    {
        int64_t Budget = 64 * int64_t(Mesh.EdgeCount()) + 1024;
        while (!Edges.empty() && Budget-- > 0)
        {
            const int32_t E = Edges.back();
            Edges.pop_back();
            if (!Mesh.IsEdge(E) || IsConstrained(E)) continue;
            const FIndex2i AB = Mesh.GetEdgeV(E), CD = Mesh.GetEdgeOpposingV(E);
            FVector3d A = P(AB.A), B = P(AB.B);
            const FVector3d C = P(CD.A), D = P(CD.B);
            // Flip only across a convex quadrilateral, and only when D is inside ABC's circle.
            if (!(Orient(A, B, C) * Orient(A, B, D) < 0 && Orient(C, D, A) * Orient(C, D, B) < 0)) continue;
            if (Orient(A, B, C) < 0) std::swap(A, B);
            if (!InCircle(A, B, C, D)) continue;
            UE::Geometry::FEdgeFlipInfo Info;
            if (Mesh.FlipEdge(E, Info) != UE::Geometry::EMeshResult::Ok) continue;
            for (const int32_t T : {Info.Triangles.A, Info.Triangles.B})
            {
                const FIndex3i Outer = Mesh.GetTriEdges(T);
                for (int32_t J = 0; J < 3; ++J)
                    if (Outer[J] != E) Edges.push_back(Outer[J]);
            }
        }
        Edges.clear();
    }

    FDynamicMesh3& Mesh;
    // Below this no edge is split and no triangle refined: the guard where outlines meet at small angles.
    double MinLengthSquared;
    std::vector<int32_t> Edges;
};
} // namespace

void RefinePlanarTriangulation(std::vector<FVector2d>& Points, std::vector<FIndex3i>& Triangles, std::vector<int32_t>& Pieces, int32_t MaxNewPoints)
{
    if (Pieces.size() != Triangles.size() || Points.empty()) return;
    FDynamicMesh3 Mesh(false, false, false, true);
    FVector2d Min = Points[0], Max = Points[0];
    for (const FVector2d& Point : Points)
    {
        Mesh.AppendVertex(FVector3d(Point.X, Point.Y, 0));
        Min = FVector2d(std::min(Min.X, Point.X), std::min(Min.Y, Point.Y));
        Max = FVector2d(std::max(Max.X, Point.X), std::max(Max.Y, Point.Y));
    }
    for (size_t I = 0; I < Triangles.size(); ++I)
    {
        FIndex3i T = Triangles[I];
        if (Orient(Mesh.GetVertex(T.A), Mesh.GetVertex(T.B), Mesh.GetVertex(T.C)) < 0) std::swap(T.B, T.C);
        if (Mesh.AppendTriangle(T, Pieces[I]) < 0) return;
    }
    FRefiner Refiner(Mesh, 1e-4 * (Max - Min).Length());
    Refiner.MakeDelaunay();
    Refiner.Refine(MaxNewPoints);
    for (int32_t V = int32_t(Points.size()); V < Mesh.MaxVertexID(); ++V) Points.push_back(FVector2d(Mesh.GetVertex(V).X, Mesh.GetVertex(V).Y));
    Triangles.clear();
    Pieces.clear();
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        Triangles.push_back(Mesh.GetTriangle(T));
        Pieces.push_back(Mesh.GetTriangleGroup(T));
    }
}
} // namespace QK
