#include "AlignCoincidentOpenEdges.h"

#include "Selections/MeshConnectedComponents.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace UE::Geometry;

namespace
{
using FCell = std::tuple<int64, int64, int64>;

// Far-out coordinates share the outermost cells instead of overflowing the cell index.
int64 CellIndex(double Coordinate, double Tolerance)
{
    constexpr double Limit = 4.0e18;
    return int64(std::llround(std::clamp(Coordinate / Tolerance, -Limit, Limit)));
}

FCell CellOf(const FVector3d& Position, double Tolerance)
{
    return {CellIndex(Position.X, Tolerance), CellIndex(Position.Y, Tolerance), CellIndex(Position.Z, Tolerance)};
}

// An open edge as its triangle traverses it, between the cells of its two ends (lower cell first).
struct FOpenEdge
{
    FCell CellA;
    FCell CellB;
    int32 TriangleID;
    bool bFromLowerCell;

    bool SameCells(const FOpenEdge& Other) const { return CellA == Other.CellA && CellB == Other.CellB; }
};

// Whether the triangle runs from vertex A to vertex B along one of its sides.
bool RunsFromTo(const FDynamicMesh3& Mesh, int32 TriangleID, int32 A, int32 B)
{
    const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
    for (int32 Corner = 0; Corner < 3; ++Corner)
        if (Tri[Corner] == A && Tri[(Corner + 1) % 3] == B)
            return true;
    return false;
}

// The open edges sorted by their cells, so coincident ones sit next to each other. A flat sorted
// array rather than a map: soups have millions of open edges.
std::vector<FOpenEdge> SortedOpenEdges(const FDynamicMesh3& Mesh, double Tolerance)
{
    std::vector<FOpenEdge> Edges;
    for (int32 EdgeID : Mesh.EdgeIndicesItr())
    {
        if (!Mesh.IsBoundaryEdge(EdgeID))
            continue;
        const FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
        FOpenEdge Edge{CellOf(Mesh.GetVertex(Ends.A), Tolerance), CellOf(Mesh.GetVertex(Ends.B), Tolerance),
                       Mesh.GetEdgeT(EdgeID).A, false};
        Edge.bFromLowerCell = RunsFromTo(Mesh, Edge.TriangleID, Ends.A, Ends.B);
        if (Edge.CellB < Edge.CellA)
        {
            std::swap(Edge.CellA, Edge.CellB);
            Edge.bFromLowerCell = !Edge.bFromLowerCell;
        }
        Edges.push_back(Edge);
    }
    std::sort(Edges.begin(), Edges.end(), [](const FOpenEdge& L, const FOpenEdge& R) {
        return std::tie(L.CellA, L.CellB) < std::tie(R.CellA, R.CellB);
    });
    return Edges;
}
} // namespace

int32 AlignCoincidentOpenEdges(FDynamicMesh3& Mesh, double Tolerance)
{
    const std::vector<FOpenEdge> OpenEdges = SortedOpenEdges(Mesh, std::max(Tolerance, 1e-12));
    if (OpenEdges.size() < 2)
        return 0;
    FMeshConnectedComponents Parts(&Mesh);
    Parts.FindConnectedTriangles();
    std::vector<int32> PartOf(size_t(Mesh.MaxTriangleID()), -1);
    for (int32 Part = 0; Part < Parts.Num(); ++Part)
        for (int32 TriangleID : Parts[Part].Indices)
            PartOf[size_t(TriangleID)] = Part;

    // Parts touching along an unambiguous pair of open edges, and whether they disagree there.
    struct FTouch
    {
        int32 Other;
        bool bDisagree;
    };
    std::vector<std::vector<FTouch>> Touches(size_t(Parts.Num()));
    for (size_t Begin = 0, End = 0; Begin < OpenEdges.size(); Begin = End)
    {
        End = Begin + 1;
        while (End < OpenEdges.size() && OpenEdges[End].SameCells(OpenEdges[Begin]))
            ++End;
        if (End - Begin != 2)
            continue;
        const FOpenEdge& First = OpenEdges[Begin];
        const FOpenEdge& Second = OpenEdges[Begin + 1];
        const int32 PartA = PartOf[size_t(First.TriangleID)];
        const int32 PartB = PartOf[size_t(Second.TriangleID)];
        const bool bDisagree = First.bFromLowerCell == Second.bFromLowerCell;
        if (PartA != PartB)
        {
            Touches[size_t(PartA)].push_back({PartB, bDisagree});
            Touches[size_t(PartB)].push_back({PartA, bDisagree});
        }
    }

    // Spread a winding from the largest part outward; where loops of parts contradict each other,
    // the first winding reached stands (welding then leaves that seam open).
    std::vector<int32> Order(size_t(Parts.Num()));
    for (int32 Part = 0; Part < Parts.Num(); ++Part)
        Order[size_t(Part)] = Part;
    std::stable_sort(Order.begin(), Order.end(), [&](int32 A, int32 B) {
        return Parts[A].Indices.size() > Parts[B].Indices.size();
    });
    std::vector<int8> Flip(size_t(Parts.Num()), -1);
    for (int32 Root : Order)
    {
        if (Flip[size_t(Root)] >= 0)
            continue;
        Flip[size_t(Root)] = 0;
        std::vector<int32> Pending{Root};
        while (!Pending.empty())
        {
            const int32 Part = Pending.back();
            Pending.pop_back();
            for (const FTouch& Touch : Touches[size_t(Part)])
            {
                if (Flip[size_t(Touch.Other)] >= 0)
                    continue;
                Flip[size_t(Touch.Other)] = int8(Flip[size_t(Part)] ^ int8(Touch.bDisagree));
                Pending.push_back(Touch.Other);
            }
        }
    }

    int32 Flipped = 0;
    for (int32 Part = 0; Part < Parts.Num(); ++Part)
    {
        if (Flip[size_t(Part)] != 1)
            continue;
        for (int32 TriangleID : Parts[Part].Indices)
            Mesh.ReverseTriOrientation(TriangleID);
        Flipped += int32(Parts[Part].Indices.size());
    }
    return Flipped;
}
