// Building the stamp region: exponential map, triangle set, region copy and stamp coordinates.

#include "Tools/Stamps/QKStampROI.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicSubmesh3.h"
#include "DynamicMesh/MeshNormals.h"
#include "Math/VectorUtil.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FFrame3d;
using UE::Geometry::FIndex3i;

namespace
{
// Cuts out the patch of a mesh that an image stamp covers and gives it UVs in which the stamp
// fills the unit square. BuildStampROIMesh computes a local parametrisation around the seed
// triangle, grows a connected triangle set over the square, copies it to a submesh and writes the
// UVs. GetStampCoordinates then turns a point on the target into stamp UVs, and ClipToStampSquare
// trims the copy to the square; both need those UVs in place. The square is inscribed in the
// circle of the stamp radius, so its half side is Radius / Sqrt2. Vertex and triangle ids differ
// between target and region, and the submesh tables translate between them.
constexpr double Sqrt2 = 1.4142135623730951;

/** The stamp-frame parameter of each vertex that has one, found by vertex id. The map's vertices lie
    close together in id on most meshes, so a table over their id range answers a region's tens of
    thousands of lookups without hashing; ids outside it (parameters estimated later for vertices the
    map missed) go to a small map. */
class FParamTable
{
public:
    /** The parameters of every vertex the map reached with a finite distance and parameter. */
    explicit FParamTable(const UE::Geometry::FMeshLocalParam& Param)
    {
        std::vector<std::pair<int32, FVector2d>> Found;
        Found.reserve(Param.GetReachedVertices().size());
        for (int32 Vertex : Param.GetReachedVertices())
        {
            // Unreached or degenerate vertices can carry non-finite values. Leaving them out here
            // means the comparisons and means further down never meet a NaN.
            const FVector2d UV = Param.GetUV(Vertex);
            if (std::isfinite(Param.GetDistance(Vertex)) && std::isfinite(UV.X) && std::isfinite(UV.Y))
                Found.emplace_back(Vertex, UV);
        }
        // The minimum and maximum below are dereferenced, so an empty list has to stop here. Find
        // then goes straight to Extra, as Slots has no entries.
        if (Found.empty())
            return;
        const auto [Low, High] = std::minmax_element(Found.begin(), Found.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        First = Low->first;
        // One slot per id from the lowest to the highest, -1 meaning no parameter. Vertices 100
        // and 103, reached in that order, give First = 100 and Slots = {0, -1, -1, 1}.
        Slots.assign(size_t(High->first - First) + 1, -1);
        Values.reserve(Found.size());
        for (const auto& [Vertex, UV] : Found)
        {
            Slots[size_t(Vertex - First)] = int32(Values.size());
            Values.push_back(UV);
        }
    }
    bool IsEmpty() const { return Values.empty() && Extra.empty(); }
    // Null means the vertex has no parameter. The pointer leads into the table's own storage, so
    // copy the value before calling Add.
    const FVector2d* Find(int32 Vertex) const
    {
        // The lower bound is tested first; a negative difference cast to size_t would turn into a
        // huge index.
        if (Vertex >= First && size_t(Vertex - First) < Slots.size())
        {
            const int32 Slot = Slots[size_t(Vertex - First)];
            if (Slot >= 0)
                return &Values[size_t(Slot)];
        }
        // Extra stays empty until estimates are added, so growing the triangle set never pays for
        // a hash lookup.
        if (Extra.empty())
            return nullptr;
        const auto Found = Extra.find(Vertex);
        return Found == Extra.end() ? nullptr : &Found->second;
    }
    /** Adds a parameter for a vertex that has none yet (a pointer from Find may move). */
    void Add(int32 Vertex, const FVector2d& UV)
    {
        // An id inside the range fills its vacant slot, which keeps later lookups free of hashing;
        // only ids outside it go to Extra.
        if (Vertex >= First && size_t(Vertex - First) < Slots.size())
        {
            Slots[size_t(Vertex - First)] = int32(Values.size());
            Values.push_back(UV);
            return;
        }
        Extra.emplace(Vertex, UV);
    }

private:
    int32 First = 0;
    std::vector<int32> Slots;
    std::vector<FVector2d> Values;
    std::unordered_map<int32, FVector2d> Extra;
};

/** Whether a triangle reaches the stamp square |x|, |y| <= H through its parametrised vertices. */
bool ReachesSquare(const FDynamicMesh3& Mesh, int32 TriangleID, const FParamTable& Params, double H)
{
    const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
    // The box starts inside out, so the first parametrised corner sets all four bounds.
    double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
    bool bAny = false;
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        const FVector2d* Found = Params.Find(Tri[Corner]);
        if (!Found)
            continue;
        const FVector2d& P = *Found;
        // One corner inside the square settles it, and the remaining corners need no lookup.
        if (std::abs(P.X) <= H && std::abs(P.Y) <= H)
            return true;
        bAny = true;
        MinX = std::min(MinX, P.X), MaxX = std::max(MaxX, P.X);
        MinY = std::min(MinY, P.Y), MaxY = std::max(MaxY, P.Y);
    }
    // Compares the corners' bounding box with the square, which catches a large triangle that
    // covers the square with no corner in it. The test can accept too much: with H = 7, corners
    // (6, 20), (20, 6) and (20, 20) pass although the triangle misses the square. That costs only
    // a few extra triangles, which ClipToStampSquare drops.
    return bAny && MinX <= H && MaxX >= -H && MinY <= H && MaxY >= -H;
}

// Breadth-first walk over shared edges from the seed, with Set serving as both queue and result.
// The seed goes in untested, so the set is never empty. A triangle that reaches the square but
// connects to the seed only through rejected triangles stays out.
std::vector<int32> GrowTriangleSet(const FDynamicMesh3& Mesh, int32 Seed, const FParamTable& Params, double H)
{
    std::vector<int32> Set = {Seed};
    // A byte per triangle of the mesh costs less to clear than hashing the region's triangles.
    std::vector<uint8> Visited(size_t(Mesh.MaxTriangleID()), 0);
    Visited[size_t(Seed)] = 1;
    // Goes by index because push_back inside the loop may reallocate Set.
    for (size_t Next = 0; Next < Set.size(); ++Next)
    {
        const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(Set[Next]);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const int32 Neighbour = Neighbours[Corner];
            // A negative neighbour marks a boundary edge.
            if (Neighbour < 0 || Visited[size_t(Neighbour)])
                continue;
            // Marked before the test, so a rejected triangle is not tested again from its other
            // edges.
            Visited[size_t(Neighbour)] = 1;
            if (ReachesSquare(Mesh, Neighbour, Params, H))
                Set.push_back(Neighbour);
        }
    }
    return Set;
}

