// The dynamic-mesh actor's script operations: temporary meshes from its pool, copies and imports
// into it, and queries in world coordinates through the trees its last edit left.
#include "DynamicMeshBaseActor.h"

#include "Distance/DistPoint3Triangle3.h"
#include "DynamicMeshOBJReader.h"
#include "GeneratedMesh.h"
#include "GeneratedMeshPool.h"
#include "Intersection/IntrRay3Triangle3.h"
#include "Logging/Log.h"

#include <cmath>
#include <limits>

using namespace UE::Geometry;

namespace
{
// A vector whose squared length is 1e-8 or less (a length of 0.0001 or under) comes back unchanged
// instead of being divided by almost nothing, so callers must expect that the result is not always
// of unit length; a zero vector stays zero.
FVector NormalizedOrAsIs(const FVector& V)
{
    const double LengthSquared = V.SizeSquared();
    return LengthSquared > 1e-8 ? V / std::sqrt(LengthSquared) : V;
}

// A normal under a scale: each component times the other two scales, times the sign of all three.
FVector ScaleNormal(const FVector& Normal, const FVector& Scale)
{
    // The products equal dividing each component by its own scale and multiplying by the size of
    // all three, but without a division, so a zero scale is no special case here. With scale (2,
    // 1, 1) the normal (0.707, 0.707, 0) becomes (0.707, 1.414, 0) and normalizes to (0.447,
    // 0.894, 0). The sign matters for mirrored scales: with (-1, 1, 1) the normal (0, 1, 0) first
    // turns to (0, -1, 0), and the sign turns it back.
    const double Sign = Scale.X * Scale.Y * Scale.Z < 0.0 ? -1.0 : 1.0;
    return NormalizedOrAsIs(FVector(Normal.X * Scale.Y * Scale.Z, Normal.Y * Scale.X * Scale.Z, Normal.Z * Scale.X * Scale.Y) * Sign);
}
}

UGeneratedMesh* ADynamicMeshBaseActor::AllocateComputeMesh()
{
    // With the pool off, the mesh is a plain object with this actor as its outer, and the release
    // methods below leave it alone.
    if (bEnableComputeMeshPool)
        return EnsureMeshPool()->RequestMesh();
    return NewObject<UGeneratedMesh>(this);
}

void ADynamicMeshBaseActor::ReleaseComputeMesh(UGeneratedMesh* Mesh)
{
    if (bEnableComputeMeshPool && Mesh)
        EnsureMeshPool()->ReturnMesh(Mesh);
}

void ADynamicMeshBaseActor::ReleaseComputeMeshes(std::vector<UGeneratedMesh*> Meshes)
{
    if (!bEnableComputeMeshPool)
        return;
    // The pool is looked up once for the whole list, and null entries are passed over, so a caller
    // may hand in a list with gaps.
    UGeneratedMeshPool* Pool = EnsureMeshPool();
    for (UGeneratedMesh* Mesh : Meshes)
    {
        if (Mesh)
            Pool->ReturnMesh(Mesh);
    }
}

void ADynamicMeshBaseActor::ReleaseAllComputeMeshes()
{
    // Goes by the pool itself and not by bEnableComputeMeshPool, so meshes handed out before the
    // flag was switched off can still be taken back.
    if (MeshPool)
        MeshPool->ReturnAllMeshes();
}

void ADynamicMeshBaseActor::FreeAllComputeMeshes()
{
    if (MeshPool)
        MeshPool->FreeAllMeshes();
}

void ADynamicMeshBaseActor::CopyFromMesh(UGeneratedMesh* GeneratedMesh, bool bRecomputeNormals, bool bDeferComponentUpdate)
{
    if (!GeneratedMesh)
        return;
    // The deferred path writes CurrentMesh directly and returns before ApplyMeshEdit, so
    // bRecomputeNormals is not consulted and nothing that ApplyMeshEdit does around an edit
    // happens for this copy.
    if (bDeferComponentUpdate)
    {
        CurrentMesh.CompactCopy(GeneratedMesh->GetMesh());
        return;
    }
    ApplyMeshEdit([&](FDynamicMesh3& Mesh) {
        Mesh.CompactCopy(GeneratedMesh->GetMesh());
        if (bRecomputeNormals)
            ApplyNormalsMode(Mesh);
    });
}

void ADynamicMeshBaseActor::CopyFromMeshActor(ADynamicMeshBaseActor* OtherMesh, bool bRecomputeNormals)
{
    if (!OtherMesh)
        return;
    // The copy gets its normals here, by this actor's normals mode and not the other actor's, so
    // the edit itself is just a move.
    FDynamicMesh3 Copy;
    OtherMesh->CopyCurrentMesh(Copy);
    if (bRecomputeNormals)
        ApplyNormalsMode(Copy);
    ApplyMeshEdit([&](FDynamicMesh3& Mesh) { Mesh = std::move(Copy); });
}

bool ADynamicMeshBaseActor::ImportMesh(const FString& Path, bool bFlipOrientation, bool bRecomputeNormals)
{
    // Read into a local mesh first: when the reader fails, the actor's current mesh has not been
    // touched and no edit is announced.
    FDynamicMesh3 Imported;
    if (!RTGUtils::ReadOBJMesh(Path, Imported, true, true, true, bFlipOrientation))
    {
        UE_LOG(LogTemp, Warning, "Error reading mesh file %s", Path.c_str());
        return false;
    }
    if (bRecomputeNormals)
        ApplyNormalsMode(Imported);
    ApplyMeshEdit([&](FDynamicMesh3& Mesh) { Mesh = std::move(Imported); });
    return true;
}

