// UGeneratedMesh: a script-callable object that owns one dynamic mesh and builds it with chainable
// operations: append primitives, cut, transform, recompute normals, answer spatial queries and load
// an OBJ file. Create it with NewObject in the transient package (the pool of GeneratedMeshPool.h
// hands them out). The AABB tree and the fast winding-number tree are built by the first query after
// a change and dropped by every operation that moves vertices or changes topology. One object must
// not be used from two threads at once: even the queries fill those caches.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Box.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector2D.h"
#include "Templates/Function.h"
#include "UObject/Object.h"
#include "UObject/ObjectGlobals.h"

#include <memory>
#include <vector>

namespace UE::Geometry
{
class FDynamicMeshAABBTree3;
class FFastWindingTree;
}

// The operations of BooleanWith; the values are the mesh boolean's own operation codes.
enum class EGeneratedMeshBooleanOperation : uint8
{
    Union = 0,
    Subtraction = 1,
    Intersection = 2,
};
DECLARE_ENUM(EGeneratedMeshBooleanOperation);

class ADynamicMeshBaseActor;

UCLASS(Transient)
class UGeneratedMesh : public UObject
{
    OBJECT_BODY(UGeneratedMesh, UObject)

public:
    // Starts with an empty mesh that has triangle groups and the attribute set, and an identity append transform.
    UGeneratedMesh();
    ~UGeneratedMesh() override;

    // ---- Append transform -------------------------------------------------------------------------

    // Every primitive appended from now on is moved by Transform first. The mesh is unchanged.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SetAppendTransform(const FTransform& Transform);
    // Appended primitives stay where their generator puts them again.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* ClearAppendTransform();
    const FTransform& GetAppendTransform() const { return AppendTransform; }

    // ---- Primitives (GeneratedMeshPrimitives.cpp) ---------------------------------------------------

    // An axis-aligned box from Min to Max with Steps vertices along each edge (negative counts become 0,
    // the generator raises them to its own minimum).
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendAxisBox(FVector Min, FVector Max, int32 StepsX, int32 StepsY, int32 StepsZ);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendBox(FBox Box, int32 StepsX, int32 StepsY, int32 StepsZ);
    // A subdivided box projected onto a sphere of Radius, Steps vertices along every box edge.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendSphereBox(float Radius, int32 Steps);
    // A latitude-longitude sphere of Radius centred on the (transformed) origin, with Slices points
    // per ring and Stacks rings from pole to pole (poles counted), each raised to at least 3.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendSphere(float Radius, int32 Slices, int32 Stacks);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendCylinder(float Radius, float Height, int32 Slices, int32 Stacks, bool bCapped);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendCone(float BaseRadius, float TopRadius, float Height, int32 Slices, int32 Stacks, bool bCapped);
    // Polygon swept from z = 0 to z = Height; nothing with fewer than three points.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendExtrusion(const std::vector<FVector2D>& Polygon, float Height, bool bCapped);
    // Polygon swept around the circle of Radius in the XY plane in RevolveSteps steps (at least 3);
    // nothing with fewer than three points.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendRevolvePolygon(const std::vector<FVector2D>& Polygon, float Radius, int32 RevolveSteps);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendTorus(float Radius, float SectionRadius, int32 CircleSlices, int32 SectionSlices);
    // RepeatCount copies of OtherMesh, each moved once more by Transform (before its append when
    // bApplyBefore, after it otherwise). The append transform does not apply.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendTiled(UGeneratedMesh* OtherMesh, const FTransform& Transform, int32 RepeatCount, bool bApplyBefore);

    // ---- Editing (GeneratedMeshEdits.cpp) -----------------------------------------------------------

    // Removes the part on the side Normal points to (the other side when bFlipSide) and, when
    // bFillHole, closes the openings with flat patches.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* CutWithPlane(FVector Origin, FVector Normal, bool bFillHole, bool bFlipSide);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* Translate(FVector Translation);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* Rotate(FRotator Rotation, FVector Origin);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* RotateQuat(FQuat Rotation, FVector Origin);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* Scale(FVector Scale, FVector Origin);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* ScaleUniform(float Scale, FVector Origin);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* Transform(const FTransform& Transform);

    // Normals of the primary normal overlay; the spatial caches stay.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* RecomputeNormals();
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SetToFaceNormals();
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SetToVertexNormals();
    // Triangles share a normal at a vertex unless they meet at a crease sharper than AngleThresholdDeg.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SetToAngleThresholdNormals(float AngleThresholdDeg);

    // ---- Processing (GeneratedMeshProcessing.cpp) ---------------------------------------------------

