/*
 * Lends out temporary meshes and takes them back for reuse, so that repeated work need not create
 * new objects. One list holds the meshes free to lend, the other the meshes created here, which
 * lets a single call reclaim those still out. Meshes are emptied on return, not on request.
 */
#include "GeneratedMeshPool.h"

#include "Logging/Log.h"
#include "UObject/GarbageCollectionRequest.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UGeneratedMeshPool, "RuntimeGeometryUtils")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(MeshCountSafetyThreshold)
    OBJECT_PROPERTY(CachedMeshes)
    OBJECT_PROPERTY(AllCreatedMeshes)
    OBJECT_FUNCTION(RequestMesh)
    OBJECT_FUNCTION(ReturnMesh)
    OBJECT_FUNCTION(ReturnAllMeshes)
    OBJECT_FUNCTION(FreeAllMeshes)
END_OBJECT_CLASS()

UGeneratedMesh* UGeneratedMeshPool::RequestMesh()
{
    if (!CachedMeshes.empty())
    {
        UGeneratedMesh* Cached = CachedMeshes.back().Get();
        CachedMeshes.pop_back();
        return Cached;
    }
    UGeneratedMesh* Created = NewObject<UGeneratedMesh>(GetTransientPackage());
    // Tested before the new mesh is listed: with a threshold of 3, the fourth creation triggers
    // it. The free list is already empty here, so clearing the created list drops the pool's last
    // references. Meshes still lent out are then unknown to ReturnAllMeshes.
    if (int32(AllCreatedMeshes.size()) >= MeshCountSafetyThreshold)
    {
        UE_LOG(LogTemp, Warning,
               "UGeneratedMeshPool Safety Threshold of %d Allocated Meshes exceeded! Releasing references to all current meshes and "
               "forcing a garbage collection.",
               MeshCountSafetyThreshold);
        AllCreatedMeshes.clear();
        ForceGarbageCollection(true);
    }
    AllCreatedMeshes.push_back(Created);
    return Created;
}

void UGeneratedMeshPool::ReturnMesh(UGeneratedMesh* Mesh)
{
    if (!Mesh)
        return;
    Mesh->ResetMesh();
    // A mesh returned twice must be listed once, or two later requests would receive the same
    // object.
    const bool bAlreadyCached =
        std::any_of(CachedMeshes.begin(), CachedMeshes.end(), [Mesh](const TObjectPtr<UGeneratedMesh>& Cached) { return Cached.Get() == Mesh; });
    if (!bAlreadyCached)
        CachedMeshes.push_back(Mesh);
}

void UGeneratedMeshPool::ReturnAllMeshes()
{
    // A copy of the created list: a mesh returned with ReturnMesh but made elsewhere is dropped, and a
    // mesh cached earlier is not cached twice, so no mesh can be handed out twice at once.
    CachedMeshes = AllCreatedMeshes;
    // Invalid entries go first, because the loop below dereferences each pointer that remains.
    CachedMeshes.erase(std::remove_if(CachedMeshes.begin(), CachedMeshes.end(),
                                      [](const TObjectPtr<UGeneratedMesh>& Mesh) { return !IsValid(Mesh.Get()); }),
                       CachedMeshes.end());
    for (const TObjectPtr<UGeneratedMesh>& Mesh : CachedMeshes)
        Mesh->ResetMesh();
}

void UGeneratedMeshPool::FreeAllMeshes()
{
    CachedMeshes.clear();
    AllCreatedMeshes.clear();
}
