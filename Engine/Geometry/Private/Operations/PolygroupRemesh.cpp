/*
 * Retriangulates each triangle group of a mesh from its border alone, dropping interior vertices
 * and border vertices on nearly straight chains. Compute gathers the triangles into one face per
 * group, marks the border vertices to keep, and triangulates the faces in parallel in their own
 * planes. The Keep table is shared by neighbouring faces so that both sides of a border use the
 * same vertices. A face that fails keeps its triangles, which puts vertices back into Keep and
 * sends its neighbours round again. The mesh is edited only after that has settled, one face at a
 * time.
 */
#include "Operations/PolygroupRemesh.h"

#include "Async/ParallelFor.h"
#include "Math/Frame3.h"
#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace UE::Geometry
{
namespace
{
// Working arrays of one face, kept per thread so that remeshing many faces does not allocate for each.
struct FFaceScratch
{
    std::vector<std::pair<int32_t, int32_t>> HalfEdges;
    std::vector<uint8_t> Used;
    std::vector<int32_t> LoopVertices, LoopStarts; // boundary loops, one after another
    std::vector<FVector2d> Points;                 // kept loop vertices in the plane, loop after loop
    std::vector<int32_t> PointVertex, PointLoopStarts;
    // Signed area per loop: positive for the outer loop, negative for holes.
    std::vector<double> Areas;
    std::vector<FIndex3i> Local;
    FPolygonWithHolesTriangulator Triangulator;
};

struct FGroupFace
{
    std::vector<int32_t> Triangles;
    std::vector<int32_t> BorderVertices; // every vertex of its boundary loops
    std::vector<FIndex3i> NewTriangles;
    // Not cleared once set: a failed face keeps its old triangles for the rest of the run.
    bool bFailed = false;
};

// The open side is tested first, since an edge with T.B < 0 has no second group to compare.
bool IsBorderEdge(const FDynamicMesh3& Mesh, int32_t EdgeID)
{
    const FIndex2i T = Mesh.GetEdgeT(EdgeID);
    return T.B < 0 || Mesh.GetTriangleGroup(T.A) != Mesh.GetTriangleGroup(T.B);
}

// Marks the border vertices that must stay: corners, and chain vertices where the chain turns.
class FKeptVertexFinder
{
public:
    FKeptVertexFinder(const FDynamicMesh3& InMesh, double AngleDeg) : Mesh(InMesh), CosTolerance(std::cos(AngleDeg * UE_DOUBLE_PI / 180.0)) {}

    // Vertices with a border count other than 2, such as 3 where three groups meet, are corners.
    // Chains are walked from these first. Border edges still unvisited afterwards belong to rings
    // without a corner, where one vertex is picked as the start and kept.
    void Find(std::vector<uint8_t>& Keep)
    {
        Keep.assign(size_t(Mesh.MaxVertexID()), 0);
        BorderCount.assign(size_t(Mesh.MaxVertexID()), 0);
        EdgeVisited.assign(size_t(Mesh.MaxEdgeID()), 0);
        for (int32_t E : Mesh.EdgeIndicesItr())
        {
            if (!IsBorderEdge(Mesh, E)) continue;
            const FIndex2i V = Mesh.GetEdgeV(E);
            ++BorderCount[size_t(V.A)];
            ++BorderCount[size_t(V.B)];
        }
        for (int32_t V : Mesh.VertexIndicesItr())
        {
            if (BorderCount[size_t(V)] > 0 && (BorderCount[size_t(V)] != 2 || Mesh.IsBowtieVertex(V))) Keep[size_t(V)] = 1;
        }
        for (int32_t V : Mesh.VertexIndicesItr())
        {
            if (!Keep[size_t(V)] || BorderCount[size_t(V)] == 0) continue;
            Mesh.EnumerateVertexEdges(V, [&](int32_t E) {
                // EdgeVisited keeps a chain from being walked again from its far end.
                if (!EdgeVisited[size_t(E)] && IsBorderEdge(Mesh, E)) WalkChain(V, E, Keep, false);
            });
        }
        for (int32_t E : Mesh.EdgeIndicesItr())
        {
            if (EdgeVisited[size_t(E)] || !IsBorderEdge(Mesh, E)) continue;
            const int32_t Start = Mesh.GetEdgeV(E).A;
            Keep[size_t(Start)] = 1;
            WalkChain(Start, E, Keep, true);
        }
    }

private:
    // The answer is unique only where exactly two border edges meet. That holds for the vertices
    // WalkChain asks about, since the others were marked as kept beforehand.
    int32_t OtherBorderEdge(int32_t V, int32_t Arrived) const
    {
        int32_t Found = -1;
        Mesh.EnumerateVertexEdges(V, [&](int32_t E) {
            if (E != Arrived && Found < 0 && IsBorderEdge(Mesh, E)) Found = E;
        });
        return Found;
    }

    // An open walk ends at the next kept vertex, a closed one when it is back at Start.
    void WalkChain(int32_t Start, int32_t FirstEdge, std::vector<uint8_t>& Keep, bool bClosed)
    {
        std::vector<int32_t> Chain{Start};
        int32_t LastKept = Start, Edge = FirstEdge;
        int32_t Cur = Mesh.GetEdgeV(Edge).A == Start ? Mesh.GetEdgeV(Edge).B : Mesh.GetEdgeV(Edge).A;
        EdgeVisited[size_t(Edge)] = 1;
        while (Cur != Start && !(Keep[size_t(Cur)] && !bClosed))
        {
            const int32_t NextEdge = OtherBorderEdge(Cur, Edge);
            if (NextEdge < 0) break;
            const FIndex2i NV = Mesh.GetEdgeV(NextEdge);
            const int32_t Following = NV.A == Cur ? NV.B : NV.A;
            // Measured from the last kept vertex, not the previous one, so that a slow bend adds
            // up. With equal steps turning 3 degrees each and a tolerance of 5, the chord lags by
            // 3, 4.5 and then 6 degrees, and the third vertex is kept.
            const FVector3d In = (Mesh.GetVertex(Cur) - Mesh.GetVertex(LastKept)).GetSafeNormal();
            const FVector3d Out = (Mesh.GetVertex(Following) - Mesh.GetVertex(Cur)).GetSafeNormal();
            // Coincident points give a zero vector; without a direction to judge by, the vertex is
            // kept.
            if (In.IsZero() || Out.IsZero() || In.Dot(Out) < CosTolerance)
            {
                Keep[size_t(Cur)] = 1;
                LastKept = Cur;
            }
            Chain.push_back(Cur);
            EdgeVisited[size_t(NextEdge)] = 1;
            Edge = NextEdge;
            Cur = Following;
        }
        if (!bClosed) return;
        // A closed chain must stay a polygon of at least three points.
        int32_t KeptCount = 0;
        for (int32_t V : Chain) KeptCount += Keep[size_t(V)];
        if (KeptCount < 3 && Chain.size() >= 3)
        {
            // Start, at index 0, is already kept, and the other two are spread evenly: a ring of
            // 12 keeps 0, 4 and 8.
            Keep[size_t(Chain[Chain.size() / 3])] = 1;
            Keep[size_t(Chain[2 * Chain.size() / 3])] = 1;
        }
    }

    const FDynamicMesh3& Mesh;
    double CosTolerance;
    std::vector<int32_t> BorderCount;
    std::vector<uint8_t> EdgeVisited;
};

// The boundary loops of one group in the winding of its triangles, into Scratch.LoopVertices and
// LoopStarts; false at a vertex the face touches twice.
bool FindFaceLoops(const FDynamicMesh3& Mesh, FGroupFace& Face, FFaceScratch& Scratch)
{
    std::vector<std::pair<int32_t, int32_t>>& HalfEdges = Scratch.HalfEdges;
    HalfEdges.clear();
    for (int32_t T : Face.Triangles)
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        const FIndex3i Edges = Mesh.GetTriEdges(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            // Directed along the winding of the face's own triangle, so a border vertex passed
            // once starts exactly one half-edge.
            if (IsBorderEdge(Mesh, Edges[J])) HalfEdges.emplace_back(Tri[J], Tri[(J + 1) % 3]);
        }
    }
    std::sort(HalfEdges.begin(), HalfEdges.end());
    // Every border vertex is listed even when the face fails: the fallback keeps them all.
    Face.BorderVertices.clear();
    bool bTouchesItself = false;
    for (size_t I = 0; I < HalfEdges.size(); ++I)
    {
        // Sorting puts equal starts side by side. A repeated start means the border passes through
        // the vertex more than once, and the next half-edge would be ambiguous.
        if (I > 0 && HalfEdges[I].first == HalfEdges[I - 1].first)
        {
            bTouchesItself = true;
            continue;
        }
        Face.BorderVertices.push_back(HalfEdges[I].first);
    }
    if (bTouchesItself) return false;
    Scratch.Used.assign(HalfEdges.size(), 0);
    const auto Find = [&](int32_t From) {
        auto It = std::lower_bound(HalfEdges.begin(), HalfEdges.end(), std::make_pair(From, INT32_MIN));
        return It != HalfEdges.end() && It->first == From ? size_t(It - HalfEdges.begin()) : SIZE_MAX;
    };
    Scratch.LoopVertices.clear();
    Scratch.LoopStarts.assign(1, 0);
    for (size_t I = 0; I < HalfEdges.size(); ++I)
    {
        if (Scratch.Used[I]) continue;
        const int32_t First = int32_t(Scratch.LoopVertices.size());
        // Each end is looked up as the next start until the walk meets a used entry: half-edges
        // 4-7, 7-9 and 9-4 give the loop 4, 7, 9.
        for (size_t K = I; K != SIZE_MAX && !Scratch.Used[K]; K = Find(HalfEdges[K].second))
        {
            Scratch.Used[K] = 1;
            Scratch.LoopVertices.push_back(HalfEdges[K].first);
        }
        // The last half-edge must lead back to the first vertex of this loop, not into an earlier
        // one.
        if (HalfEdges[Find(Scratch.LoopVertices.back())].second != Scratch.LoopVertices[size_t(First)]) return false;
        Scratch.LoopStarts.push_back(int32_t(Scratch.LoopVertices.size()));
    }
    // A group that closes on itself, such as a whole sphere, has no border loop and is refused
    // here.
    return Scratch.LoopStarts.size() > 1;
}

// Projects the kept vertices of every loop into the plane of the face; false when a loop keeps fewer than three.
bool ProjectKeptLoops(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& Keep, const FFrame3d& Frame, FFaceScratch& Scratch, double& ExtentOut)
{
    Scratch.Points.clear();
    Scratch.PointVertex.clear();
    Scratch.PointLoopStarts.assign(1, 0);
    Scratch.Areas.clear();
    ExtentOut = 0;
    for (size_t Loop = 0; Loop + 1 < Scratch.LoopStarts.size(); ++Loop)
    {
        const int32_t First = int32_t(Scratch.Points.size());
        for (int32_t I = Scratch.LoopStarts[Loop]; I < Scratch.LoopStarts[Loop + 1]; ++I)
        {
            const int32_t V = Scratch.LoopVertices[size_t(I)];
            if (!Keep[size_t(V)]) continue;
            const FVector3d L = Frame.ToFramePoint(Mesh.GetVertex(V));
            // Triangles wind clockwise about their normal here, so mirror to make the outer loop counter-clockwise.
            Scratch.Points.emplace_back(L.X, -L.Y);
            Scratch.PointVertex.push_back(V);
            ExtentOut = std::max({ExtentOut, std::abs(L.X), std::abs(L.Y)});
        }
        const int32_t Count = int32_t(Scratch.Points.size()) - First;
        if (Count < 3) return false;
        double Area = 0;
        for (int32_t I = 0; I < Count; ++I)
        {
            const FVector2d& A = Scratch.Points[size_t(First + I)];
            const FVector2d& B = Scratch.Points[size_t(First + (I + 1) % Count)];
            Area += A.X * B.Y - B.X * A.Y;
        }
        Scratch.Areas.push_back(0.5 * Area);
        Scratch.PointLoopStarts.push_back(int32_t(Scratch.Points.size()));
    }
    return true;
}

bool TriangulateFaceLoops(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& Keep, FGroupFace& Face, FFaceScratch& Scratch)
{
    if (!FindFaceLoops(Mesh, Face, Scratch)) return false;
    FVector3d NormalSum = FVector3d::Zero();
    // Weighted by area, so slivers hardly tilt the plane. Where the facings cancel out the sum
    // vanishes, and there is no plane to project onto.
    for (int32_t T : Face.Triangles) NormalSum += Mesh.GetTriNormal(T) * Mesh.GetTriArea(T);
    if (NormalSum.SquaredLength() <= 0) return false;
    const FFrame3d Frame(Mesh.GetVertex(Scratch.LoopVertices[0]), NormalSum);
    double Extent = 0;
    if (!ProjectKeptLoops(Mesh, Keep, Frame, Scratch, Extent)) return false;

    // Holes wind the other way from the outer loop and have negative areas, so the largest signed
    // area is the outer one.
    const int32_t OuterLoop = int32_t(std::max_element(Scratch.Areas.begin(), Scratch.Areas.end()) - Scratch.Areas.begin());
    double ExpectedArea = Scratch.Areas[size_t(OuterLoop)];
    for (int32_t Loop = 0; Loop < int32_t(Scratch.Areas.size()); ++Loop)
    {
        if (Loop == OuterLoop) continue;
        // A second loop that is not clockwise means, for example, separate pieces in one group;
        // such a face keeps its triangles.
        if (Scratch.Areas[size_t(Loop)] >= 0) return false;
        // An outer area of 100 and a hole of -4 leave 96 to be covered; the comparison further
        // down then allows a deviation of 9.6e-5.
        ExpectedArea += Scratch.Areas[size_t(Loop)];
    }
    const double AreaEpsilon = 1e-12 * std::max(Extent * Extent, 1e-30);
    if (ExpectedArea <= AreaEpsilon) return false;
    Scratch.Local.clear();
    if (!Scratch.Triangulator.Triangulate(Scratch.Points, Scratch.PointLoopStarts, OuterLoop, AreaEpsilon, Scratch.Local)) return false;
    double Area = 0;
    for (const FIndex3i& T : Scratch.Local)
    {
        const FVector2d &A = Scratch.Points[size_t(T.A)], &B = Scratch.Points[size_t(T.B)], &C = Scratch.Points[size_t(T.C)];
        Area += 0.5 * ((B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X));
    }
    // Any overlap or gap of the ear clipping shows up as a different area.
    if (std::abs(Area - ExpectedArea) > 1e-6 * ExpectedArea) return false;
    for (const FIndex3i& T : Scratch.Local)
    {
        Face.NewTriangles.emplace_back(Scratch.PointVertex[size_t(T.A)], Scratch.PointVertex[size_t(T.B)], Scratch.PointVertex[size_t(T.C)]);
    }
    return true;
}

// Runs on several threads at once: it reads Mesh and Keep and writes only its own Face and the
// thread's scratch arrays.
void TriangulateFace(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& Keep, FGroupFace& Face)
{
    thread_local FFaceScratch Scratch;
    Face.NewTriangles.clear();
    if (!TriangulateFaceLoops(Mesh, Keep, Face, Scratch))
    {
        Face.bFailed = true;
        Face.NewTriangles.clear();
    }
}

// Replaces one face's triangles; puts the old ones back when the new ones do not fit the mesh.
bool ReplaceFaceTriangles(FDynamicMesh3& Mesh, const FGroupFace& Face, std::vector<int32_t>& TouchedVertices)
{
    const int32_t Group = Mesh.GetTriangleGroup(Face.Triangles[0]);
    std::vector<FIndex3i> Old;
    Old.reserve(Face.Triangles.size());
    for (int32_t T : Face.Triangles)
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        Old.push_back(Tri);
        TouchedVertices.insert(TouchedVertices.end(), {Tri.A, Tri.B, Tri.C});
        // The old triangles go first, because an edge takes two triangles at most and the new ones
        // need the border sides free. Vertices stay for now, as a neighbour not yet replaced may
        // use them.
        Mesh.RemoveTriangle(T, false, false);
    }
    std::vector<int32_t> Added;
    for (const FIndex3i& Tri : Face.NewTriangles)
    {
        const int32_t T = Mesh.AppendTriangle(Tri, Group);
        if (T < 0) break;
        Added.push_back(T);
    }
    if (Added.size() == Face.NewTriangles.size()) return true;
    for (int32_t T : Added) Mesh.RemoveTriangle(T, false, false);
    // The same vertex triples return, though their triangle ids may differ.
    for (const FIndex3i& Tri : Old) Mesh.AppendTriangle(Tri, Group);
    return false;
}
} // namespace