    // Replaces the mesh by its boolean with OtherMesh (moved by Transform); a failed boolean keeps the
    // mesh and logs why. Nothing without OtherMesh.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* BooleanWith(UGeneratedMesh* OtherMesh, EGeneratedMeshBooleanOperation Operation);
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* BooleanWithTransformed(UGeneratedMesh* OtherMesh, const FTransform& Transform, EGeneratedMeshBooleanOperation Operation);
    // Makes the mesh symmetric about the plane: with bApplyPlaneCut the part on the normal's side is
    // first removed, then the reflection is appended and welded along the plane.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* Mirror(FVector Origin, FVector Normal, bool bApplyPlaneCut);
    // Simplifies to at most TargetTriangleCount (at least 1) triangles keeping seams; with
    // bDiscardAttributes the attributes are replaced by per-vertex normals.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SimplifyMeshToTriCount(int32 TargetTriangleCount, bool bDiscardAttributes);
    // Replaces the mesh by the closed surface of its winding-number solid, sampled with VoxelResolution
    // cells (clamped to 4..1024, with a warning) along its longest side.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SolidifyMesh(int32 VoxelResolution, float WindingThreshold);

    // ---- Queries (GeneratedMeshQueries.cpp) ---------------------------------------------------------

    // The fast winding number at WorldPoint is above WindingThreshold. False for an empty mesh.
    UFUNCTION(BlueprintCallable)
    bool ContainsPoint(FVector WorldPoint, float WindingThreshold);
    // Distance to the nearest triangle, or 3.4028235e38 (NearestTriangle -1) without triangles.
    UFUNCTION(BlueprintCallable)
    float DistanceToPoint(FVector WorldPoint, FVector& NearestMeshWorldPoint, int32& NearestTriangle, FVector& TriBaryCoords);
    // The nearest point of the mesh; WorldPoint itself without triangles.
    UFUNCTION(BlueprintCallable)
    FVector NearestPoint(FVector WorldPoint);
    // The nearest hit within MaxDistance (unlimited when 0 or less). NearestTriangle is always written
    // (-1 on a miss); the other outputs only on a hit.
    UFUNCTION(BlueprintCallable)
    bool IntersectRay(FVector RayOrigin, FVector RayDirection, FVector& WorldHitPoint, float& HitDistance, int32& NearestTriangle,
                      FVector& TriBaryCoords, float MaxDistance);

    // ---- Loading and copying -----------------------------------------------------------------------

    // Replaces the mesh by the OBJ file's content (normals, UVs, vertex colours; triangles reversed when
    // bFlipOrientation) and resets the append transform. On failure logs a Warning, changes nothing and
    // returns false.
    UFUNCTION(BlueprintCallable)
    bool ReadMeshFromFile(const FString& Path, bool bFlipOrientation);
    // The mesh becomes a copy of the actor's and the append transform the identity; nothing without one.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* InitializeFrom(ADynamicMeshBaseActor* MeshActor);
    // This object's mesh becomes a copy of Mesh's (the append transform stays); nothing without Mesh.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* MakeDuplicate(UGeneratedMesh* Mesh);
    // Empties the mesh (triangle groups and attribute set enabled again) and resets the append transform.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* ResetMesh();

    // ---- Native access ------------------------------------------------------------------------------

    // The owned mesh; it stays owned by this object. Callers that change it call InvalidateSpatialCaches.
    UE::Geometry::FDynamicMesh3& GetMesh() { return *Mesh; }
    const UE::Geometry::FDynamicMesh3& GetMesh() const { return *Mesh; }

    // Calls EditFunc once with the owned mesh, then drops the spatial caches.
    virtual void EditMeshInPlace(TFunctionRef<void(UE::Geometry::FDynamicMesh3&)> EditFunc);

    // The caches, built over the current mesh when absent.
    UE::Geometry::FDynamicMeshAABBTree3& GetAABBTree();
    UE::Geometry::FFastWindingTree& GetFastWindingTree();
    void InvalidateSpatialCaches();
    bool HasSpatialCaches() const { return MeshAABBTree != nullptr; }

private:
    // Moves Primitive by AppendTransform (never reversing triangles) and appends it to the mesh.
    void AppendMeshWithAppendTransform(UE::Geometry::FDynamicMesh3&& Primitive);
    // Moves positions and normals by the two functions, then drops the caches.
    void TransformPositionsAndNormals(const std::function<FVector3d(const FVector3d&)>& Position,
                                      const std::function<FVector3f(const FVector3f&)>& Normal);

    FTransform AppendTransform = FTransform::Identity;
    std::unique_ptr<UE::Geometry::FDynamicMesh3> Mesh;
    std::unique_ptr<UE::Geometry::FDynamicMeshAABBTree3> MeshAABBTree;
    std::unique_ptr<UE::Geometry::FFastWindingTree> FastWindingTree;
};
