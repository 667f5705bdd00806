#pragma once

// A pool of scratch dynamic meshes meant to live for one frame. A requested mesh comes back to the
// pool, emptied, at the subsystem's next tick (or, when no tick comes, after eleven frame ends);
// ReturnMesh gives one back earlier. The pool counts every mesh it made and, past 4096, assumes a
// leak: it forgets them all and collects garbage. Game thread only.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Subsystems/EngineSubsystem.h"
#include "Tickable.h"
#include "UDynamicMesh.h"
#include "UObject/ObjectPtr.h"

#include <unordered_set>
#include <vector>

class UZVTemporarySubsystem : public UEngineSubsystem, public FTickableGameObject
{
    OBJECT_BODY(UZVTemporarySubsystem, UEngineSubsystem)

public:
    static constexpr int32 MaxTrackedMeshes = 4096;
    static constexpr int32 FramesBeforeForcedRecycle = 10;

    /** Subscribes to the engine's end-of-frame notification. */
    void Initialize(FSubsystemCollectionBase& Collection) override;
    void Deinitialize() override;

    /** An empty mesh from the pool (the one pooled last), or a new one; it returns to the pool at the
        next recycling. */
    UDynamicMesh* RequestOneFrameMesh();
    /** Puts Mesh back in the pool now, as it is (not emptied). Logs a warning and changes nothing for a
        mesh the pool did not make or one already pooled. */
    void ReturnMesh(UDynamicMesh* Mesh);

    void Tick(float DeltaTime) override;
    bool IsTickable() const override { return !IsTemplate() && (!PendingOneFrameMeshes.empty() || !AvailableMeshes.empty()); }

    int32 GetNumTrackedMeshes() const { return int32(AllAllocatedMeshes.size()); }
    int32 GetNumAvailableMeshes() const { return int32(AvailableMeshes.size()); }
    int32 GetNumPendingMeshes() const { return int32(PendingOneFrameMeshes.size()); }

    std::unordered_set<TObjectPtr<UDynamicMesh>> AllAllocatedMeshes;
    std::vector<TObjectPtr<UDynamicMesh>> AvailableMeshes;  // a stack: last in, first out
    std::vector<TObjectPtr<UDynamicMesh>> PendingOneFrameMeshes;

protected:
    void OnEndFrame();
    /** Empties the handed-out meshes into the pool, then applies the leak guard. */
    void Recycle();
    void ReleaseAllTracking();

    int32 FramesSinceRecycle = 0;
    FDelegateHandle EndFrameHandle;
};
