// The label region and patch. The patch is made of plane polygons cut from the region's outline in
// the label plane: the region minus the glyphs (the base), the glyphs' inner holes (base again)
// and the glyphs themselves (the text), each triangulated by the one polygon triangulator on shared
// points, so the pieces meet edge to edge. Points are then mapped back onto the region's surface
// through the region triangle that holds them in the plane.

#include "Tools/Label/QKLabelPatch.h"

#include "QKPlanarRefinement.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicSubmesh3.h"
#include "DynamicMesh/MeshNormals.h"
#include "MeshBoundaryLoops.h"
#include "Parameterization/MeshLocalParam.h"
#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace QK
{
namespace
{
bool InBox(const FVector2d& P, const FVector2d& Min, const FVector2d& Max)
{
    return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y;
}

double Cross2(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
}

/** Barycentric coordinates of P in the plane triangle ABC; false for a degenerate triangle. */
bool Barycentric(const FVector2d& P, const FVector2d& A, const FVector2d& B, const FVector2d& C, FVector3d& Out)
{
    const double Area = Cross2(A, B, C);
    if (std::abs(Area) < 1e-300)
        return false;
    Out = FVector3d(Cross2(P, B, C) / Area, Cross2(A, P, C) / Area, 0.0);
    Out.Z = 1.0 - Out.X - Out.Y;
    return true;
}
} // namespace

FLabelRegion BuildLabelRegion(const FDynamicMesh3& Target, const UE::Geometry::FFrame3d& LabelFrame, int32_t SeedTriangle,
                              const FVector2d& TextMin, const FVector2d& TextMax, double Margin)
{
    FLabelRegion Region;
    if (!Target.IsTriangle(SeedTriangle) || !(TextMax.X >= TextMin.X && TextMax.Y >= TextMin.Y))
        return Region;
    UE::Geometry::FMeshLocalParam Param(&Target);
    Param.NormalSmoothingRounds = 5;
    Param.NormalSmoothingAlpha = 0.2;
    Param.FrameNormalBlendWeight = 0.25;
    // The map reaches twice the radius the text needs: a coarse triangle over the text's corner may
    // have every vertex beyond that radius, and leaving it out would cut the region into the text.
    const double Radius = 2.0 * 0.75 * (TextMax - TextMin).Length();
    if (!Param.ComputeFromTriangle(LabelFrame, SeedTriangle, std::max(Radius, 1e-6)))
        return Region;

    const FVector2d Min = TextMin - FVector2d(Margin, Margin), Max = TextMax + FVector2d(Margin, Margin);
    const auto Accepts = [&](int32_t TriangleID) {
        const FIndex3i T = Target.GetTriangle(TriangleID);
        FVector2d BoxMin(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        FVector2d BoxMax = -BoxMin;
        bool bAny = false;
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            if (!Param.HasUV(T[Corner]))
                continue;
            const FVector2d UV = Param.GetUV(T[Corner]);
            if (UV.Length() > Radius + 1e-9)
                continue;
            if (InBox(UV, Min, Max))
                return true;
            bAny = true;
            BoxMin = FVector2d(std::min(BoxMin.X, UV.X), std::min(BoxMin.Y, UV.Y));
            BoxMax = FVector2d(std::max(BoxMax.X, UV.X), std::max(BoxMax.Y, UV.Y));
        }
        return bAny && BoxMin.X <= Max.X && BoxMax.X >= Min.X && BoxMin.Y <= Max.Y && BoxMax.Y >= Min.Y;
    };
    std::vector<int32_t> Ordered{SeedTriangle}, Pending{SeedTriangle};
    Region.Triangles.insert(SeedTriangle);
    while (!Pending.empty())
    {
        const int32_t Current = Pending.back();
        Pending.pop_back();
        const FIndex3i Neighbours = Target.GetTriNeighbourTris(Current);
        for (int32_t Corner = 0; Corner < 3; ++Corner)
        {
            const int32_t Next = Neighbours[Corner];
            if (Next < 0 || Region.Triangles.count(Next) || !Accepts(Next))
                continue;
            Region.Triangles.insert(Next);
            Ordered.push_back(Next);
            Pending.push_back(Next);
        }
    }
    std::sort(Ordered.begin(), Ordered.end());
    UE::Geometry::FMeshIndexMappings Maps;
    Region.Mesh = UE::Geometry::ExtractSubmesh(Target, Ordered, &Maps);
    Region.VertexUV.assign(size_t(Region.Mesh.MaxVertexID()), FVector2d(0, 0));
    Region.TargetVertex.assign(size_t(Region.Mesh.MaxVertexID()), -1);
    for (int32_t VertexID : Target.VertexIndicesItr())
        if (const int32_t NewID = Maps.GetNewVertex(VertexID); NewID >= 0)
        {
            Region.VertexUV[size_t(NewID)] = Param.GetUV(VertexID);
            Region.TargetVertex[size_t(NewID)] = VertexID;
        }
    if (!Region.Mesh.HasAttributes())
        Region.Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay& UVs = *Region.Mesh.Attributes()->PrimaryUV();
    UVs.ClearElements();
    std::vector<int32_t> Element(Region.VertexUV.size(), -1);
    for (int32_t VertexID : Region.Mesh.VertexIndicesItr())
        Element[size_t(VertexID)] = UVs.AppendElement(FVector2f(Region.VertexUV[size_t(VertexID)]));
    for (int32_t TriangleID : Region.Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Region.Mesh.GetTriangle(TriangleID);
        UVs.SetTriangle(TriangleID, FIndex3i(Element[size_t(T.A)], Element[size_t(T.B)], Element[size_t(T.C)]));
    }
    return Region;
}

namespace
{
/** The plane pieces of a patch on one shared point list. */
class FPatchLayout
{
public:
    std::vector<FVector2d> Points;
    /** Region vertex of each point, or -1 for glyph points. */
    std::vector<int32_t> RegionVertex;
    std::vector<FIndex3i> BaseTriangles;
    std::vector<std::pair<FIndex3i, int32_t>> TextTriangles; // with the glyph region's group

    /** Adds Loop's points without repeats and without points where the outline runs straight on
        (the ear clipping cannot use them and they add nothing to a glyph's shape). */
    int32_t AddLoop(const std::vector<FVector2d>& Loop, std::vector<int32_t>& IndicesOut)
    {
        std::vector<FVector2d> Clean;
        for (const FVector2d& P : Loop)
            if (Clean.empty() || !(Clean.back() == P))
                Clean.push_back(P);
        while (Clean.size() > 1 && Clean.front() == Clean.back())
            Clean.pop_back();
        for (bool bDropped = true; bDropped && Clean.size() > 3;)
        {
            bDropped = false;
            for (size_t K = 0; K < Clean.size() && Clean.size() > 3; ++K)
            {
                const FVector2d& A = Clean[(K + Clean.size() - 1) % Clean.size()];
                const FVector2d& C = Clean[(K + 1) % Clean.size()];
                if (std::abs(Cross2(A, Clean[K], C)) <= 1e-12 * std::max((C - A).SquaredLength(), 1e-300))
                {
                    Clean.erase(Clean.begin() + std::ptrdiff_t(K));
                    bDropped = true;
                }
            }
        }
        IndicesOut.clear();
        for (const FVector2d& P : Clean)
        {
            IndicesOut.push_back(int32_t(Points.size()));
            Points.push_back(P);
            RegionVertex.push_back(-1);
        }
        return int32_t(IndicesOut.size());
    }

    /** Triangulates Outer with Holes (point indices); false when the triangulator cannot. */
    bool Triangulate(const std::vector<int32_t>& Outer, const std::vector<std::vector<int32_t>>& Holes, std::vector<FIndex3i>& Out)
    {
        std::vector<FVector2d> LoopPoints;
        std::vector<int32_t> Global, Starts;
        const auto Add = [&](const std::vector<int32_t>& Loop) {
            Starts.push_back(int32_t(LoopPoints.size()));
            for (int32_t Index : Loop)
            {
                LoopPoints.push_back(Points[size_t(Index)]);
                Global.push_back(Index);
            }
        };
        Add(Outer);
        for (const std::vector<int32_t>& Hole : Holes)
            if (Hole.size() >= 3)
                Add(Hole);
        Starts.push_back(int32_t(LoopPoints.size()));
        std::vector<FIndex3i> Local;
        if (!Triangulator.Triangulate(LoopPoints, Starts, 0, 1e-14, Local))
            return false;
        for (const FIndex3i& T : Local)
            Out.emplace_back(Global[size_t(T.A)], Global[size_t(T.B)], Global[size_t(T.C)]);
        return true;
    }

    /** Grades the base and the glyphs' faces into well-shaped triangles (see QKPlanarRefinement.h);
        the new points are glyph points (no region vertex). */
    void Refine()
    {
        std::vector<FIndex3i> Triangles = BaseTriangles;
        std::vector<int32_t> Pieces(BaseTriangles.size(), 0);
        for (const auto& [Triangle, Group] : TextTriangles)
        {
            Triangles.push_back(Triangle);
            Pieces.push_back(Group);
        }
        RefinePlanarTriangulation(Points, Triangles, Pieces, MaxRefinementPoints);
        BaseTriangles.clear();
        TextTriangles.clear();
        for (size_t I = 0; I < Triangles.size(); ++I)
        {
            if (Pieces[I] == 0)
                BaseTriangles.push_back(Triangles[I]);
            else
                TextTriangles.emplace_back(Triangles[I], Pieces[I]);
        }
        RegionVertex.resize(Points.size(), -1);
    }

private:
    /** Enough for a line of text on a coarse surface; keeps a long text's preview responsive. */
    static constexpr int32_t MaxRefinementPoints = 20000;
    UE::Geometry::FPolygonWithHolesTriangulator Triangulator;
};

/** The region's outline loops as point indices, outer (largest) first. */
bool AddRegionOutline(const FLabelRegion& Region, FPatchLayout& Layout, std::vector<std::vector<int32_t>>& LoopsOut)
{
    UE::Geometry::FMeshBoundaryLoops Loops(&Region.Mesh, true);
    if (Loops.Loops.empty())
        return false;
    for (const UE::Geometry::FEdgeLoop& Loop : Loops.Loops)
    {
        std::vector<int32_t> Indices;
        for (int32_t VertexID : Loop.Vertices)
        {
            Indices.push_back(int32_t(Layout.Points.size()));
            Layout.Points.push_back(Region.VertexUV[size_t(VertexID)]);
            Layout.RegionVertex.push_back(VertexID);
        }
        if (Indices.size() >= 3)
            LoopsOut.push_back(std::move(Indices));
    }
    if (LoopsOut.empty())
        return false;
    const auto Area = [&](const std::vector<int32_t>& Loop) {
        double Sum = 0;
        for (size_t I = 0, J = Loop.size() - 1; I < Loop.size(); J = I++)
            Sum += Cross2(FVector2d(0, 0), Layout.Points[size_t(Loop[J])], Layout.Points[size_t(Loop[I])]);
        return std::abs(Sum);
    };
    std::sort(LoopsOut.begin(), LoopsOut.end(), [&](const auto& A, const auto& B) { return Area(A) > Area(B); });
    return true;
}

/** Glyph outlines share exact coordinates (baselines, stems, the grid of a flat region), which put
    the hole bridging's rays exactly through other outlines' vertices; a turn of the glyphs by a
    micro-radian (1e-5 units on a 10-unit label) breaks those ties. */
std::vector<UE::Geometry::FPolygonWithHoles2d> WithoutTies(std::vector<UE::Geometry::FPolygonWithHoles2d> Shapes, double Angle)
{
    const double Sin = std::sin(Angle), Cos = std::cos(Angle);
    const auto Turn = [&](FVector2d& P) { P = FVector2d(P.X * Cos - P.Y * Sin, P.X * Sin + P.Y * Cos); };
    for (UE::Geometry::FPolygonWithHoles2d& Shape : Shapes)
    {
        for (FVector2d& P : Shape.Outer)
            Turn(P);
        for (std::vector<FVector2d>& Hole : Shape.Holes)
            for (FVector2d& P : Hole)
                Turn(P);
    }
    return Shapes;
}

bool LayOutPatchOnce(const FLabelRegion& Region, const std::vector<UE::Geometry::FPolygonWithHoles2d>& Shapes, FPatchLayout& Layout)
{
    std::vector<std::vector<int32_t>> RegionLoops;
    if (!AddRegionOutline(Region, Layout, RegionLoops))
        return false;
    std::vector<std::vector<int32_t>> BaseHoles(RegionLoops.begin() + 1, RegionLoops.end());
    for (size_t Shape = 0; Shape < Shapes.size(); ++Shape)
    {
        std::vector<int32_t> Outer;
        if (Layout.AddLoop(Shapes[Shape].Outer, Outer) < 3)
            continue;
        std::vector<std::vector<int32_t>> Holes;
        for (const std::vector<FVector2d>& Hole : Shapes[Shape].Holes)
        {
            std::vector<int32_t> Indices;
            if (Layout.AddLoop(Hole, Indices) >= 3)
                Holes.push_back(Indices);
        }
        std::vector<FIndex3i> Text;
        if (!Layout.Triangulate(Outer, Holes, Text))
            return false;
        for (const FIndex3i& T : Text)
            Layout.TextTriangles.emplace_back(T, int32_t(Shape) + 1);
        for (const std::vector<int32_t>& Hole : Holes)
            if (!Layout.Triangulate(Hole, {}, Layout.BaseTriangles))
                return false;
        BaseHoles.push_back(Outer);
    }
    return Layout.Triangulate(RegionLoops[0], BaseHoles, Layout.BaseTriangles);
}

/** Lays the patch out with the glyphs turned by a micro-angle; the ear clipping can still stall on an
    unlucky arrangement of many glyphs, so two more angles are tried before giving up. */
bool LayOutPatch(const FLabelRegion& Region, const std::vector<UE::Geometry::FPolygonWithHoles2d>& Shapes, FPatchLayout& Layout)
{
    for (const double Angle : {1.234567e-6, -2.7182818e-6, 4.1421356e-6})
    {
        Layout = FPatchLayout();
        if (LayOutPatchOnce(Region, WithoutTies(Shapes, Angle), Layout))
        {
            Layout.Refine();
            return true;
        }
    }
    return false;
}

/** Where a label-plane point lies on the region's surface, and the surface normal there. */
struct FSurfacePoint
{
    FVector3d Position;
    FVector3d Normal;
};

FSurfacePoint MapToSurface(const FLabelRegion& Region, const FVector2d& P)
{
    FSurfacePoint Best{FVector3d(0, 0, 0), FVector3d(0, 0, 1)};
    double BestScore = -std::numeric_limits<double>::max();
    for (int32_t TriangleID : Region.Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Region.Mesh.GetTriangle(TriangleID);
        FVector3d Bary;
        if (!Barycentric(P, Region.VertexUV[size_t(T.A)], Region.VertexUV[size_t(T.B)], Region.VertexUV[size_t(T.C)], Bary))
            continue;
        // The most-inside triangle wins: inside ones score >= 0, the nearest outside one otherwise.
        const double Score = std::min({Bary.X, Bary.Y, Bary.Z});
        if (Score <= BestScore)
            continue;
        BestScore = Score;
        const FVector3d Position = Region.Mesh.GetVertex(T.A) * Bary.X + Region.Mesh.GetVertex(T.B) * Bary.Y + Region.Mesh.GetVertex(T.C) * Bary.Z;
        if (std::isfinite(Position.X) && std::isfinite(Position.Y) && std::isfinite(Position.Z))
            Best = FSurfacePoint{Position, Region.Mesh.GetTriNormal(TriangleID)};
        if (Score >= 0)
            break;
    }
    return Best;
}

/** +1 or -1: the winding, in the label plane, of the region's triangles as they face. */
double RegionWinding(const FLabelRegion& Region)
{
    double Sum = 0;
    for (int32_t TriangleID : Region.Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Region.Mesh.GetTriangle(TriangleID);
        Sum += Cross2(Region.VertexUV[size_t(T.A)], Region.VertexUV[size_t(T.B)], Region.VertexUV[size_t(T.C)]);
    }
    return Sum >= 0 ? 1.0 : -1.0;
}
} // namespace

FLabelPatch BuildLabelPatch(const FLabelRegion& Region, const std::vector<UE::Geometry::FPolygonWithHoles2d>& Shapes,
                            double Height, ELabelOffset Offset, const FVector3d& Direction)
{
    FLabelPatch Patch;
    FPatchLayout Layout;
    if (Region.Mesh.TriangleCount() == 0 || !LayOutPatch(Region, Shapes, Layout))
        return Patch;

    FDynamicMesh3& Mesh = Patch.Mesh;
    Mesh.EnableTriangleGroups(0);
    std::vector<FVector3d> Normals;
    for (size_t Index = 0; Index < Layout.Points.size(); ++Index)
    {
        const FSurfacePoint On = MapToSurface(Region, Layout.Points[Index]);
        const int32_t RegionVertex = Layout.RegionVertex[Index];
        const int32_t PatchVertex = Mesh.AppendVertex(RegionVertex >= 0 ? Region.Mesh.GetVertex(RegionVertex) : On.Position);
        if (RegionVertex >= 0 && size_t(RegionVertex) < Region.TargetVertex.size())
            Patch.SeamVertices.emplace_back(PatchVertex, Region.TargetVertex[size_t(RegionVertex)]);
        Normals.push_back(On.Normal);
    }
    const double Winding = RegionWinding(Region);
    const auto Oriented = [&](FIndex3i T) {
        if (Cross2(Layout.Points[size_t(T.A)], Layout.Points[size_t(T.B)], Layout.Points[size_t(T.C)]) * Winding < 0)
            std::swap(T.B, T.C);
        return T;
    };
    for (const FIndex3i& T : Layout.BaseTriangles)
        Mesh.AppendTriangle(Oriented(T), 0);

    const bool bRaise = std::abs(Height) > 1e-9;
    std::map<int32_t, int32_t> Raised;
    const auto RaisedOf = [&](int32_t VertexID) {
        if (!bRaise)
            return VertexID;
        auto [Found, bNew] = Raised.emplace(VertexID, -1);
        if (bNew)
        {
            const FVector3d Along = Offset == ELabelOffset::AlongDirection ? Direction : Normals[size_t(VertexID)];
            Found->second = Mesh.AppendVertex(Mesh.GetVertex(VertexID) + Along * Height);
        }
        return Found->second;
    };
    std::map<std::pair<int32_t, int32_t>, int32_t> DirectedTextEdges;
    for (const auto& [Triangle, Group] : Layout.TextTriangles)
    {
        const FIndex3i T = Oriented(Triangle);
        const int32_t NewID = Mesh.AppendTriangle(FIndex3i(RaisedOf(T.A), RaisedOf(T.B), RaisedOf(T.C)), Group);
        if (NewID >= 0)
            Patch.TextTriangles.insert(NewID);
        for (int32_t Corner = 0; Corner < 3; ++Corner)
            DirectedTextEdges[{T[Corner], T[(Corner + 1) % 3]}] = Group;
    }
    if (bRaise)
        for (const auto& [Edge, Group] : DirectedTextEdges)
        {
            const auto [A, B] = Edge;
            if (DirectedTextEdges.count({B, A}))
                continue;
            // The base holds B->A on this outline edge and the raised face A'->B': the wall runs A->B and B'->A'.
            Mesh.AppendTriangle(A, B, RaisedOf(B), Group);
            Mesh.AppendTriangle(A, RaisedOf(B), RaisedOf(A), Group);
        }
    Mesh.EnableAttributes();
    UE::Geometry::FMeshNormals::InitializeOverlayToPerVertexNormals(Mesh.Attributes()->PrimaryNormals(), false);
    return Patch;
}
} // namespace QK
