// ADynamicMeshBaseActor: an actor that owns one dynamic mesh, rebuilds it from its own settings (a
// pulsing sphere or box, an OBJ file, or nothing when the mesh comes from outside), keeps the optional
// query trees in step with it and, after every change, lets its subclass hand the mesh to a component
// and then tells its listeners. ApplyMeshEdit is the one way the mesh changes. The script operations
// (queries, booleans, copies, import, simplify, solidify, temporary meshes) are in
// DynamicMeshBaseActorOperations.cpp. Game thread only.
#pragma once

#include "Delegates/Delegate.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "GameFramework/Actor.h"
#include "GeneratedMeshPool.h"
#include "Materials/MaterialInterface.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"
#include "Templates/Function.h"
#include "UObject/ObjectGlobals.h"

#include <memory>
#include <vector>

enum class EDynamicMeshActorSourceType : uint8
{
    Primitive = 0,
    ImportedMesh = 1,
    ExternallyGenerated = 2,
};
DECLARE_ENUM(EDynamicMeshActorSourceType);

enum class EDynamicMeshActorPrimitiveType : uint8
{
    Sphere = 0,
    Box = 1,
};
DECLARE_ENUM(EDynamicMeshActorPrimitiveType);

enum class EDynamicMeshActorNormalsMode : uint8
{
    SplitNormals = 0,
    PerVertexNormals = 1,
    FaceNormals = 2,
};
DECLARE_ENUM(EDynamicMeshActorNormalsMode);

enum class EDynamicMeshActorCollisionMode : uint8
{
    NoCollision = 0,
    ComplexAsSimple = 1,
    ComplexAsSimpleAsync = 2,
    SimpleConvexHull = 3,
};
DECLARE_ENUM(EDynamicMeshActorCollisionMode);

enum class EDynamicMeshActorBooleanOperation : uint8
{
    Union = 0,
    Subtraction = 1,
    Intersection = 2,
};
DECLARE_ENUM(EDynamicMeshActorBooleanOperation);

class ADynamicMeshBaseActor;
DECLARE_MULTICAST_DELEGATE_OneParam(FOnActorMeshChanged, ADynamicMeshBaseActor*);

UCLASS(Abstract)
class ADynamicMeshBaseActor : public AActor
{
    OBJECT_BODY(ADynamicMeshBaseActor, AActor)

public:
    ADynamicMeshBaseActor();

    EDynamicMeshActorSourceType SourceType = EDynamicMeshActorSourceType::Primitive;
    EDynamicMeshActorNormalsMode NormalsMode = EDynamicMeshActorNormalsMode::SplitNormals;
    TObjectPtr<UMaterialInterface> Material;
    bool bRegenerateOnTick = false;
    FString ImportPath;
    bool bReverseOrientation = true;
    bool bCenterPivot = true;
    float ImportScale = 1.0f;
    EDynamicMeshActorPrimitiveType PrimitiveType = EDynamicMeshActorPrimitiveType::Box;
    int32 TessellationLevel = 8;
    float MinimumRadius = 50.0f;
    float BoxDepthRatio = 1.0f;
    float VariableRadius = 0.0f;
    float PulseSpeed = 3.0f;
    bool bEnableSpatialQueries = false;
    bool bEnableInsideQueries = false;
    EDynamicMeshActorCollisionMode CollisionMode = EDynamicMeshActorCollisionMode::NoCollision;
    int32 MaxHullTriangles = 25;

    /** Broadcast after every edit of the mesh, once the component shows it. */
    FOnActorMeshChanged OnActorMeshChanged;

    void PostLoad() override;
    void PostActorCreated() override;
    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;

    /** Runs EditFunc on the mesh, brings the enabled query trees up to date and announces the edit. */
    virtual void ApplyMeshEdit(TFunctionRef<void(UE::Geometry::FDynamicMesh3&)> EditFunc);
    /** A full copy of the mesh, attributes included. */
    virtual void CopyCurrentMesh(UE::Geometry::FDynamicMesh3& Out) const;
    virtual const UE::Geometry::FDynamicMesh3& GetCurrentMesh() const { return CurrentMesh; }
    /** Rebuilds the mesh from the settings; nothing for an externally generated mesh. */
    virtual void RebuildFromSettings();
    /** Fills Mesh from the settings (untouched for an externally generated mesh), then its normals. */
    virtual void BuildMeshFromSettings(UE::Geometry::FDynamicMesh3& Mesh);
    /** Sets Mesh's primary normals as NormalsMode says. */
    virtual void ApplyNormalsMode(UE::Geometry::FDynamicMesh3& Mesh);
    /** Announces a finished edit; subclasses refresh their component first. */
    virtual void NotifyMeshEdited();