/** A parameter for a vertex the map missed: the mean of its reached neighbours' parameters moved by
    the offset to it in their tangent planes, measured along the stamp frame's axes. */
FVector2d EstimateParameter(const FDynamicMesh3& Mesh, int32 Vertex, const FParamTable& Params, const FFrame3d& Frame)
{
    FVector2d Sum(0, 0);
    int32 Count = 0;
    const FVector3d Position = Mesh.GetVertex(Vertex);
    const FVector3d X = Frame.X(), Y = Frame.Y();
    Mesh.EnumerateVertexVertices(Vertex, [&](int32 Neighbour) {
        const FVector2d* Found = Params.Find(Neighbour);
        if (!Found)
            return;
        const FVector3d Normal = UE::Geometry::FMeshNormals::ComputeVertexNormal(Mesh, Neighbour);
        FVector3d Offset = Position - Mesh.GetVertex(Neighbour);
        // Drops the part of the offset along the neighbour's normal. With normal (0, 0, 1), an
        // offset of (0.5, 0, 0.2) becomes (0.5, 0, 0); along frame axes equal to x and y it moves
        // a parameter of (3, 1) to (3.5, 1).
        Offset -= Normal * (Offset | Normal);
        Sum += *Found + FVector2d(Offset | X, Offset | Y);
        ++Count;
    });
    // A triangle accepted by ReachesSquare has at least one parametrised corner, so its other
    // corners find a neighbour with a parameter. The zero count is guarded against division and
    // gives the stamp centre.
    return Count > 0 ? Sum / double(Count) : FVector2d(0, 0);
}
} // namespace