bool FPolygroupRemesh::Compute()
{
    UnchangedGroupCount = 0;
    if (!Mesh->HasTriangleGroups() || Mesh->TriangleCount() == 0) return true;

    std::vector<std::pair<int32_t, int32_t>> GroupTriangles;
    GroupTriangles.reserve(size_t(Mesh->TriangleCount()));
    for (int32_t T : Mesh->TriangleIndicesItr()) GroupTriangles.emplace_back(Mesh->GetTriangleGroup(T), T);
    // Puts each group into one run: the pairs (2, 5), (0, 7), (2, 1) become (0, 7), (2, 1), (2,
    // 5), which makes two faces.
    std::sort(GroupTriangles.begin(), GroupTriangles.end());
    std::vector<FGroupFace> Faces;
    for (size_t I = 0; I < GroupTriangles.size(); ++I)
    {
        if (I == 0 || GroupTriangles[I].first != GroupTriangles[I - 1].first) Faces.emplace_back();
        Faces.back().Triangles.push_back(GroupTriangles[I].second);
    }

    std::vector<uint8_t> Keep;
    FKeptVertexFinder(*Mesh, CornerAngleToleranceDeg).Find(Keep);

    // A face that keeps its triangles keeps all its border vertices, so its neighbours must try again.
    std::vector<uint8_t> Pending(Faces.size(), 1);
    // When a face fails, its dropped border vertices return to Keep, and each neighbour that
    // touches one is triangulated anew, which may make it fail in turn. Keep only grows and a
    // failure is final, so the passes come to an end.
    for (bool bAgain = true; bAgain;)
    {
        bAgain = false;
        // Keep does not change during a pass; the updates wait until the threads are done.
        ParallelFor("PolygroupRemesh", int32_t(Faces.size()), 1, [&](int32_t F) {
            if (Pending[size_t(F)] && !Faces[size_t(F)].bFailed) TriangulateFace(*Mesh, Keep, Faces[size_t(F)]);
        }, EParallelForFlags::Unbalanced);
        std::fill(Pending.begin(), Pending.end(), 0);
        std::vector<uint8_t> NewlyKept(Keep.size(), 0);
        for (FGroupFace& Face : Faces)
        {
            if (!Face.bFailed) continue;
            for (int32_t V : Face.BorderVertices)
            {
                if (!Keep[size_t(V)]) Keep[size_t(V)] = NewlyKept[size_t(V)] = 1;
            }
        }
        for (size_t F = 0; F < Faces.size(); ++F)
        {
            if (Faces[F].bFailed) continue;
            for (int32_t V : Faces[F].BorderVertices)
            {
                if (NewlyKept[size_t(V)])
                {
                    Pending[F] = 1;
                    bAgain = true;
                    break;
                }
            }
        }
    }

    std::vector<int32_t> Touched;
    for (const FGroupFace& Face : Faces)
    {
        if (Face.bFailed)
        {
            ++UnchangedGroupCount;
            continue;
        }
        // A face whose border lost a vertex must be replaced even when it does not get fewer triangles.
        const bool bBorderChanged = std::any_of(Face.BorderVertices.begin(), Face.BorderVertices.end(), [&](int32_t V) { return !Keep[size_t(V)]; });
        // A square of 2 triangles whose border is kept whole gets 2 new ones and is left alone. A
        // replacement that was rolled back counts as unchanged too.
        if ((!bBorderChanged && Face.NewTriangles.size() >= Face.Triangles.size()) || !ReplaceFaceTriangles(*Mesh, Face, Touched)) ++UnchangedGroupCount;
    }
    for (int32_t V : Touched)
    {
        // Only now have all faces let go of their old vertices. Touched holds duplicates, and
        // IsVertex skips ids already removed.
        if (Mesh->IsVertex(V) && !Mesh->IsReferencedVertex(V)) Mesh->RemoveVertex(V);
    }
    return true;
}
} // namespace UE::Geometry
