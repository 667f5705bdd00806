// One section: cut, cap, group the caps by connected region, and measure each region. A region's
// boundary is chained from its own triangles (edges whose neighbour lies outside the region), so no
// sub-mesh is extracted; its loops are nested by containment into an outline and its holes.

#include "Tools/Section/QKSectionCurves.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/MeshPlaneCut.h"
#include "Selections/MeshConnectedComponents.h"
#include "ZorvaneCore/Circle2d.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FFrame3d;
using UE::Geometry::FSegment3d;

namespace QK
{
namespace
{
// Cuts a mesh with a world plane and measures each connected region of the resulting cap.
// ComputeSectionCurves takes the plane into mesh space for the cut, and BuildCurve takes the cap
// back to the world for measuring. There the boundary loops become polygons on the plane's axes,
// FirstSolid sorts them into outline and holes, and their segments go on to
// ComputeMaxInscribedCircle. The mesh is changed in place, with new cap triangles and rewritten
// triangle groups, so a caller that still needs the original must pass a copy.
constexpr double CutTolerance = 1e-5;

/** Maps between the mesh's space and the world, with zero-scale axes and a zero rotation mapping to
    zero instead of dividing by zero. */
struct FObjectMapping
{
    FQuat Rotation;
    FVector3d Translation;
    FVector3d Scale;

    // Scale, then rotation, then translation; ToLocal undoes them in the opposite order, so the
    // two must change together.
    FVector3d ToWorld(const FVector3d& Local) const { return Rotation.RotateVector(Scale * Local) + Translation; }
    FVector3d ToWorldVector(const FVector3d& Local) const { return Rotation.RotateVector(Scale * Local); }

