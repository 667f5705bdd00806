// UGeneratedMesh's spatial queries, all answered through the lazily built AABB and winding trees.
#include "GeneratedMesh.h"

#include "Distance/DistPoint3Triangle3.h"
#include "Intersection/IntrRay3Triangle3.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <cmath>
#include <limits>

using namespace UE::Geometry;

bool UGeneratedMesh::ContainsPoint(FVector WorldPoint, float WindingThreshold)
{
    if (Mesh->TriangleCount() == 0)
        return false;
    // The winding number is near 1 inside a closed, outward-facing surface and near 0 outside, so
    // a threshold of 0.5 separates the two. On a mesh with holes it varies smoothly between them.
    return GetFastWindingTree().FastWindingNumber(WorldPoint) > double(WindingThreshold);
}

float UGeneratedMesh::DistanceToPoint(FVector WorldPoint, FVector& NearestMeshWorldPoint, int32& NearestTriangle, FVector& TriBaryCoords)
{
    // Gives these outputs defined values for the early returns: the query point itself and id -1.
    // TriBaryCoords is written only when a triangle is found.
    NearestMeshWorldPoint = WorldPoint;
    NearestTriangle = -1;
    if (Mesh->TriangleCount() == 0)
        return std::numeric_limits<float>::max();
    double DistanceSquared = 0.0;
    NearestTriangle = GetAABBTree().FindNearestTriangle(WorldPoint, DistanceSquared);
    if (NearestTriangle < 0)
        return std::numeric_limits<float>::max();
    FVector3d A, B, C;
    Mesh->GetTriVertices(NearestTriangle, A, B, C);
    // The tree yields just the triangle and the squared distance, so the point and its barycentric
    // coordinates are computed from the corners.
    NearestMeshWorldPoint = FDistPoint3Triangle3d::ClosestPoint(WorldPoint, A, B, C, TriBaryCoords);
    return float(std::sqrt(DistanceSquared));
}

FVector UGeneratedMesh::NearestPoint(FVector WorldPoint)
{
    // With no surface to search, the query point is its own answer.
    if (Mesh->TriangleCount() == 0)
        return WorldPoint;
    return GetAABBTree().FindNearestPoint(WorldPoint);
}

bool UGeneratedMesh::IntersectRay(FVector RayOrigin, FVector RayDirection, FVector& WorldHitPoint, float& HitDistance, int32& NearestTriangle,
                                  FVector& TriBaryCoords, float MaxDistance)
{
    NearestTriangle = -1;
    const double Length = RayDirection.Size();
    // A unit direction makes the ray parameter a distance, which MaxDistance and HitDistance rely
    // on. A zero direction stays zero and is rejected below.
    if (Length > 0.0)
        RayDirection = RayDirection / Length;
    if (Mesh->TriangleCount() == 0 || RayDirection.SizeSquared() <= 1e-8)
        return false;
    const FRay3d Ray(RayOrigin, RayDirection);
    IMeshSpatial::FQueryOptions Options;
    // Zero or a negative MaxDistance means no limit.
    Options.MaxDistance = MaxDistance > 0.0f ? double(MaxDistance) : std::numeric_limits<double>::max();
    NearestTriangle = GetAABBTree().FindNearestHitTriangle(Ray, Options);
    if (!Mesh->IsTriangle(NearestTriangle))
        return false;
    FVector3d A, B, C;
    Mesh->GetTriVertices(NearestTriangle, A, B, C);
    // The tree returns only an id, so the ray is intersected with that one triangle again to get
    // the parameter and barycentric coordinates. The three hit outputs are written only on
    // success; a caller must check the return value before reading them.
    FIntrRay3Triangle3d Intersection(Ray, FTriangle3d(A, B, C));
    if (!Intersection.Find())
        return false;
    HitDistance = float(Intersection.RayParameter);
    WorldHitPoint = RayOrigin + RayDirection * Intersection.RayParameter;
    TriBaryCoords = Intersection.TriangleBaryCoords;
    return true;
}
