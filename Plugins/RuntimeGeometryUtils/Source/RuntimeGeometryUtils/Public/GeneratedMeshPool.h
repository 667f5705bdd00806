// UGeneratedMeshPool: hands out generated meshes for temporary work and takes them back for reuse,
// so scripts that build many intermediate meshes do not make a new engine object each time. It keeps
// every mesh it made referenced until FreeAllMeshes, or until it has made MeshCountSafetyThreshold of
// them: then it forgets them all and asks for one garbage collection. Game thread only.
#pragma once

#include "GeneratedMesh.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/ObjectPtr.h"

#include <vector>

UCLASS(Transient)
class UGeneratedMeshPool : public UObject
{
    OBJECT_BODY(UGeneratedMeshPool, UObject)

public:
    // The cached mesh returned last (already reset), or a new one.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* RequestMesh();
    // Resets Mesh and caches it once; nothing without a mesh.
    UFUNCTION(BlueprintCallable)
    void ReturnMesh(UGeneratedMesh* Mesh);
    // Every mesh this pool made becomes cached again, reset, in the order they were made. Callers that
    // still hold one of them must not use it afterwards: the next RequestMesh may hand it out.
    UFUNCTION(BlueprintCallable)
    void ReturnAllMeshes();
    // Forgets every mesh; those nothing else holds are collected.
    UFUNCTION(BlueprintCallable)
    void FreeAllMeshes();

    int32 GetMeshCountSafetyThreshold() const { return MeshCountSafetyThreshold; }
    const std::vector<TObjectPtr<UGeneratedMesh>>& GetCachedMeshes() const { return CachedMeshes; }
    const std::vector<TObjectPtr<UGeneratedMesh>>& GetAllCreatedMeshes() const { return AllCreatedMeshes; }

protected:
    int32 MeshCountSafetyThreshold = 1000;
    std::vector<TObjectPtr<UGeneratedMesh>> CachedMeshes;
    std::vector<TObjectPtr<UGeneratedMesh>> AllCreatedMeshes;
};
