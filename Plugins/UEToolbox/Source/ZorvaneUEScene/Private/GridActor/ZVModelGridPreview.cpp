/*
 * Shows a grid being edited as a table of chunk meshes on a transient actor and answers ray hits
 * against them. UpdateChunkMeshes fills the chunks in parallel and marks them dirty;
 * UpdateCollisionAsync then has a background task copy each dirty mesh and build a search tree
 * over the copy. FindRayHit reads those trees and reports no hit while the task is pending.
 * Initialize must come first, and Shutdown waits for the task before it drops the chunks and the
 * actor.
 */
#include "GridActor/ZVModelGridPreview.h"

#include "Async/ParallelFor.h"
#include "Components/DynamicMeshComponent.h"
#include "Engine/World.h"
#include "Intersection/IntrRay3Triangle3.h"
#include "UObject/Reflection.h"

#include <cmath>

BEGIN_OBJECT_CLASS(AZVModelGridPreviewActor, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_Transient | CLASS_NotPlaceable | CLASS_Hidden)
    CLASS_CONFIG(Engine)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVModelGridPreview, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PreviewActor)
    OBJECT_PROPERTY(ActiveMaterials)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// A normal follows the inverse transpose of the scale: (Sy·Sz, Sx·Sz, Sx·Sy), sign-corrected for
// mirroring, then the rotation.
FVector TransformNormal(const FTransform& Transform, const FVector& Normal)
{
    // Multiplying by the other two axes avoids dividing by a zero scale. With scale (2, 1, 1) the
    // direction (1, 1, 0) becomes (1, 2, 0), which normalizes to about (0.447, 0.894, 0).
    const FVector S = Transform.GetScale3D();
    FVector Scaled(Normal.X * S.Y * S.Z, Normal.Y * S.X * S.Z, Normal.Z * S.X * S.Y);
    const double Sign = (S.X * S.Y * S.Z) < 0.0 ? -1.0 : 1.0;
    Scaled = Scaled * Sign;
    const double Length = Scaled.Size();
    // Two zero scale axes make all three products zero; the result is then a zero vector instead
    // of a division by zero.
    Scaled = Length > 0.0 ? Scaled / Length : FVector(0, 0, 0);
    return Transform.GetRotation().RotateVector(Scaled);
}
}

UZVModelGridPreview::~UZVModelGridPreview()
{
    // The task captures this object by raw pointer, so the object must outlive it.
    WaitForCollisionTask();
}

void UZVModelGridPreview::BeginDestroy()
{
    WaitForCollisionTask();
    Super::BeginDestroy();
}

void UZVModelGridPreview::WaitForCollisionTask()
{
    // Not gated on the ready flag: the task clears it under CollisionStateLock and still releases
    // that lock afterwards, so a preview shut down or freed on the flag alone could lose the lock
    // under the task's feet. Waiting on a finished task returns at once.
    if (CollisionTask.IsValid())
    {
        CollisionTask.Wait();
    }
}

// World must not be null. The actor and its root have to exist before chunks are made, because the
// chunk components attach to that root.
void UZVModelGridPreview::Initialize(UWorld* World)
{
    PreviewActor = World->SpawnActor<AZVModelGridPreviewActor>();
    USceneComponent* Root = NewObject<USceneComponent>(PreviewActor.Get(), FName("PreviewRoot"));
    PreviewActor->SetRootComponent(Root);
    Root->RegisterComponent();
    // The second argument keeps the hidden state from spreading to the attached chunk components.
    Root->SetVisibility(false, false);
    PreviewTransform = FTransform::Identity;
    bCollisionTaskPending.exchange(false);
}

// Takes effect on chunks created afterwards; components that already exist keep the materials they
// have.
void UZVModelGridPreview::SetActiveMaterials(const std::vector<UMaterialInterface*>& Materials)
{
    ActiveMaterials.assign(Materials.begin(), Materials.end());
}

void UZVModelGridPreview::SetTransform(const FTransform& Transform)
{
    // Kept apart from the actor because FindRayHit uses it to move between world and local space.
    PreviewTransform = Transform;
    if (PreviewActor)
    {
        PreviewActor->SetActorTransform(Transform, false, nullptr, ETeleportType::None);
    }
}

UDynamicMeshComponent* UZVModelGridPreview::FindChunkComponent(int32 X, int32 Y) const
{
    const auto Found = ChunkTable.find({X, Y, 0});
    return Found == ChunkTable.end() ? nullptr : Found->second->Component.Get();
}