    FQuat InverseRotation() const
    {
        const double LengthSquared = Rotation.X * Rotation.X + Rotation.Y * Rotation.Y + Rotation.Z * Rotation.Z + Rotation.W * Rotation.W;
        if (LengthSquared <= 0.0)
            return FQuat(0, 0, 0, 0);
        // The conjugate over the squared length inverts quaternions that are not of unit length
        // too: W = 2 alone gives 2 / 4 = 0.5.
        return FQuat(-Rotation.X / LengthSquared, -Rotation.Y / LengthSquared, -Rotation.Z / LengthSquared, Rotation.W / LengthSquared);
    }
    FVector3d ToLocal(const FVector3d& World) const
    {
        const FVector3d Unrotated = InverseRotation().RotateVector(World - Translation);
        // An axis scaled to nearly nothing has no inverse, so its coordinate becomes 0 instead of
        // a huge number.
        const auto Divide = [](double Value, double By) { return std::abs(By) <= 1e-8 ? 0.0 : Value / By; };
        return FVector3d(Divide(Unrotated.X, Scale.X), Divide(Unrotated.Y, Scale.Y), Divide(Unrotated.Z, Scale.Z));
    }
};

/** Loops of vertex IDs bounding Triangles, in the triangles' winding. */
std::vector<std::vector<int32>> RegionBoundaryLoops(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles)
{
    const std::unordered_set<int32> Region(Triangles.begin(), Triangles.end());
    std::unordered_map<int32, int32> NextVertex;
    for (const int32 TriangleID : Triangles)
    {
        const UE::Geometry::FIndex3i Corners = Mesh.GetTriangle(TriangleID);
        const UE::Geometry::FIndex3i Neighbours = Mesh.GetTriNeighbourTris(TriangleID);
        // Neighbour J lies across the edge from corner J to corner J + 1. For triangles (0, 1, 2)
        // and (0, 2, 3) the shared edge 0-2 is skipped, leaving 0-1, 1-2, 2-3 and 3-0.
        for (int32 J = 0; J < 3; ++J)
            if (Neighbours[J] < 0 || !Region.contains(Neighbours[J]))
                NextVertex.emplace(Corners[J], Corners[(J + 1) % 3]);
    }
    std::vector<std::vector<int32>> Loops;
    std::unordered_set<int32> Used;
    // The map is unordered, so neither the order of the loops nor the vertex each starts from may
    // be relied on. Used is shared by all loops, which puts a vertex in one loop at most and ends
    // a walk when it comes back round.
    for (const auto& [Start, Unused] : NextVertex)
    {
        if (Used.contains(Start))
            continue;
        std::vector<int32> Loop;
        for (int32 Vertex = Start; !Used.contains(Vertex);)
        {
            Used.insert(Vertex);
            Loop.push_back(Vertex);
            const auto Found = NextVertex.find(Vertex);
            if (Found == NextVertex.end())
                break;
            Vertex = Found->second;
        }
        // Fewer than three vertices enclose no area.
        if (Loop.size() >= 3)
            Loops.push_back(std::move(Loop));
    }
    return Loops;
}

// Shoelace formula, positive for counter-clockwise polygons: (0, 0), (4, 0), (0, 3) gives 12 / 2 =
// 6, and the reverse order gives -6. Callers that compare sizes take the absolute value.
double SignedArea(const std::vector<ZV::Vector2d>& Polygon)
{
    double DoubleArea = 0.0;
    for (size_t Index = 0; Index < Polygon.size(); ++Index)
    {
        const ZV::Vector2d& A = Polygon[Index];
        const ZV::Vector2d& B = Polygon[(Index + 1) % Polygon.size()];
        DoubleArea += A.x * B.y - B.x * A.y;
    }
    return 0.5 * DoubleArea;
}

bool PolygonContains(const std::vector<ZV::Vector2d>& Polygon, const ZV::Vector2d& Point)
{
    bool bInside = false;
    for (size_t Index = 0, Previous = Polygon.size() - 1; Index < Polygon.size(); Previous = Index++)
    {
        const ZV::Vector2d& A = Polygon[Index];
        const ZV::Vector2d& B = Polygon[Previous];
        // Counts the edges crossed by a ray towards +x; an odd count means inside. Taking one end
        // as strictly above and the other as not counts a shared corner once and skips horizontal
        // edges, so B.y - A.y is never zero in the division.
        if ((A.y > Point.y) != (B.y > Point.y) && Point.x < (B.x - A.x) * (Point.y - A.y) / (B.y - A.y) + A.x)
            bInside = !bInside;
    }
    return bInside;
}

// Holds indices into the polygon list, not copies; Outer is -1 when there is no polygon.
struct FSolid
{
    int32 Outer = -1;
    std::vector<int32> Holes;
};

/** The first solid: the largest polygon contained by no other, with the polygons directly inside it. */
FSolid FirstSolid(const std::vector<std::vector<ZV::Vector2d>>& Polygons)
{
    FSolid Solid;
    const auto Contains = [&](size_t Outer, size_t Inner) {
        // Tests just the inner polygon's first vertex, which relies on the loops not crossing one
        // another. The area comparison keeps two polygons from each containing the other.
        return Outer != Inner && std::abs(SignedArea(Polygons[Outer])) > std::abs(SignedArea(Polygons[Inner])) &&
               PolygonContains(Polygons[Outer], Polygons[Inner][0]);
    };
    // Depth is the number of polygons around each one: an outline has 0, a hole in it 1, an island
    // in that hole 2. Only depth 1 is taken as a hole, so islands are left out.
    std::vector<int32> Depth(Polygons.size(), 0);
    for (size_t Inner = 0; Inner < Polygons.size(); ++Inner)
        for (size_t Outer = 0; Outer < Polygons.size(); ++Outer)
            Depth[Inner] += Contains(Outer, Inner) ? 1 : 0;
    for (size_t Index = 0; Index < Polygons.size(); ++Index)
        if (Depth[Index] == 0 && (Solid.Outer < 0 || std::abs(SignedArea(Polygons[Index])) > std::abs(SignedArea(Polygons[size_t(Solid.Outer)]))))
            Solid.Outer = int32(Index);
    if (Solid.Outer < 0)
    {
        Solid.Outer = Polygons.empty() ? -1 : 0;
        return Solid;
    }
    for (size_t Index = 0; Index < Polygons.size(); ++Index)
        if (Depth[Index] == 1 && Contains(size_t(Solid.Outer), Index))
            Solid.Holes.push_back(int32(Index));
    return Solid;
}

void AppendPolygonSegments(const std::vector<ZV::Vector2d>& Polygon, std::vector<ZV::Segment2d>& Segments)
{
    for (size_t Index = 0; Index < Polygon.size(); ++Index)
        Segments.push_back(ZV::Segment2d::FromPoints(Polygon[Index], Polygon[(Index + 1) % Polygon.size()]));
}

std::shared_ptr<FQKSectionCurve> BuildCurve(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, const FObjectMapping& Object,
                                            const FFrame3d& WorldPlane)
{
    auto Curve = std::make_shared<FQKSectionCurve>();
    Curve->PlaneFrame = WorldPlane;
    for (const int32 TriangleID : Triangles)
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(TriangleID, A, B, C);
        // Half the cross product of the world-space edges, summed over the cap's triangles. Holes
        // need no subtracting, as they have no triangles.
        Curve->Area += 0.5 * (Object.ToWorldVector(B - A) ^ Object.ToWorldVector(C - A)).Length();
    }
    // Every measure is taken in the world plane, where the object's scale has stretched the cap.
    const auto ToWorldPlane = [&](const FVector3d& World) {
        const FVector3d Offset = World - WorldPlane.Origin;
        return ZV::Vector2d{Offset | WorldPlane.X(), Offset | WorldPlane.Y()};
    };