int32 ADynamicMeshBaseActor::GetTriangleCount() const
{
    return CurrentMesh.TriangleCount();
}

FVector ADynamicMeshBaseActor::GetTriNormal(int32 TriangleID, bool bWorldSpace) const
{
    // An ID that names no triangle yields straight up in either space, so the caller cannot tell
    // it from a real upward normal.
    if (!CurrentMesh.IsTriangle(TriangleID))
        return FVector(0, 0, 1);
    const FVector Normal = CurrentMesh.GetTriNormal(TriangleID);
    if (!bWorldSpace)
        return Normal;
    // Scale comes before rotation because the scale acts along the mesh's own axes; translation is
    // left out since it does not change a direction.
    const FTransform Transform = GetMeshTransform();
    return Transform.GetRotation().RotateVector(ScaleNormal(Normal, Transform.GetScale3D()));
}

bool ADynamicMeshBaseActor::ContainsPoint(FVector WorldPoint, float WindingThreshold)
{
    if (!bEnableInsideQueries || !WindingTree->IsValid())
        return false;
    // The winding number is about 1 inside a closed, outward-facing mesh and about 0 outside, so a
    // threshold of 0.5 separates the two. The comparison is strict, and a mesh turned inside out
    // gives about -1 inside, which no positive threshold accepts.
    const FVector Local = GetMeshTransform().InverseTransformPosition(WorldPoint);
    return WindingTree->FastWindingNumber(Local) > double(WindingThreshold);
}

FVector ADynamicMeshBaseActor::NearestPoint(FVector WorldPoint)
{
    // A tree left behind by an edit made while queries were off would answer for an older mesh.
    if (!bEnableSpatialQueries || !MeshTree.IsValid() || CurrentMesh.TriangleCount() == 0)
        return WorldPoint;
    // The tree holds the mesh in its own frame, so the point goes in through the inverse transform
    // and the answer comes back out through the forward one.
    const FTransform Transform = GetMeshTransform();
    return Transform.TransformPosition(MeshTree.FindNearestPoint(Transform.InverseTransformPosition(WorldPoint)));
}

float ADynamicMeshBaseActor::DistanceToPoint(FVector WorldPoint, FVector& NearestMeshWorldPoint, int32& NearestTriangle, FVector& TriBaryCoords)
{
    // Set before the first early return, so a query that finds nothing reports the point itself,
    // triangle -1 and the largest float; TriBaryCoords is then left as the caller passed it.
    NearestMeshWorldPoint = WorldPoint;
    NearestTriangle = -1;
    if (!bEnableSpatialQueries || !MeshTree.IsValid())
        return std::numeric_limits<float>::max();
    const FTransform Transform = GetMeshTransform();
    const FVector Local = Transform.InverseTransformPosition(WorldPoint);
    double DistanceSquared = 0.0;
    NearestTriangle = MeshTree.FindNearestTriangle(Local, DistanceSquared);
    if (NearestTriangle < 0)
        return std::numeric_limits<float>::max();
    // The tree answers with a triangle only, so the closest point is worked out again on that one
    // triangle, which also yields the barycentric coordinates.
    FVector3d A, B, C;
    CurrentMesh.GetTriVertices(NearestTriangle, A, B, C);
    NearestMeshWorldPoint = Transform.TransformPosition(FDistPoint3Triangle3d::ClosestPoint(Local, A, B, C, TriBaryCoords));
    return float(std::sqrt(DistanceSquared));
}

bool ADynamicMeshBaseActor::IntersectRay(FVector RayOrigin, FVector RayDirection, FVector& WorldHitPoint, float& HitDistance, int32& NearestTriangle,
                                         FVector& TriBaryCoords, float MaxDistance)
{
    if (!bEnableSpatialQueries || !MeshTree.IsValid())
        return false;
    const FTransform Transform = GetMeshTransform();
    const FVector Direction = NormalizedOrAsIs(RayDirection);
    const FVector LocalDirection = NormalizedOrAsIs(Transform.GetRotation().UnrotateVector(Direction) * Transform.GetScale3D());
    const FRay3d LocalRay(Transform.InverseTransformPosition(RayOrigin), LocalDirection);
    IMeshSpatial::FQueryOptions Options;
    // Zero or a negative MaxDistance means no limit.
    Options.MaxDistance = MaxDistance > 0.0f ? double(MaxDistance) : std::numeric_limits<double>::max();
    NearestTriangle = MeshTree.FindNearestHitTriangle(LocalRay, Options);
    // On a miss NearestTriangle has already been overwritten, while WorldHitPoint, HitDistance and
    // TriBaryCoords keep the caller's values; go by the return value before reading them.
    if (!CurrentMesh.IsTriangle(NearestTriangle))
        return false;
    FVector3d A, B, C;
    CurrentMesh.GetTriVertices(NearestTriangle, A, B, C);
    FIntrRay3Triangle3d Intersection(LocalRay, FTriangle3d(A, B, C));
    if (!Intersection.Find())
        return false;
    HitDistance = float(Intersection.RayParameter);
    WorldHitPoint = Transform.TransformPosition(LocalRay.PointAt(Intersection.RayParameter));
    TriBaryCoords = Intersection.TriangleBaryCoords;
    return true;
}