std::shared_ptr<FZVPreviewChunk> UZVModelGridPreview::FindOrCreateChunk(int32 X, int32 Y)
{
    const std::array<int32, 3> Key = {X, Y, 0};
    if (const auto Found = ChunkTable.find(Key); Found != ChunkTable.end())
    {
        return Found->second;
    }
    auto Chunk = std::make_shared<FZVPreviewChunk>();
    Chunk->ChunkKey = Key;
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(PreviewActor.Get());
    Component->SetupAttachment(PreviewActor->GetRootComponent());
    Component->RegisterComponent();
    for (int32 Index = 0; Index < int32(ActiveMaterials.size()); ++Index)
    {
        Component->SetMaterial(Index, ActiveMaterials[size_t(Index)]);
    }
    Component->SetVertexColorSpaceTransformMode(EDynamicMeshVertexColorTransformMode::NoTransform);
    ChunkComponents.emplace_back(Component);
    Chunk->Component = Component;
    ChunkTable.emplace(Key, Chunk);
    return Chunk;
}

// Runs in three steps: look up or create the chunks, fill them in parallel, then notify their
// components. Fill is called from several threads at once, so it must cope with running for
// different chunks at the same time.
void UZVModelGridPreview::UpdateChunkMeshes(const std::vector<FIntPoint>& Keys, FChunkFill Fill)
{
    if (!PreviewActor)
    {
        return;
    }
    std::vector<std::shared_ptr<FZVPreviewChunk>> Chunks;
    Chunks.reserve(Keys.size());
    for (const FIntPoint& Key : Keys)
    {
        // Creating components and changing ChunkTable happens here on the calling thread, so the
        // parallel loop finds both ready and leaves the table alone.
        Chunks.push_back(FindOrCreateChunk(Key.X, Key.Y));
    }
    ParallelFor("ParallelFor Task", int32(Chunks.size()), 1, [&](int32 Index) {
        FZVPreviewChunk& Chunk = *Chunks[size_t(Index)];
        // Keeps UpdateChunkCollision from copying a half-written mesh. If a key is listed twice,
        // the two fills of that chunk run one after the other.
        FScopeLock Lock(&Chunk.ChunkLock);
        if (UDynamicMeshComponent* Component = Chunk.Component.Get())
        {
            Fill(Chunk.ChunkKey[0], Chunk.ChunkKey[1], *Component->GetMesh());
        }
        Chunk.bCollisionDirty = true;
    });
    // Components are notified after the loop, back on the calling thread, once the fills are
    // complete.
    for (const std::shared_ptr<FZVPreviewChunk>& Chunk : Chunks)
    {
        if (UDynamicMeshComponent* Component = Chunk->Component.Get())
        {
            Component->NotifyMeshUpdated();
        }
    }
}

// Copies the visible mesh under the chunk's lock and builds the tree after releasing it, so a new
// fill waits for the copy but not for the slower build.
void UZVModelGridPreview::UpdateChunkCollision(FZVPreviewChunk& Chunk)
{
    {
        FScopeLock Lock(&Chunk.ChunkLock);
        // The tree keeps a pointer to CollisionMesh, so binding once is enough: later copies go
        // into the same object.
        if (!Chunk.bSpatialBound)
        {
            Chunk.Spatial.SetMesh(&Chunk.CollisionMesh, false);
            Chunk.bSpatialBound = true;
        }
        if (UDynamicMeshComponent* Component = Chunk.Component.Get())
        {
            // The four false arguments leave out normals, colours, UVs and attributes, since a ray
            // test needs just positions and triangles.
            Chunk.CollisionMesh.Copy(*Component->GetMesh(), false, false, false, false);
        }
        else
        {
            Chunk.CollisionMesh.Clear();
        }
        // Cleared under the same lock as the copy, so a fill that comes later sets it again and
        // its mesh is not missed.
        Chunk.bCollisionDirty = false;
    }
    Chunk.Spatial.Build();
    // Records which state of the mesh the tree describes; FindRayHit skips the chunk if the two
    // differ.
    Chunk.SpatialChangeStamp = Chunk.CollisionMesh.GetChangeStamp();
    Chunk.bSpatialBuilt = true;
}

