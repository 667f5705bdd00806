// Extruded shapes. Outer outlines are wound counter-clockwise and holes clockwise (in the usual
// x-right, y-up reading) before triangulation, so that one winding rule orients every cap and wall:
// this engine's triangles face the side from which they run clockwise.
#include "Generators/ExtrudedPolygonsGenerator.h"

#include "Polygon/PolygonWithHolesTriangulator.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
double SignedArea(const std::vector<FVector2d>& Loop)
{
    double Area = 0;
    for (size_t I = 0, J = Loop.size() - 1; I < Loop.size(); J = I++)
        Area += Loop[J].X * Loop[I].Y - Loop[I].X * Loop[J].Y;
    return 0.5 * Area;
}

/** Loop without consecutive repeats (nor a closing repeat), wound counter-clockwise when bCCW. */
std::vector<FVector2d> CleanLoop(const std::vector<FVector2d>& Loop, bool bCCW)
{
    std::vector<FVector2d> Clean;
    for (const FVector2d& P : Loop)
        if (Clean.empty() || !(Clean.back() == P))
            Clean.push_back(P);
    while (Clean.size() > 1 && Clean.front() == Clean.back())
        Clean.pop_back();
    if (Clean.size() >= 3 && (SignedArea(Clean) > 0) != bCCW)
        std::reverse(Clean.begin(), Clean.end());
    return Clean;
}

bool ExtrudeShape(const FPolygonWithHoles2d& Shape, double Depth, FDynamicMesh3& Mesh, FPolygonWithHolesTriangulator& Triangulator)
{
    std::vector<std::vector<FVector2d>> Loops{CleanLoop(Shape.Outer, true)};
    if (Loops[0].size() < 3 || std::abs(SignedArea(Loops[0])) <= 0.0)
        return false;
    for (const std::vector<FVector2d>& Hole : Shape.Holes)
        if (std::vector<FVector2d> Clean = CleanLoop(Hole, false); Clean.size() >= 3)
            Loops.push_back(std::move(Clean));
    std::vector<FVector2d> Points;
    std::vector<int32_t> Starts;
    for (const std::vector<FVector2d>& Loop : Loops)
    {
        Starts.push_back(int32_t(Points.size()));
        Points.insert(Points.end(), Loop.begin(), Loop.end());
    }
    Starts.push_back(int32_t(Points.size()));
    std::vector<FIndex3i> Cap;
    if (!Triangulator.Triangulate(Points, Starts, 0, 1e-12, Cap) || Cap.empty())
        return false;

    const int32_t Group = Mesh.HasTriangleGroups() ? Mesh.AllocateTriangleGroup() : 0;
    const int32_t Base = Mesh.MaxVertexID();
    for (const FVector2d& P : Points)
        Mesh.AppendVertex(FVector3d(P.X, P.Y, 0.0));
    for (const FVector2d& P : Points)
        Mesh.AppendVertex(FVector3d(P.X, P.Y, Depth));
    const int32_t Top = int32_t(Points.size());
    for (const FIndex3i& T : Cap)
    {
        // Counter-clockwise seen from +Z faces -Z: the bottom cap as triangulated, the top reversed.
        Mesh.AppendTriangle(Base + T.A, Base + T.B, Base + T.C, Group);
        Mesh.AppendTriangle(Base + Top + T.A, Base + Top + T.C, Base + Top + T.B, Group);
    }
    for (size_t Loop = 0; Loop + 1 < Starts.size(); ++Loop)
        for (int32_t I = Starts[Loop]; I < Starts[Loop + 1]; ++I)
        {
            const int32_t J = I + 1 < Starts[Loop + 1] ? I + 1 : Starts[Loop];
            // The solid lies left of every outline's direction, so the walls face right of it.
            Mesh.AppendTriangle(Base + I, Base + Top + I, Base + J, Group);
            Mesh.AppendTriangle(Base + J, Base + Top + I, Base + Top + J, Group);
        }
    return true;
}
} // namespace

int32_t ExtrudePolygonsWithHoles(const std::vector<FPolygonWithHoles2d>& Shapes, double Depth, FDynamicMesh3& MeshOut)
{
    if (!(Depth > 0.0))
        return 0;
    FPolygonWithHolesTriangulator Triangulator;
    int32_t Extruded = 0;
    for (const FPolygonWithHoles2d& Shape : Shapes)
        Extruded += ExtrudeShape(Shape, Depth, MeshOut, Triangulator) ? 1 : 0;
    return Extruded;
}
} // namespace UE::Geometry
