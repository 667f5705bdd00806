#pragma once

// UZVModelGridPreview: shows a grid under edit as chunk meshes, one dynamic-mesh component per chunk
// column on a transient preview actor, and answers ray queries against them. The caller meshes the
// chunks an edit touched through UpdateChunkMeshes (the fill function runs on worker threads, one
// chunk per call under that chunk's lock, and writes only the mesh it is given), refreshes picking
// data in the background with UpdateCollisionAsync ("UpdateModelGridCollision" task) and picks with
// FindRayHit. Nothing the frame calls waits for that task: meshing goes on beside it (a chunk's
// lock guards the copy the task takes), a new update while one runs is folded into it, and picks
// answer no hit while it runs, so that callers fall back to their own picking. Game thread, except
// the fill.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "GameFramework/Actor.h"
#include "HAL/CriticalSection.h"
#include "Math/Ray.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tasks/Task.h"
#include "Templates/Function.h"
#include "UObject/WeakObjectPtr.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class UDynamicMeshComponent;
class UMaterialInterface;
class UWorld;

/** The transient actor that carries the preview's chunk components. */
class AZVModelGridPreviewActor : public AActor
{
    OBJECT_BODY(AZVModelGridPreviewActor, AActor)
};

/** What FindRayHit reports: the hit triangle, the ray parameter in preview space, and the point and
    face normal in world space. */
struct FZVPreviewRayHit
{
    int32 FaceIndex = -1;
    double Distance = 0.0;
    FVector Location = FVector(0, 0, 0);
    FVector ImpactPoint = FVector(0, 0, 0);
    FVector Normal = FVector(0, 0, 0);
    FVector ImpactNormal = FVector(0, 0, 0);
};

/** One chunk column: its component and the picking data built from a geometry-only copy of its mesh. */
struct FZVPreviewChunk
{
    std::array<int32, 3> ChunkKey = {0, 0, 0};
    TWeakObjectPtr<UDynamicMeshComponent> Component;
    FCriticalSection ChunkLock;
    std::atomic<bool> bCollisionDirty{false};
    UE::Geometry::FDynamicMesh3 CollisionMesh;
    UE::Geometry::FDynamicMeshAABBTree3 Spatial;
    bool bSpatialBound = false;
    bool bSpatialBuilt = false;
    uint64 SpatialChangeStamp = 0;
};

class UZVModelGridPreview : public UObject
{
    OBJECT_BODY(UZVModelGridPreview, UObject)

public:
    using FChunkFill = TFunctionRef<void(int32 ChunkX, int32 ChunkY, UE::Geometry::FDynamicMesh3& ChunkMesh)>;

    ~UZVModelGridPreview() override;

    /** Spawns the preview actor in World with an invisible root. */
    void Initialize(UWorld* World);
    /** Materials for chunk components created from now on. */
    void SetActiveMaterials(const std::vector<UMaterialInterface*>& Materials);
    /** Places the preview actor; rays are mapped through the inverse. */
    void SetTransform(const FTransform& Transform);
    /** Meshes the chunks at Keys (x, y) in parallel through Fill, creating components for new keys, then
        tells each component its mesh changed. The chunks' picking data is stale until the next
        UpdateCollisionAsync. */
    void UpdateChunkMeshes(const std::vector<FIntPoint>& Keys, FChunkFill Fill);
    /** Rebuilds the picking data of every updated chunk on a background task; while one runs, it
        takes this update's chunks up before it ends. */
    void UpdateCollisionAsync();
    /** Whether picking data is current (no collision task running). */
    bool IsCollisionReady() const { return !bCollisionTaskPending.load(); }
    /** Blocks until the last collision task has returned, even once IsCollisionReady already
        answers true (tests, shut-down). */
    void WaitForCollisionUpdate() { WaitForCollisionTask(); }
    /** The nearest hit of WorldRay on chunks with current picking data; false when none, and while
        a collision task runs. */
    bool FindRayHit(const UE::Geometry::FRay3d& WorldRay, FZVPreviewRayHit& OutHit);
    /** Destroys the preview actor and its components. */
    void Shutdown();
    void BeginDestroy() override;

    TObjectPtr<AActor> PreviewActor;
    std::vector<TObjectPtr<UMaterialInterface>> ActiveMaterials;

    int32 GetNumChunks() const { return int32(ChunkTable.size()); }
    const std::vector<TObjectPtr<UDynamicMeshComponent>>& GetChunkComponents() const { return ChunkComponents; }
    /** The component of chunk (X, Y), or null. */
    UDynamicMeshComponent* FindChunkComponent(int32 X, int32 Y) const;

protected:
    void WaitForCollisionTask();
    std::shared_ptr<FZVPreviewChunk> FindOrCreateChunk(int32 X, int32 Y);
    static void UpdateChunkCollision(FZVPreviewChunk& Chunk);

    FTransform PreviewTransform = FTransform::Identity;
    std::map<std::array<int32, 3>, std::shared_ptr<FZVPreviewChunk>> ChunkTable;
    std::vector<TObjectPtr<UDynamicMeshComponent>> ChunkComponents;
    std::atomic<bool> bCollisionTaskPending{false};
    UE::Tasks::FTask CollisionTask;
    /** Guards the chunk list handed to the collision task and its rerun request. */
    FCriticalSection CollisionStateLock;
    std::vector<std::shared_ptr<FZVPreviewChunk>> CollisionChunks;
    bool bCollisionRerun = false;
};