    // ---- Script operations (DynamicMeshBaseActorOperations.cpp) -----------------------------------

    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AllocateComputeMesh();
    UFUNCTION(BlueprintCallable)
    void ReleaseComputeMesh(UGeneratedMesh* Mesh);
    UFUNCTION(BlueprintCallable)
    void ReleaseComputeMeshes(std::vector<UGeneratedMesh*> Meshes);
    UFUNCTION(BlueprintCallable)
    void ReleaseAllComputeMeshes();
    UFUNCTION(BlueprintCallable)
    void FreeAllComputeMeshes();

    /** Takes the generated mesh's mesh, compacted; with bDeferComponentUpdate the trees, the component
        and the listeners are left behind until the next edit. */
    UFUNCTION(BlueprintCallable)
    void CopyFromMesh(UGeneratedMesh* GeneratedMesh, bool bRecomputeNormals, bool bDeferComponentUpdate);
    /** Takes the other actor's mesh in its local coordinates. */
    UFUNCTION(BlueprintCallable)
    void CopyFromMeshActor(ADynamicMeshBaseActor* OtherMesh, bool bRecomputeNormals);
    /** Replaces the mesh by the OBJ file at Path; false (mesh unchanged, a warning logged) when it cannot be read. */
    UFUNCTION(BlueprintCallable)
    bool ImportMesh(const FString& Path, bool bFlipOrientation, bool bRecomputeNormals);

    // ---- Processing (DynamicMeshBaseActorProcessing.cpp); a failure keeps the mesh ----------------

    /** Combines the mesh with the other actor's, taken into this actor's frame. */
    UFUNCTION(BlueprintCallable)
    void BooleanWithMesh(ADynamicMeshBaseActor* OtherMesh, EDynamicMeshActorBooleanOperation Operation);
    UFUNCTION(BlueprintCallable)
    void UnionWithMesh(ADynamicMeshBaseActor* OtherMesh);
    UFUNCTION(BlueprintCallable)
    void SubtractMesh(ADynamicMeshBaseActor* OtherMesh);
    UFUNCTION(BlueprintCallable)
    void IntersectWithMesh(ADynamicMeshBaseActor* OtherMesh);
    /** Simplifies to at most TargetTriangleCount (at least 1) triangles; attributes are rebuilt from the
        normals mode. Nothing when the mesh is already that small. */
    UFUNCTION(BlueprintCallable)
    void SimplifyMeshToTriCount(int32 TargetTriangleCount);
    /** Replaces the mesh by its winding-number solid at VoxelResolution cells (4..1024) along the longest side. */
    UFUNCTION(BlueprintCallable)
    void SolidifyMesh(int32 VoxelResolution, float WindingThreshold);

    UFUNCTION(BlueprintCallable)
    int32 GetTriangleCount() const;
    /** The face normal, (0, 0, 1) for an id that is no triangle. */
    UFUNCTION(BlueprintCallable)
    FVector GetTriNormal(int32 TriangleID, bool bWorldSpace) const;
    /** False unless inside queries are enabled. */
    UFUNCTION(BlueprintCallable)
    bool ContainsPoint(FVector WorldPoint, float WindingThreshold);
    /** WorldPoint unchanged unless spatial queries are enabled. */
    UFUNCTION(BlueprintCallable)
    FVector NearestPoint(FVector WorldPoint);
    /** Distance in the actor's local units; the largest float when queries are off or there are no triangles. */
    UFUNCTION(BlueprintCallable)
    float DistanceToPoint(FVector WorldPoint, FVector& NearestMeshWorldPoint, int32& NearestTriangle, FVector& TriBaryCoords);
    UFUNCTION(BlueprintCallable)
    bool IntersectRay(FVector RayOrigin, FVector RayDirection, FVector& WorldHitPoint, float& HitDistance, int32& NearestTriangle,
                      FVector& TriBaryCoords, float MaxDistance);

    UGeneratedMeshPool* GetMeshPool() const { return MeshPool.Get(); }
    bool bEnableComputeMeshPool = true;

protected:
    /** The pool of temporary meshes, made again when missing. */
    UGeneratedMeshPool* EnsureMeshPool();
    /** The root component's world transform, identity without one. */
    FTransform GetMeshTransform() const;
    /** The query trees, rebuilt when missing or stale whatever the query flags (the solidifier needs them). */
    void UpdateQueryTrees();

    TObjectPtr<UGeneratedMeshPool> MeshPool;
    UE::Geometry::FDynamicMesh3 CurrentMesh;
    double PulseTime = 0.0;
    UE::Geometry::FDynamicMeshAABBTree3 MeshTree;
    std::unique_ptr<UE::Geometry::FFastWindingTree> WindingTree;
};
