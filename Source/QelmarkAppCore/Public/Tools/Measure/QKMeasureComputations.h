#pragma once

// The geometry behind the measure tool, on a mesh in its own space with its ray tree: the nearest
// hit of a ray, snapping a hit to a triangle feature, the thickness along a direction, and the
// part diameter (the smallest circle enclosing the section of the part through the hit point),
// with the section walker that finds that section from the hit triangle outwards.
//
// Directions follow the measure tool's settings: 0, 1, 2 are the X, Y, Z axes of a frame and 3 is
// the surface normal. A direction that cannot be formed (a degenerate triangle's zero normal) gives
// no result rather than a frame of NaNs.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"
#include "Math/Ray.h"
#include "SegmentTypes.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "ZorvaneCore/Vector2.h"

#include <unordered_set>
#include <vector>

namespace QK
{
/** The nearest triangle a ray hits, with the ray parameter, barycentric weights and corners. */
struct FTriangleRayHit
{
    double RayParameter = 0.0;
    FVector3d BaryCoords = FVector3d(0, 0, 0);
    FVector3d Corners[3];
};

struct FQKSectionSegment
{
    int32 TriangleID = -1;
    FVector3d PointA = FVector3d(0, 0, 0);
    FVector3d PointB = FVector3d(0, 0, 0);
};

struct FQKThicknessResult
{
    int32 Type = 0; // 0 no result, 1 thickness
    FVector3d PointA = FVector3d(0, 0, 0);
    int32 TriangleA = -1;
    FVector3d PointB = FVector3d(0, 0, 0);
    int32 TriangleB = -1;
};

struct FQKEnclosingCircleResult
{
    int32 Type = 0; // 0 no result, 2 enclosing circle
    FVector3d PointA = FVector3d(0, 0, 0);
    FVector3d PointB = FVector3d(0, 0, 0);
    /** Origin at the circle centre, Z along the cutting plane's normal. */
    UE::Geometry::FFrame3d Frame;
    double Radius = 0.0;
};

/** Buffers reused across the updates of one drag: cleared before each use, never freed. */
struct FQKMeasureScratch
{
    std::vector<int32> TriangleList;
    std::unordered_set<int32> VisitedSet;
    std::vector<FQKSectionSegment> SectionSegments;
    std::vector<ZV::Vector2d> Points2D;
};

enum class ESnapTarget : int32
{
    None = 0,
    Vertices = 1,
    Edges = 2,
    Centroids = 3,
};

/** The nearest triangle hit by Ray (local space, unit direction), or -1. */
int32 FindNearestHitTriangle(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree,
                             const UE::Geometry::FRay3d& Ray, FTriangleRayHit& HitOut);

/** Moves Point to the nearest corner, edge point, or edge midpoint or centroid of the triangle;
    ties keep the first candidate in the order V0, V1, V2. */
void SnapHitPoint(const UE::Geometry::FDynamicMesh3& Mesh, ESnapTarget Snap, FVector3d& Point, int32 TriangleID);

/** The surface normal (3) or Frame's axis 0..2, turned to point into the surface at the hit. */
FQKThicknessResult MeasureThicknessAtHit(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree,
                                         const FVector3d& HitPoint, int32 HitTriangle, int32 DirectionMode,
                                         const UE::Geometry::FFrame3d& Frame);

/** The cutting plane's normal for a part diameter: for the surface normal N (mode 3) the part of -Z
    across N, so a side wall is cut horizontally; where N is vertical, the part of -X across N (a
    vertical cut). False when no normal can be formed. */
bool ComputeDiameterPlaneNormal(const FVector3d& SurfaceNormal, int32 DirectionMode, const UE::Geometry::FFrame3d& Frame,
                                FVector3d& NormalOut);

/** Sections the part through HitPoint (mesh space) by the plane that the hit and DirectionMode
    choose, and fits the smallest enclosing circle to the section as LocalToWorld places it. The
    result (ends, frame, radius) and Segments (optional: the section) are in world space. */
FQKEnclosingCircleResult ComputeEnclosingCircle(const UE::Geometry::FDynamicMesh3& Mesh, const FVector3d& HitPoint,
                                                int32 HitTriangle, int32 DirectionMode, const UE::Geometry::FFrame3d& Frame,
                                                const FTransform& LocalToWorld, std::vector<UE::Geometry::FSegment3d>* Segments,
                                                FQKMeasureScratch& Scratch);

/** Appends the section of the band of triangles edge-connected to StartTriangle that touch the plane
    (PlaneFrame's XY plane). Coplanar triangles add their three edges only with bIncludeCoplanar. */
void ComputePlaneSectionSegments(const UE::Geometry::FDynamicMesh3& Mesh, int32 StartTriangle,
                                 const UE::Geometry::FFrame3d& PlaneFrame, std::vector<FQKSectionSegment>& Out,
                                 bool bIncludeCoplanar, bool bReverse, std::vector<int32>& TriangleList,
                                 std::unordered_set<int32>& VisitedSet, double Tolerance);

/** False only when all three corners lie strictly on one side of the plane n · p = Offset. */
bool TriangleTouchesPlane(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& Normal, double Offset,
                          double Tolerance);
} // namespace QK