// Hands the current chunks to the background task. If one is already pending it gets the new list
// and a rerun request instead of a second task, so two tasks do not rebuild the same tree at once.
void UZVModelGridPreview::UpdateCollisionAsync()
{
    {
        FScopeLock Lock(&CollisionStateLock);
        CollisionChunks.clear();
        for (const auto& Entry : ChunkTable)
        {
            CollisionChunks.push_back(Entry.second);
        }
        if (bCollisionTaskPending.load())
        {
            bCollisionRerun = true;  // the running task takes these chunks up before it ends
            return;
        }
        bCollisionTaskPending.store(true);
    }
    CollisionTask = UE::Tasks::Launch("UpdateModelGridCollision", [this]() {
        for (;;)
        {
            std::vector<std::shared_ptr<FZVPreviewChunk>> Chunks;
            {
                FScopeLock Lock(&CollisionStateLock);
                // Copying the shared pointers keeps these chunks alive for the whole pass, even if
                // the list is replaced meanwhile.
                Chunks = CollisionChunks;
                bCollisionRerun = false;
            }
            std::vector<FZVPreviewChunk*> Dirty;
            for (const std::shared_ptr<FZVPreviewChunk>& Chunk : Chunks)
            {
                if (Chunk->bCollisionDirty)
                {
                    Dirty.push_back(Chunk.get());
                }
            }
            ParallelFor("ParallelFor Task", int32(Dirty.size()), 1, [&](int32 Index) { UpdateChunkCollision(*Dirty[size_t(Index)]); });
            // The rerun check and the clearing of the pending flag share one lock with the request
            // above. A request made before this point sets bCollisionRerun and causes another
            // pass; one made after it finds no pending task and launches its own.
            FScopeLock Lock(&CollisionStateLock);
            if (!bCollisionRerun)
            {
                bCollisionTaskPending.store(false);
                return;
            }
        }
    });
}

// Finds the nearest hit across the chunks whose trees are current. False can mean a miss, but also
// that collision is still being rebuilt, and OutHit is then left unchanged.
bool UZVModelGridPreview::FindRayHit(const UE::Geometry::FRay3d& WorldRay, FZVPreviewRayHit& OutHit)
{
    if (!IsCollisionReady())
    {
        return false;  // the task is rebuilding the trees this would read
    }
    // The trees hold untransformed meshes, so the ray is moved into their space and the hit is
    // moved back afterwards.
    const UE::Geometry::FRay3d LocalRay(PreviewTransform.InverseTransformPosition(WorldRay.Origin), PreviewTransform.InverseTransformVector(WorldRay.Direction));

    const FZVPreviewChunk* BestChunk = nullptr;
    int32 BestTriangle = -1;
    double BestT = 0.0;
    for (const auto& Entry : ChunkTable)
    {
        const FZVPreviewChunk& Chunk = *Entry.second;
        // A chunk meshed since its last collision update would answer with the old geometry.
        if (!Chunk.bSpatialBuilt || Chunk.bCollisionDirty || Chunk.SpatialChangeStamp != Chunk.CollisionMesh.GetChangeStamp())
        {
            continue;
        }
        double T = 0.0;
        int32 Triangle = -1;
        // The chunks are tested with the same local ray, so their T values compare directly: after
        // a hit at 40, one at 25 replaces it and one at 60 does not.
        if (Chunk.Spatial.FindNearestHitTriangle(LocalRay, T, Triangle) && (!BestChunk || T < BestT))
        {
            BestChunk = &Chunk;
            BestTriangle = Triangle;
            BestT = T;
        }
    }
    if (!BestChunk)
    {
        return false;
    }
    FVector3d V0, V1, V2;
    BestChunk->CollisionMesh.GetTriVertices(BestTriangle, V0, V1, V2);
    UE::Geometry::FIntrRay3Triangle3d Intersection(LocalRay, UE::Geometry::FTriangle3d(V0, V1, V2));
    Intersection.Find();
    const double T = Intersection.RayParameter;
    const FVector LocalPoint = LocalRay.PointAt(T);
    const FVector LocalNormal = ((V1 - V0) ^ (V2 - V0)).GetSafeNormal();

    OutHit.FaceIndex = BestTriangle;
    OutHit.Distance = T;
    OutHit.Location = OutHit.ImpactPoint = PreviewTransform.TransformPosition(LocalPoint);
    OutHit.Normal = OutHit.ImpactNormal = TransformNormal(PreviewTransform, LocalNormal);
    return true;
}

// Waits first, because the task works on the chunks and their components. Calling it again without
// an actor does no harm, and Initialize can then start a new preview.
void UZVModelGridPreview::Shutdown()
{
    WaitForCollisionTask();
    // The chunks die with the actor: none may answer a hit or be reused by the next Initialize.
    ChunkTable.clear();
    ChunkComponents.clear();
    if (PreviewActor)
    {
        PreviewActor->Destroy();
        PreviewActor = nullptr;
    }
}