    std::vector<std::vector<ZV::Vector2d>> Polygons;
    for (const std::vector<int32>& Loop : RegionBoundaryLoops(Mesh, Triangles))
    {
        std::vector<ZV::Vector2d>& Polygon = Polygons.emplace_back();
        for (size_t Index = 0; Index < Loop.size(); ++Index)
        {
            const FVector3d A = Object.ToWorld(Mesh.GetVertex(Loop[Index]));
            const FVector3d B = Object.ToWorld(Mesh.GetVertex(Loop[(Index + 1) % Loop.size()]));
            // Receives the edges of every loop, while the perimeter and the circles below use just
            // the solid that FirstSolid picks.
            Curve->BoundarySegments.emplace_back(A, B);
            Polygon.push_back(ToWorldPlane(A));
        }
    }
    const FSolid Solid = FirstSolid(Polygons);
    // Without a loop the curve still goes back, carrying its area and plane.
    if (Solid.Outer < 0)
        return Curve;
    const std::vector<ZV::Vector2d>& Outer = Polygons[size_t(Solid.Outer)];
    // The perimeter and the enclosing circle are measured on the outline alone; holes add to
    // neither.
    for (size_t Index = 0; Index < Outer.size(); ++Index)
        Curve->Perimeter += (Outer[(Index + 1) % Outer.size()] - Outer[Index]).Length();
    const ZV::Circle2d Enclosing = ZV::ComputeMinimalEnclosingCircle2(Outer.data(), int64_t(Outer.size()), 1e-7);
    Curve->EnclosingCircle = {Enclosing.Center, Enclosing.Radius};

    std::vector<ZV::Segment2d> RegionSegments;
    AppendPolygonSegments(Outer, RegionSegments);
    // Hole edges join the outline's so that the circles keep clear of them. The loops must keep
    // their triangles' winding: inside a hole the outline's turn of 1 and the hole's of -1 cancel,
    // so such points count as outside.
    for (const int32 Hole : Solid.Holes)
        AppendPolygonSegments(Polygons[size_t(Hole)], RegionSegments);
    // Called for its candidates; the best circle it returns is not kept.
    ComputeMaxInscribedCircle(RegionSegments, &Curve->CandidateCircles);

    for (const int32 HoleIndex : Solid.Holes)
    {
        const std::vector<ZV::Vector2d>& Hole = Polygons[size_t(HoleIndex)];
        std::vector<ZV::Segment2d> HoleSegments;
        AppendPolygonSegments(Hole, HoleSegments);
        // Here the hole's edges stand alone, so the circle is the largest that fits inside the
        // hole itself. Holes wind against the outline, hence the absolute area.
        Curve->Holes.push_back({std::abs(SignedArea(Hole)), ComputeMaxInscribedCircle(HoleSegments, nullptr)});
    }
    return Curve;
}
} // namespace

bool ComputeSectionCurves(FDynamicMesh3& Mesh, const FTransform& Transform, const FFrame3d& Plane, FQKSectionResult& Result)
{
    const FObjectMapping Object{Transform.GetRotation(), Transform.GetTranslation(), Transform.GetScale3D()};
    // A plane's normal maps back into the mesh with the scale, not against it: with a stretched
    // object an oblique world plane is another oblique plane in the mesh.
    const FVector3d Unrotated = Object.InverseRotation().RotateVector(Plane.Z());
    // With scale (2, 1, 1) and no rotation, the world plane x + y = c is 2x + y = c in the mesh,
    // so normal (1, 1, 0) becomes (2, 1, 0) before normalising.
    const FVector3d Scaled = Object.Scale * Unrotated;
    // If the scale flattens the normal to almost nothing, the unscaled direction is used, since a
    // zero vector cannot orient the frame.
    const FFrame3d LocalPlane(Object.ToLocal(Plane.Origin), Scaled.SquaredLength() > 1e-16 ? Scaled.GetSafeNormal() : Unrotated);

    UE::Geometry::FMeshPlaneCut Cut(&Mesh, LocalPlane.Origin, LocalPlane.Z());
    Cut.PlaneTolerance = CutTolerance;
    if (!Cut.Cut())
        return false;
    // Must follow the cut: it closes the openings the cut left and fills the FillTriangles list
    // that everything below works from.
    Cut.HoleFill();

    if (!Mesh.HasTriangleGroups())
        Mesh.EnableTriangleGroups(0);
    // Clears the old groups so that 0 means "not cap" and the numbers from 1 up, set below, each
    // name one region.
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
        Mesh.SetTriangleGroup(TriangleID, 0);
    if (Mesh.HasAttributes() && Mesh.Attributes()->HasMaterialID())
        for (const int32 TriangleID : Cut.FillTriangles)
            Mesh.Attributes()->GetMaterialID()->SetValue(TriangleID, 1);

    UE::Geometry::FMeshConnectedComponents Components(&Mesh);
    // Connectivity is searched among the cap triangles alone, so cutting two legs of one body
    // gives two regions, with groups 1 and 2 and a curve each.
    Components.FindConnectedTriangles(Cut.FillTriangles);
    for (int32 Index = 0; Index < Components.Num(); ++Index)
    {
        const std::vector<int32>& Triangles = Components.GetComponent(Index).Indices;
        for (const int32 TriangleID : Triangles)
            Mesh.SetTriangleGroup(TriangleID, Index + 1);
        // Curves are appended to what Result already holds, and the return value below tests the
        // whole list.
        Result.Curves.push_back(BuildCurve(Mesh, Triangles, Object, Plane));
    }
    return !Result.Curves.empty();
}
} // namespace QK