namespace QK
{
// Region is cleared first and filled only at the very end, so after a false return it is empty and
// never half built. SeedTriangleID and StampFrame are in the target mesh's own ids and space.
bool BuildStampROIMesh(FQKStampROI& Region, const FDynamicMesh3& Target, int32 SeedTriangleID, const FFrame3d& StampFrame,
                       double Radius)
{
    Region = FQKStampROI();
    // Written as a negated comparison so that a NaN radius is refused as well.
    if (!Target.IsTriangle(SeedTriangleID) || !(Radius > 0))
        return false;
    auto Param = std::make_shared<UE::Geometry::FMeshLocalParam>(&Target);
    // The seed triangle's own corners always belong to the map: on a coarse mesh they lie farther
    // out than the stamp, and a map cut short of them would hold nothing.
    double MaxDistance = 1.2 * Radius;
    const FIndex3i SeedTri = Target.GetTriangle(SeedTriangleID);
    // With Radius 1 and the farthest corner 5 away, the distance grows from 1.2 to 5.0005; the
    // small factor keeps that corner inside the limit despite rounding.
    for (int32 Corner = 0; Corner < 3; ++Corner)
        MaxDistance = std::max(MaxDistance, 1.0001 * (Target.GetVertex(SeedTri[Corner]) - StampFrame.Origin).Size());
    if (!Param->ComputeFromTriangle(StampFrame, SeedTriangleID, MaxDistance))
        return false;
    FParamTable Params(*Param);
    if (Params.IsEmpty())
        return false;

    // Half the side of the square whose corners lie Radius away from the centre: Radius 10 gives
    // about 7.07.
    const std::vector<int32> Triangles = GrowTriangleSet(Target, SeedTriangleID, Params, Radius / Sqrt2);
    UE::Geometry::FMeshIndexMappings Maps;
    FDynamicMesh3 Mesh = UE::Geometry::ExtractSubmesh(Target, Triangles, &Maps);
    auto Submesh = std::make_shared<FQKStampSubmesh>();
    // The tables are indexed by region id, and -1 marks ids without a counterpart in the target.
    Submesh->RegionToTargetVertex.assign(size_t(Mesh.MaxVertexID()), -1);
    Submesh->RegionToTargetTriangle.assign(size_t(Mesh.MaxTriangleID()), -1);
    for (int32 TargetTriangle : Triangles)
    {
        const int32 RegionTriangle = Maps.GetNewTriangle(TargetTriangle);
        if (RegionTriangle < 0)
            continue;
        Submesh->RegionToTargetTriangle[size_t(RegionTriangle)] = TargetTriangle;
        Submesh->TargetToRegionTriangle.emplace(TargetTriangle, RegionTriangle);
        const FIndex3i TargetTri = Target.GetTriangle(TargetTriangle);
        // A vertex shared by several triangles is written repeatedly, each time with the same
        // target id.
        for (int32 Corner = 0; Corner < 3; ++Corner)
            if (const int32 RegionVertex = Maps.GetNewVertex(TargetTri[Corner]); RegionVertex >= 0)
                Submesh->RegionToTargetVertex[size_t(RegionVertex)] = TargetTri[Corner];
    }

    if (!Mesh.HasAttributes())
        Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    if (!UVs)
    {
        Mesh.Attributes()->SetNumUVLayers(1);
        UVs = Mesh.Attributes()->PrimaryUV();
    }
    // UVs copied from the target are of no use here. They are replaced by one element per vertex,
    // so neighbouring triangles share their stamp UVs and the region has no seams.
    UVs->ClearElements();
    std::vector<int32> ElementOfVertex(size_t(Mesh.MaxVertexID()), -1);
    // One over the full side of the square. With Radius 10 the side is about 14.14, so a parameter
    // of -7.07 maps to 0, 0 to 0.5 and 7.07 to 1.
    const double Scale = 1.0 / (Sqrt2 * Radius);
    for (int32 Vertex = 0; Vertex < Mesh.MaxVertexID(); ++Vertex)
    {
        // Ids may have gaps, so the loop runs to MaxVertexID and tests each one; ElementOfVertex
        // stays -1 at the gaps.
        if (!Mesh.IsVertex(Vertex))
            continue;
        const int32 TargetVertex = Submesh->RegionToTargetVertex[size_t(Vertex)];
        // Params is keyed by target vertex ids, so the region's vertex has to be translated first.
        const FVector2d* Found = Params.Find(TargetVertex);
        FVector2d P;
        if (Found)
            P = *Found;
        else
        {
            // Later estimates lean on earlier ones, as the region's vertices come in order.
            P = EstimateParameter(Target, TargetVertex, Params, StampFrame);
            // Stored so that following vertices can use it as a neighbour, which makes the
            // estimates depend on the order of this loop.
            Params.Add(TargetVertex, P);
        }
        const float UV[2] = {float(float(P.X) * float(Scale) + 0.5f), float(float(P.Y) * float(Scale) + 0.5f)};
        ElementOfVertex[size_t(Vertex)] = UVs->AppendElement(UV);
    }
    // Needs the elements of all vertices, so it runs as a second pass after the loop above.
    for (int32 Triangle : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(Triangle);
        UVs->SetTriangle(Triangle, FIndex3i(ElementOfVertex[size_t(Tri.A)], ElementOfVertex[size_t(Tri.B)], ElementOfVertex[size_t(Tri.C)]));
    }

    Region.Mesh = std::move(Mesh);
    Region.Parameterization = std::move(Param);
    Region.Submesh = std::move(Submesh);
    Region.Radius = Radius;
    return true;
}

// Gives nothing for a triangle outside the region. Target must be the mesh the region was built
// from, with its ids unchanged, because the weights come from its corners and the UVs from the
// matching region triangle. Region triangles may stick out of the square, so the result can lie
// outside 0 to 1 and is not clamped.
std::optional<FVector2f> GetStampCoordinates(const FQKStampROI& Region, const FDynamicMesh3& Target, int32 TriangleID,
                                             const FVector3d& LocalPoint)
{
    if (!Region.Submesh || !Target.IsTriangle(TriangleID))
        return std::nullopt;
    const int32 RegionTriangle = Region.Submesh->GetRegionTriangle(TriangleID);
    const UE::Geometry::FDynamicMeshUVOverlay* UVs = Region.Mesh.HasAttributes() ? Region.Mesh.Attributes()->PrimaryUV() : nullptr;
    if (RegionTriangle < 0 || !Region.Mesh.IsTriangle(RegionTriangle) || !UVs || !UVs->IsSetTriangle(RegionTriangle))
        return std::nullopt;
    const FIndex3i Tri = Target.GetTriangle(TriangleID);
    const FVector3d Bary = UE::Geometry::VectorUtil::BarycentricCoords(LocalPoint, Target.GetVertex(Tri.A), Target.GetVertex(Tri.B), Target.GetVertex(Tri.C));
    FVector2f A, B, C;
    UVs->GetTriElements(RegionTriangle, A, B, C);
    return A * float(Bary.X) + B * float(Bary.Y) + C * float(Bary.Z);
}

// Clips each triangle against the four sides of the unit UV square in turn (Sutherland-Hodgman),
// interpolating positions along with the UVs. Each clipped polygon gets vertices of its own, so
// the result shares no edges between source triangles and suits display better than further
// topology work. A region without UVs gives an empty mesh.
FDynamicMesh3 ClipToStampSquare(const FDynamicMesh3& RegionMesh)
{
    struct FCorner
    {
        FVector3d Position;
        FVector2d UV;
    };
    FDynamicMesh3 Clipped;
    Clipped.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* OutUVs = Clipped.Attributes()->PrimaryUV();
    const UE::Geometry::FDynamicMeshUVOverlay* UVs = RegionMesh.HasAttributes() ? RegionMesh.Attributes()->PrimaryUV() : nullptr;
    if (!UVs)
        return Clipped;
    std::vector<FCorner> Polygon, Next;
    for (int32 Triangle : RegionMesh.TriangleIndicesItr())
    {
        if (!UVs->IsSetTriangle(Triangle))
            continue;
        const FIndex3i Tri = RegionMesh.GetTriangle(Triangle);
        FVector2f A, B, C;
        UVs->GetTriElements(Triangle, A, B, C);
        Polygon = {{RegionMesh.GetVertex(Tri.A), FVector2d(A)}, {RegionMesh.GetVertex(Tri.B), FVector2d(B)}, {RegionMesh.GetVertex(Tri.C), FVector2d(C)}};
        // One half-plane of the square after the other: u >= 0, u <= 1, v >= 0, v <= 1.
        for (int32 Side = 0; Side < 4 && !Polygon.empty(); ++Side)
        {
            auto Inside = [Side](const FCorner& P) {
                const double Value = Side < 2 ? P.UV.X : P.UV.Y;
                return Side % 2 == 0 ? Value >= 0.0 : Value <= 1.0;
            };
            // Called only when P and Q lie on different sides of the limit, so To and From differ
            // and the division is defined. On side 0, u from -0.5 to 1.5 gives T = 0.5 / 2 = 0.25,
            // a quarter of the way along the edge.
            auto Crossing = [Side](const FCorner& P, const FCorner& Q) {
                const double Limit = Side % 2 == 0 ? 0.0 : 1.0;
                const double From = Side < 2 ? P.UV.X : P.UV.Y, To = Side < 2 ? Q.UV.X : Q.UV.Y;
                const double T = (Limit - From) / (To - From);
                return FCorner{P.Position + (Q.Position - P.Position) * T, P.UV + (Q.UV - P.UV) * T};
            };
            Next.clear();
            for (size_t Index = 0; Index < Polygon.size(); ++Index)
            {
                const FCorner& P = Polygon[Index];
                const FCorner& Q = Polygon[(Index + 1) % Polygon.size()];
                // Adding P before the crossing keeps the corners in their order around the
                // polygon, and with it the triangle's winding. Each side adds at most one corner,
                // so a triangle ends with seven at most.
                if (Inside(P))
                    Next.push_back(P);
                if (Inside(P) != Inside(Q))
                    Next.push_back(Crossing(P, Q));
            }
            std::swap(Polygon, Next);
        }
        // Nothing with an area is left of this triangle inside the square.
        if (Polygon.size() < 3)
            continue;
        std::vector<int32> Vertices, Elements;
        for (const FCorner& Corner : Polygon)
        {
            Vertices.push_back(Clipped.AppendVertex(Corner.Position));
            const float UV[2] = {float(Corner.UV.X), float(Corner.UV.Y)};
            Elements.push_back(OutUVs->AppendElement(UV));
        }
        // A clipped triangle is convex, so a fan from corner 0 covers it: five corners give 0-1-2,
        // 0-2-3 and 0-3-4.
        for (size_t Fan = 1; Fan + 1 < Polygon.size(); ++Fan)
        {
            const int32 New = Clipped.AppendTriangle(Vertices[0], Vertices[Fan], Vertices[Fan + 1]);
            // A negative id means the mesh refused the triangle, and then there is nothing to
            // attach UVs to.
            if (New >= 0)
                OutUVs->SetTriangle(New, FIndex3i(Elements[0], Elements[Fan], Elements[Fan + 1]));
        }
    }
    return Clipped;
}

// Blends the corner normals by the point's barycentric weights, taking them from the normal
// overlay if it covers the triangle, else from the stored vertex normals, else computing them. An
// invalid triangle gives +Z, so the caller gets a unit vector to build a frame from.
FVector3d GetTriangleNormalAtPoint(const FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& LocalPoint)
{
    if (!Mesh.IsTriangle(TriangleID))
        return FVector3d(0, 0, 1);
    const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
    const FVector3d Bary = UE::Geometry::VectorUtil::BarycentricCoords(LocalPoint, Mesh.GetVertex(Tri.A), Mesh.GetVertex(Tri.B), Mesh.GetVertex(Tri.C));
    const UE::Geometry::FDynamicMeshNormalOverlay* Normals = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    FVector3d Normal;
    if (Normals && Normals->IsSetTriangle(TriangleID))
    {
        FVector3f A, B, C;
        Normals->GetTriElements(TriangleID, A, B, C);
        Normal = FVector3d(A) * Bary.X + FVector3d(B) * Bary.Y + FVector3d(C) * Bary.Z;
    }
    else
    {
        auto VertexNormal = [&](int32 Vertex) {
            return Mesh.HasVertexNormals() ? FVector3d(Mesh.GetVertexNormal(Vertex))
                                           : UE::Geometry::FMeshNormals::ComputeVertexNormal(Mesh, Vertex);
        };
        Normal = VertexNormal(Tri.A) * Bary.X + VertexNormal(Tri.B) * Bary.Y + VertexNormal(Tri.C) * Bary.Z;
    }
    // Corner normals pointing against each other can cancel out. Below a length of about 1e-4 the
    // direction means nothing, and the face normal is used.
    if (Normal.SizeSquared() <= 1e-8)
        return Mesh.GetTriNormal(TriangleID);
    // The blend of unit normals is shorter than one: halfway between two at right angles it
    // measures about 0.707.
    return Normal.GetSafeNormal();
}

FFrame3d MakeStampFrameAlignedToAxes(const FVector3d& Center, const FVector3d& Normal, double RotationDegrees)
{
    FFrame3d Frame(Center, Normal);
    const FVector3d N = Frame.Z();
    // World Z is the reference unless the normal lies within about 45 degrees of it (cosine
    // 0.707), where its projection into the tangent plane would get short; world X takes over
    // there.
    FVector3d Reference = std::abs(N | FVector3d(0, 0, 1)) > 0.707 ? FVector3d(1, 0, 0) : FVector3d(0, 0, 1);
    const double DotX = Frame.X() | Reference, DotY = Frame.Y() | Reference;
    // Picks the frame axis already closest to the reference, and the sign flip below picks the
    // nearer direction. The alignment therefore turns the frame by no more than 45 degrees, and
    // the reference may end up along either axis, in either direction.
    const int32 Axis = std::abs(DotX) > std::abs(DotY) ? 0 : 1;
    if ((Axis == 0 ? DotX : DotY) < 0)
        Reference = -Reference;
    Frame.ConstrainedAlignAxis(Axis, Reference, N);
    // The extra rotation comes after the alignment, which would otherwise undo it.
    if (RotationDegrees != 0.0)
        Frame.Rotate(FQuat(N, RotationDegrees * 3.14159265358979323846 / 180.0));
    return Frame;
}
} // namespace QK
