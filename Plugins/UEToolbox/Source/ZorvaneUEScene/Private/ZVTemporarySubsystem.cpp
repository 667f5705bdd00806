/*
 * Keeps a pool of dynamic meshes that callers borrow for about a frame, so that repeated requests
 * reuse objects. A requested mesh stays pending until the caller returns it or Recycle resets it
 * and makes it available again. Recycle runs from Tick, or from the engine's end-of-frame delegate
 * when ticks stop coming. The set of allocated meshes decides which returns are accepted, and
 * outgrowing its limit makes the pool let go of everything it tracks.
 */
#include "ZVTemporarySubsystem.h"

#include "ZorvaneLog.h"

#include "Misc/CoreDelegates.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UZVTemporarySubsystem, "ZorvaneUEScene")
    OBJECT_PROPERTY(AllAllocatedMeshes)
    OBJECT_PROPERTY(AvailableMeshes)
    OBJECT_PROPERTY(PendingOneFrameMeshes)
END_OBJECT_CLASS()

namespace
{
bool Contains(const std::vector<TObjectPtr<UDynamicMesh>>& Meshes, const UDynamicMesh* Mesh)
{
    return std::find(Meshes.begin(), Meshes.end(), Mesh) != Meshes.end();
}
}

void UZVTemporarySubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    EndFrameHandle = FCoreDelegates::OnEndFrame.AddUObject(this, &UZVTemporarySubsystem::OnEndFrame);
}

void UZVTemporarySubsystem::Deinitialize()
{
    FCoreDelegates::OnEndFrame.Remove(EndFrameHandle);
    EndFrameHandle = FDelegateHandle();
    Super::Deinitialize();
}

UDynamicMesh* UZVTemporarySubsystem::RequestOneFrameMesh()
{
    TObjectPtr<UDynamicMesh> Mesh;
    if (!AvailableMeshes.empty())
    {
        Mesh = std::move(AvailableMeshes.back());
        AvailableMeshes.pop_back();
    }
    else
    {
        Mesh = NewObject<UDynamicMesh>(this);
        AllAllocatedMeshes.insert(Mesh);
    }
    // Listing the mesh here lets Recycle reclaim it even if the caller never calls ReturnMesh, so
    // a caller must not rely on its contents beyond the next recycle.
    PendingOneFrameMeshes.push_back(Mesh);
    return Mesh;
}

void UZVTemporarySubsystem::ReturnMesh(UDynamicMesh* Mesh)
{
    // Null is refused here too, since the set holds nothing but meshes made by
    // RequestOneFrameMesh.
    if (AllAllocatedMeshes.count(TObjectPtr<UDynamicMesh>(Mesh)) == 0)
    {
        UE_LOG(LogZorvane, Warning, "[ZVTemporarySubsystem::ReturnMesh] Returned Mesh was not created by TemporarySubsystem...ignoring");
        return;
    }
    if (Contains(AvailableMeshes, Mesh))
    {
        UE_LOG(LogZorvane, Warning,
               "[ZVTemporarySubsystem::ReturnMesh] Returned Mesh was already marked as Available...possibly mismatched request/return");
        return;
    }
    // Without this, a later request for the same mesh would list it as pending twice.
    std::erase(PendingOneFrameMeshes, Mesh);
    AvailableMeshes.emplace_back(Mesh);
}

void UZVTemporarySubsystem::Tick(float)
{
    Recycle();
    FramesSinceRecycle = 0;
}

void UZVTemporarySubsystem::OnEndFrame()
{
    // Tick zeroes the counter, so this path acts only when ticks stall: with a limit of 3, the
    // fourth frame end in a row would recycle.
    if (++FramesSinceRecycle > FramesBeforeForcedRecycle)
    {
        Recycle();
        FramesSinceRecycle = 0;
    }
}

void UZVTemporarySubsystem::Recycle()
{
    // A reset notifies the mesh's listeners, which may ask for or hand back meshes meanwhile: walk a
    // list of our own.
    {
        std::vector<TObjectPtr<UDynamicMesh>> Recycling;
        Recycling.swap(PendingOneFrameMeshes);
        for (const TObjectPtr<UDynamicMesh>& Mesh : Recycling)
        {
            Mesh->Reset();
            // A listener may have returned this mesh during its reset; a second entry would hand
            // one mesh to two callers.
            if (!Contains(AvailableMeshes, Mesh))
            {
                AvailableMeshes.push_back(Mesh);
            }
        }
    }
    if (int32(AllAllocatedMeshes.size()) > MaxTrackedMeshes)
    {
        UE_LOG(LogZorvane, Warning,
               "[ZVTemporarySubsystem] Over 4096 meshes have been allocated, there is probably a leak. Releasing references and garbage-collecting...");
        ReleaseAllTracking();
    }
}

void UZVTemporarySubsystem::ReleaseAllTracking()
{
    // The subsystem is the meshes' outer and would keep them alive: hand them to the transient package,
    // where the collection releases those that no caller still references.
    for (const TObjectPtr<UDynamicMesh>& Mesh : AllAllocatedMeshes)
    {
        const FName FreeName = MakeUniqueObjectName(GetTransientPackage(), UDynamicMesh::StaticClass());
        Mesh->Rename(*FreeName.ToString(), GetTransientPackage());
    }
    // The pool's own references have to go before the collection, or it could free nothing.
    AllAllocatedMeshes.clear();
    AvailableMeshes.clear();
    CollectGarbage();
}
