// The section walker grows from the hit triangle over edge neighbours that touch the plane, so a
// part diameter costs work along the cut only, and it reads a part, not every piece of the mesh
// that the plane happens to cross.

#include "Tools/Measure/QKMeasureComputations.h"

#include "ZorvaneCore/Circle2d.h"

#include <algorithm>
#include <cmath>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;
using UE::Geometry::FFrame3d;
using UE::Geometry::FIndex3i;
using UE::Geometry::FRay3d;

namespace QK
{
namespace
{
// Measures a mesh around a picked point: nearest ray hit, snapping, thickness along a ray, and the
// smallest circle around a plane section. The circle path picks a plane normal, walks the
// triangles connected to the hit triangle that touch the plane, cuts each into segments, then fits
// the circle to the segment ends in world space. Picking, thickness and the section walk work in
// mesh space. Scratch buffers belong to the caller and are reused between calls, so they are
// cleared before being filled.
constexpr double MinSquaredLength = 1e-8;
// Bounds the retries in MeasureThicknessAtHit; at 1e-6 per step the ray start moves at most
// 0.000021 units into the part.
constexpr int32 MaxThicknessSteps = 21;

// Distances below the tolerance become exactly 0.0, which lets the callers compare with == 0.0 and
// read the sign of a product without a tolerance of their own. With a tolerance of 1e-6, 4e-7
// becomes 0.0 and -3e-6 stays negative. Normal must have unit length for the result to be a
// distance.
double SignedDistance(const FVector3d& Point, const FVector3d& Normal, double Offset, double Tolerance)
{
    const double Distance = (Normal | Point) - Offset;
    return std::abs(Distance) < Tolerance ? 0.0 : Distance;
}

/** The direction for a thickness ray, or a zero vector when none can be formed. */
FVector3d ThicknessDirection(const FVector3d& Normal, int32 DirectionMode, const FFrame3d& Frame)
{
    // Mode 3 goes straight against the surface normal; the others choose a frame axis, with
    // out-of-range values clamped to 0 to 2.
    FVector3d Direction = DirectionMode == 3 ? -Normal : Frame.GetAxis(std::clamp(DirectionMode, 0, 2));
    // An axis that points out of the surface is turned round so the ray enters the part: for a
    // normal of +Z, the +Z axis becomes -Z.
    if ((Direction | Normal) > 0.0)
        Direction = -Direction;
    return Direction.SquaredLength() > MinSquaredLength ? Direction.GetSafeNormal() : FVector3d(0, 0, 0);
}

// Drops the component along the plane's normal, so FromPlane restores the point exactly, up to
// rounding, only when it lies on the plane.
ZV::Vector2d ToPlane(const FFrame3d& Plane, const FVector3d& Point)
{
    const FVector3d Offset = Point - Plane.Origin;
    return {Offset | Plane.X(), Offset | Plane.Y()};
}

FVector3d FromPlane(const FFrame3d& Plane, const ZV::Vector2d& Point)
{
    return Plane.Origin + Plane.Rotation.RotateVector(FVector3d(Point.x, Point.y, 0.0));
}

/** The world normal of a mesh-space plane: a normal takes the inverse scale, so the world plane is
    the image of the mesh-space one under a stretching transform. Zero when an axis is scaled flat. */
FVector3d PlaneNormalToWorld(const FTransform& LocalToWorld, const FVector3d& Normal)
{
    const FVector3d Scale = LocalToWorld.GetScale3D();
    const auto Inverse = [](double Value) { return std::abs(Value) > 1e-12 ? 1.0 / Value : 0.0; };
    const FVector3d Scaled(Normal.X * Inverse(Scale.X), Normal.Y * Inverse(Scale.Y), Normal.Z * Inverse(Scale.Z));
    const FVector3d World = LocalToWorld.GetRotation().RotateVector(Scaled);
    return World.SquaredLength() > MinSquaredLength ? World.GetSafeNormal() : FVector3d(0, 0, 0);
}

// Cuts one triangle by the plane, given the snapped signed distance of each corner. Counting
// corners on the plane (Zeros) and edges whose ends lie on opposite sides (Crossings) decides the
// case. A triangle that touches at one corner only, with no crossing, adds nothing. Results are
// appended, so Out keeps what it already held.
void AppendTriangleSection(const FDynamicMesh3& Mesh, int32 TriangleID, const double D[3], bool bIncludeCoplanar, bool bReverse,
                           std::vector<FQKSectionSegment>& Out)
{
    FVector3d V[3];
    Mesh.GetTriVertices(TriangleID, V[0], V[1], V[2]);
    int32 Zeros = 0, Crossings = 0;
    for (int32 I = 0; I < 3; ++I)
    {
        Zeros += D[I] == 0.0 ? 1 : 0;
        Crossings += D[I] * D[(I + 1) % 3] < 0.0 ? 1 : 0;
    }
    const auto Append = [&](const FVector3d& A, const FVector3d& B) {
        Out.push_back(bReverse ? FQKSectionSegment{TriangleID, B, A} : FQKSectionSegment{TriangleID, A, B});
    };
    const auto CrossingPoint = [&](int32 I) {
        const int32 J = (I + 1) % 3;
        // The fraction along the edge where the distance reaches zero: distances 2 and -1 give 2 /
        // 3, two thirds of the way to the second corner. The divisor cannot be zero, because this
        // is called only for edges whose ends have opposite signs.
        const double S = D[I] / (D[I] - D[J]);
        return V[I] * (1.0 - S) + V[J] * S;
    };
    // A crossing needs two nonzero corners, so a total of three means all corners lie on the
    // plane. Such a triangle has no single cut line; its three edges are added only on request.
    if (Zeros + Crossings >= 3)
    {
        if (bIncludeCoplanar)
            for (int32 I = 0; I < 3; ++I)
                Append(V[I], V[(I + 1) % 3]);
        return;
    }
    if (Zeros == 2)
    {
        // The cut is the edge lying on the plane. A neighbour that shares this edge and leaves the
        // plane yields it as well, so the same segment can appear twice.
        for (int32 I = 0; I < 3; ++I)
            if (D[I] == 0.0 && D[(I + 1) % 3] == 0.0)
                Append(V[I], V[(I + 1) % 3]);
        return;
    }
    if (Zeros == 1 && Crossings == 1)
    {
        // The cut runs from the corner on the plane to the opposite edge, which starts at the next
        // corner: for corner 2, that is edge 0 to 1.
        for (int32 I = 0; I < 3; ++I)
            if (D[I] == 0.0)
                Append(V[I], CrossingPoint((I + 1) % 3));
        return;
    }
    if (Zeros == 0 && Crossings == 2)
    {
        FVector3d Ends[2];
        int32 Found = 0;
        // Distances {2, -1, -1} change sign on edges 0 and 2, giving one point on each; a triangle
        // cannot have more than two such edges, so Ends does not overflow.
        for (int32 I = 0; I < 3; ++I)
            if (D[I] * D[(I + 1) % 3] < 0.0)
                Ends[Found++] = CrossingPoint(I);
        Append(Ends[0], Ends[1]);
    }
}
} // namespace

// Returns -1 and leaves HitOut alone on a miss. The corners are copied out with the hit, so the
// caller can use them without going back to the mesh.
int32 FindNearestHitTriangle(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FRay3d& Ray, FTriangleRayHit& HitOut)
{
    double RayParameter = 0.0;
    int32 TriangleID = -1;
    FVector3d Bary;
    if (!Tree.FindNearestHitTriangle(Ray, RayParameter, TriangleID, Bary) || !Mesh.IsTriangle(TriangleID))
        return -1;
    HitOut.RayParameter = RayParameter;
    HitOut.BaryCoords = Bary;
    Mesh.GetTriVertices(TriangleID, HitOut.Corners[0], HitOut.Corners[1], HitOut.Corners[2]);
    return TriangleID;
}

void SnapHitPoint(const FDynamicMesh3& Mesh, ESnapTarget Snap, FVector3d& Point, int32 TriangleID)
{
    if (Snap == ESnapTarget::None || !Mesh.IsTriangle(TriangleID))
        return;
    FVector3d V[3];
    Mesh.GetTriVertices(TriangleID, V[0], V[1], V[2]);
    FVector3d Best = Point;
    // Starts at the largest double so that the first candidate wins whatever its distance; squared
    // distances are enough for comparing.
    double BestDistance = std::numeric_limits<double>::max();
    const auto Consider = [&](const FVector3d& Candidate) {
        const double Distance = (Candidate - Point).SquaredLength();
        if (Distance < BestDistance)
        {
            BestDistance = Distance;
            Best = Candidate;
        }
    };
    for (int32 I = 0; I < 3; ++I)
    {
        const FVector3d& A = V[I];
        const FVector3d& B = V[(I + 1) % 3];
        if (Snap == ESnapTarget::Vertices)
            Consider(A);
        else if (Snap == ESnapTarget::Edges)
        {
            const UE::Geometry::FSegment3d Edge(A, B);
            // Projects the point onto the edge's line, measured from the edge's middle, and clamps
            // to half the length either way so the result cannot leave the edge. On an edge of
            // length 4, an offset of 3 is cut to 2, which is the end corner.
            Consider(Edge.Center + Edge.Direction * std::clamp((Point - Edge.Center) | Edge.Direction, -Edge.Extent, Edge.Extent));
        }
        else
            Consider((A + B) * 0.5);
    }
    if (Snap == ESnapTarget::Centroids)
        Consider((V[0] + V[1] + V[2]) / 3.0);
    Point = Best;
}

FQKThicknessResult MeasureThicknessAtHit(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Tree, const FVector3d& HitPoint,
                                         int32 HitTriangle, int32 DirectionMode, const FFrame3d& Frame)
{
    FQKThicknessResult Result;
    if (!Mesh.IsTriangle(HitTriangle))
        return Result;
    const FVector3d Direction = ThicknessDirection(Mesh.GetTriNormal(HitTriangle), DirectionMode, Frame);
    if (Direction.SquaredLength() == 0.0)
        return Result;
    FVector3d Start = HitPoint;
    // The ray starts on the hit triangle and may report it again, so each pass moves the start a
    // little further in until another triangle is found. A miss ends the search at once, since
    // there is nothing ahead.
    for (int32 Step = 0; Step < MaxThicknessSteps; ++Step)
    {
        Start += Direction * 1e-6;
        double RayParameter = 0.0;
        int32 TriangleID = -1;
        if (!Tree.FindNearestHitTriangle(FRay3d(Start, Direction, true), RayParameter, TriangleID) || !Mesh.IsTriangle(TriangleID))
            return Result;
        if (TriangleID == HitTriangle)
            continue;
        Result.Type = 1;
        Result.PointA = HitPoint;
        Result.TriangleA = HitTriangle;
        // RayParameter counts from the shifted Start, not from HitPoint, so the far point has to
        // be built from Start.
        Result.PointB = Start + Direction * RayParameter;
        Result.TriangleB = TriangleID;
        return Result;
    }
    return Result;
}

bool ComputeDiameterPlaneNormal(const FVector3d& SurfaceNormal, int32 DirectionMode, const FFrame3d& Frame, FVector3d& NormalOut)
{
    FVector3d Normal;
    if (DirectionMode == 3)
    {
        // The double cross product gives a direction at right angles to the surface normal, so the
        // cutting plane contains that normal. For a normal of (1, 0, 0) it gives (0, 0, -1), a
        // horizontal cut.
        Normal = SurfaceNormal ^ (SurfaceNormal ^ FVector3d(0, 0, 1));
        // A normal parallel to Z makes the product vanish, so X takes over: (0, 0, 1) then gives
        // (-1, 0, 0).
        if (Normal.SquaredLength() <= MinSquaredLength)
            Normal = SurfaceNormal ^ (SurfaceNormal ^ FVector3d(1, 0, 0));
    }
    else
    {
        Normal = Frame.GetAxis(std::clamp(DirectionMode, 0, 2));
    }
    if (Normal.SquaredLength() <= MinSquaredLength)
        return false;
    NormalOut = Normal.GetSafeNormal();
    return true;
}

// Sections the part through the hit point and fits the smallest circle around the cut. Segments is
// optional and is written only on success, when it receives the section in world space. An invalid
// triangle, no usable normal, an empty section or a flattened world normal returns the result
// before it is filled in.
FQKEnclosingCircleResult ComputeEnclosingCircle(const FDynamicMesh3& Mesh, const FVector3d& HitPoint, int32 HitTriangle, int32 DirectionMode,
                                                const FFrame3d& Frame, const FTransform& LocalToWorld,
                                                std::vector<UE::Geometry::FSegment3d>* Segments, FQKMeasureScratch& Scratch)
{
    FQKEnclosingCircleResult Result;
    Scratch.SectionSegments.clear();
    Scratch.Points2D.clear();
    FVector3d PlaneNormal;
    // The triangle test has to come first, because the normal is read from that triangle.
    if (!Mesh.IsTriangle(HitTriangle) || !ComputeDiameterPlaneNormal(Mesh.GetTriNormal(HitTriangle), DirectionMode, Frame, PlaneNormal))
        return Result;
    // Coplanar triangles are left out, but a sloped neighbour that shares an edge with one still
    // adds that edge.
    ComputePlaneSectionSegments(Mesh, HitTriangle, FFrame3d(HitPoint, PlaneNormal), Scratch.SectionSegments, false, false,
                                Scratch.TriangleList, Scratch.VisitedSet, 1e-6);
    // The circle is fitted in the world, where a non-uniformly scaled part's section is stretched:
    // fitting in mesh space and mapping the ends would measure the unstretched section.
    const FVector3d WorldNormal = PlaneNormalToWorld(LocalToWorld, PlaneNormal);
    if (Scratch.SectionSegments.empty() || WorldNormal.SquaredLength() == 0.0)
        return Result;
    const FFrame3d Plane(LocalToWorld.TransformPosition(HitPoint), WorldNormal);
    for (const FQKSectionSegment& Segment : Scratch.SectionSegments)
    {
        Scratch.Points2D.push_back(ToPlane(Plane, LocalToWorld.TransformPosition(Segment.PointA)));
        Scratch.Points2D.push_back(ToPlane(Plane, LocalToWorld.TransformPosition(Segment.PointB)));
    }
    const ZV::Circle2d Circle = ZV::ComputeMinimalEnclosingCircle2(Scratch.Points2D.data(), int64_t(Scratch.Points2D.size()), 1e-7);
    const FVector3d Center = FromPlane(Plane, Circle.Center);
    // The ends lie on the diameter through the hit point, the plane's origin.
    ZV::Vector2d Toward{-Circle.Center.x, -Circle.Center.y};
    Toward = Toward.SquaredLength() > MinSquaredLength ? Toward * (1.0 / Toward.Length()) : ZV::Vector2d{0.0, 0.0};
    // With the centre at (3, 4) and radius 5, Toward is (-0.6, -0.8) and the offset (-3, -4), so
    // PointA lands on the hit point at (0, 0) and PointB at (6, 8).
    const FVector3d Offset = Plane.Rotation.RotateVector(FVector3d(Toward.x, Toward.y, 0.0) * Circle.Radius);
    Result.Type = 2;
    Result.PointA = Center + Offset;
    Result.PointB = Center - Offset;
    Result.Frame = FFrame3d(Center, Plane.Rotation);
    Result.Radius = Circle.Radius;
    if (Segments)
    {
        Segments->resize(Scratch.SectionSegments.size());
        for (size_t Index = 0; Index < Scratch.SectionSegments.size(); ++Index)
        {
            const FVector3d A = FromPlane(Plane, Scratch.Points2D[2 * Index]);
            const FVector3d B = FromPlane(Plane, Scratch.Points2D[2 * Index + 1]);
            (*Segments)[Index] = UE::Geometry::FSegment3d((A + B) * 0.5, (B - A).GetSafeNormal(0.0, FVector3d(1, 0, 0)), 0.5 * (B - A).Length());
        }
    }
    return Result;
}

// Collects a connected patch of triangles first, then cuts each one. The start triangle is taken
// without a plane test, so the plane is expected to pass through it. Out is appended to and not
// cleared, which is why ComputeEnclosingCircle empties it beforehand.
void ComputePlaneSectionSegments(const FDynamicMesh3& Mesh, int32 StartTriangle, const FFrame3d& PlaneFrame,
                                 std::vector<FQKSectionSegment>& Out, bool bIncludeCoplanar, bool bReverse,
                                 std::vector<int32>& TriangleList, std::unordered_set<int32>& VisitedSet, double Tolerance)
{
    if (!Mesh.IsTriangle(StartTriangle))
        return;
    const FVector3d Normal = PlaneFrame.Z();
    const double Offset = Normal | PlaneFrame.Origin;
    TriangleList.clear();
    VisitedSet.clear();
    TriangleList.push_back(StartTriangle);
    VisitedSet.insert(StartTriangle);
    // TriangleList is both the queue and the result. It grows inside the loop, so it is walked by
    // index: iterators would be invalidated by push_back.
    for (size_t Next = 0; Next < TriangleList.size(); ++Next)
    {
        const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(TriangleList[Next]);
        for (int32 J = 0; J < 3; ++J)
        {
            const int32 Neighbour = Neighbours[J];
            // A negative neighbour marks an open boundary edge. The visited test keeps a closed
            // loop of triangles from being walked for ever, and it comes before the costlier plane
            // test.
            if (Neighbour >= 0 && !VisitedSet.contains(Neighbour) && TriangleTouchesPlane(Mesh, Neighbour, Normal, Offset, Tolerance))
            {
                VisitedSet.insert(Neighbour);
                TriangleList.push_back(Neighbour);
            }
        }
    }
    for (const int32 TriangleID : TriangleList)
    {
        const FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
        const double D[3] = {SignedDistance(Mesh.GetVertex(Triangle.A), Normal, Offset, Tolerance),
                             SignedDistance(Mesh.GetVertex(Triangle.B), Normal, Offset, Tolerance),
                             SignedDistance(Mesh.GetVertex(Triangle.C), Normal, Offset, Tolerance)};
        AppendTriangleSection(Mesh, TriangleID, D, bIncludeCoplanar, bReverse, Out);
    }
}

// False only when all three corners lie strictly on one side. A corner within the tolerance has
// distance 0.0, which makes its products zero, so a bare touch counts: {0, 1, 1} is true, {1, 2,
// 3} and {-1, -2, -3} are false. It must use the same tolerance as the cutting step, or the walk
// and the cut would disagree on which triangles meet the plane.
bool TriangleTouchesPlane(const FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& Normal, double Offset, double Tolerance)
{
    const FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
    const double D0 = SignedDistance(Mesh.GetVertex(Triangle.A), Normal, Offset, Tolerance);
    const double D1 = SignedDistance(Mesh.GetVertex(Triangle.B), Normal, Offset, Tolerance);
    const double D2 = SignedDistance(Mesh.GetVertex(Triangle.C), Normal, Offset, Tolerance);
    return !(D0 * D1 > 0.0 && D1 * D2 > 0.0 && D0 * D2 > 0.0);
}
} // namespace QK
