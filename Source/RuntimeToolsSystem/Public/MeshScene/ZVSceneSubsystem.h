#pragma once

// UZVSceneSubsystem: owns the scene: its objects in the order they were added, the object selection
// and the one object whose triangles can be selected, the standard materials and the cache of
// material instances, the open scene store, and a small queue of actions deferred to the next frame.
// Every change it makes is recorded in the undo history through the transactions interface.

#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneObject.h"

#include "Engine/World.h"
#include "Materials/Material.h"

#include "Delegates/Delegate.h"
#include "HAL/CriticalSection.h"
#include "Subsystems/GameInstanceSubsystem.h"
#include "Templates/Function.h"

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AActor;
class FMeshSceneSelectionChange;
class FZVSceneTransactionsAPI;
class SceneRepo;
class UDynamicMeshSO;
class UModelGridSO;
class UMaterial;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UTexture2D;
class UWorld;
class UZVMaterial;
class FImage;

class UZVSceneSubsystem : public UGameInstanceSubsystem
{
    OBJECT_BODY(UZVSceneSubsystem, UGameInstanceSubsystem)

    using FDeferredAction = TUniqueFunction<void()>;
    static constexpr int32 DeferredActionSlots = 64;
    /** An action is accepted while at most this many are queued. */
    static constexpr int32 MaxQueuedBeforeRefusal = 60;

    UZVSceneSubsystem();

    bool ShouldCreateSubsystem(UObject* Outer) const override { (void)Outer; return true; }
    void Deinitialize() override;

    /** Stores the world and the (not owned) transactions interface; empties the deferred queue. */
    virtual void InitializeScene(UWorld* World, FZVSceneTransactionsAPI* TransactionsAPI);

    /** Adds a grid object: its grid actor is made in TargetWorld with the grid material, then
        Initializer runs; name and ID as for mesh objects. Always recorded ("Add SceneObject") when the
        transactions interface is set; OnSceneModified is sent. */
    virtual UModelGridSO* CreateModelGridSO(const std::function<void(UModelGridSO*)>& Initializer, int32 RequestedID = -1);

    /** Stores the process-wide instance, then loads the standard materials. */
    static void SetInstance(UZVSceneSubsystem* Subsystem);
    static UZVSceneSubsystem* GetInstance();

    // ---- Objects ---------------------------------------------------------------------------------

    /** Makes a mesh object, lets Initializer give it mesh and actor, names it uniquely, gives it an ID
        (RequestedID when free and above 0) and the standard material, and appends it. With bEmitChange
        it is recorded ("Add SceneObject") and OnSceneModified is sent. */
    UDynamicMeshSO* CreateDynamicMeshSO(const std::function<void(UDynamicMeshSO*)>& Initializer, int32 RequestedID = -1,
                                        bool bEmitChange = true);
    /** Undoable; false (and a warning) when the object is not in the scene. */
    bool DeleteSceneObject(UZVSceneObject* Object);
    bool DeleteSelectedSceneObjects() { return DeleteSelectedSceneObjectsExcept(nullptr); }
    /** Deletes the selection except the object of KeepActor, which is deselected; false when empty. */
    bool DeleteSelectedSceneObjectsExcept(AActor* KeepActor);
    bool DeleteAllSceneObjects(bool bEmitTransactions);
    /** Copies the selected objects (those that can be copied) and selects the copies; undoable. */
    bool DuplicateSelectedSceneObjects();
    /** Takes the object out without any record or notification; object and actor stay alive. */
    void RemoveSceneObject(UZVSceneObject* Object);
    /** Puts a taken-out object back at the end of the list (undo of a delete); no notification. */
    void RestoreSceneObject(UZVSceneObject* Object);

    std::vector<UZVSceneObject*> GetAllObjects() const;
    int32 GetNumObjects() const { return static_cast<int32>(SceneObjects.size()); }
    bool ContainsObject(const UZVSceneObject* Object) const;
    UZVSceneObject* FindSceneObjectByID(int32 ObjectID) const;
    UZVSceneObject* FindSceneObjectByActor(const AActor* Actor) const;
    /** The object hit nearest to the ray's origin, compared in world space; OutHit untouched on a miss. */
    UZVSceneObject* FindNearestHitObject(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance = 0.0);
    void ForEachDynamicMeshSO(const std::function<void(UDynamicMeshSO*)>& Callback) const;
    void SetSelectedObjectsVisibility(bool bShow);
    void ShowAllObjects();
    /** Bounds of the selection, or of every object; the ±1000 box for an empty scene. */
    FBox GetActiveSelectionBounds() const;
    /** Leaves File for the "Import Mesh" tool (accepting by itself unless bInteractive) and starts it;
        a message box "Mesh file {0} does not exist" when there is no such file. */
    void ImportMeshFile(const FString& File, bool bInteractive);

    // ---- Selection -------------------------------------------------------------------------------

    void SetSelection(const std::vector<UZVSceneObject*>& Objects);
    void SetSelected(UZVSceneObject* Object, bool bDeselect = false, bool bDeselectOthers = true);
    void SetSelectedObjects(const std::vector<UZVSceneObject*>& Objects, bool bDeselect = false, bool bDeselectOthers = true);
    void ToggleSelected(UZVSceneObject* Object);
    void SelectAll();
    void ClearSelection();
    void ClearElementOrMeshSelection();
    std::vector<UZVSceneObject*> GetSelection() const;
    bool HasSelection() const { return !SelectedSceneObjects.empty(); }
    UZVSceneObject* GetActiveSelectionTarget() const { return ActiveSelectionTarget.Get(); }

    /** Replaces the selection (highlights, element target) and sends OnSelectionModified; no record. */
    void SetSelectionInternal(const std::vector<UZVSceneObject*>& Objects);
    /** Adds or removes objects from the selection; true when it changed. Sends nothing. */
    bool ModifySelectionInternal(const std::vector<UZVSceneObject*>& Objects, bool bDeselect, bool bDeselectOthers);
    /** Bracket of a recorded selection change ("Selection Change"); no-ops without bEmit or interface. */
    void BeginSelectionChange(bool bEmit = true);
    void EndSelectionChange(bool bEmit = true);
    /** Releases the element-selection target unless it is Keep, recording a cleared selection. */
    void ClearElementSelectionExcept(UZVSceneObject* Keep);

    // ---- Scene file state ------------------------------------------------------------------------

    bool HaveActiveSceneFile() const { return CurrentSceneRepo != nullptr; }
    /** Without a store: false, "(Unsaved)", "(Unsaved)". bIsModified as IsSceneModified. */
    void GetSceneInfo(bool& bHaveActiveSceneFile, FString& CurrentFilename, FString& CurrentFilePath, bool& bIsModified) const;
    /** Remembers the history's position as the one the file holds (save, load, new scene). A save that
        could not store every object passes false: the scene then stays modified, so nothing is
        discarded later without a question. */
    void MarkSceneSaved(bool bEverythingStored = true);
    /** True when the history stands at another position than at the last save, load or new scene (by
        identity, not by count: an undo followed by another edit is a change), or when that save left
        objects out. */
    bool IsSceneModified() const;

    // ---- Deferred actions ------------------------------------------------------------------------

    /** Queues an action for the next frame, from any thread. A full queue refuses it: the action is
        not run, a warning is logged and false returned. */
    bool EnqueueDeferredAction(FDeferredAction Action);
    /** Runs the queued actions in order (actions queued meanwhile run in the same pass). */
    void RunDeferredActions();
    int32 GetNumDeferredActions() const;

    // ---- Materials and view settings -------------------------------------------------------------

    void LoadStandardMaterials();
    /** The cached instance for the description, made on first use; null for null or on failure. */
    UMaterialInstanceDynamic* FindOrCreateMaterialInstance(UZVMaterial* Material);
    /** A new instance that follows the view settings but is not cached. */
    UMaterialInstanceDynamic* CreateDerivedMaterialInstance(UZVMaterial* Material);
    void ReleaseDerivedMaterialInstance(UMaterialInstanceDynamic* Instance);
    /** Re-applies image and surface values to the cached instance (view switches untouched). */
    void UpdateMaterialInstance(UZVMaterial* Material);
    /** A transient BGRA8 texture of the image; null for an empty image. */
    static UTexture2D* CreateTextureFromImage(const FImage& Image);
    void ApplyViewSettingsToMaterials();
    void ApplyViewSettingsToObjects(const std::vector<UZVSceneObject*>& Objects);

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UMaterialInstanceDynamic> StandardMeshMaterial;
    TObjectPtr<UMaterialInstanceDynamic> StandardModelGridMaterial;
    TObjectPtr<UMaterialInstanceDynamic> SelectedMaterial;
    TObjectPtr<UMaterialInstanceDynamic> MeshSelectionMaterial;
    TObjectPtr<UMaterialInstanceDynamic> SectionPlaneMaterial;
    TObjectPtr<UMaterialInterface> WireframeMaterial;

    TMulticastDelegate<void(UZVSceneSubsystem*)> OnSceneModified;
    TMulticastDelegate<void(UZVSceneSubsystem*)> OnSelectionModified;

    /** The store of the open scene file (set by the scene file operations). */
    std::shared_ptr<SceneRepo> CurrentSceneRepo;
    /** The path of CurrentSceneRepo's file, kept with it by the scene file operations. */
    FString CurrentSceneFilePath;
    /** The history's scene position at the last save, load or new scene (none before the first). */
    std::optional<uint64> SavedScenePosition;
    /** True when the last save could not store every object. */
    bool bLastSaveLeftObjectsOut = false;

protected:
    FZVSceneTransactionsAPI* TransactionsAPI = nullptr;
    std::unordered_map<UZVMaterial*, TObjectPtr<UMaterialInstanceDynamic>> ZVMaterialToMID;
    std::vector<TObjectPtr<UMaterialInstanceDynamic>> TrackedDerivedMIDs;
    std::vector<TObjectPtr<UZVSceneObject>> SceneObjects;
    std::vector<TObjectPtr<UZVSceneObject>> SelectedSceneObjects;
    std::unique_ptr<FMeshSceneSelectionChange> PendingSelectionChange;
    TObjectPtr<UZVSceneObject> ActiveSelectionTarget;
    std::array<FDeferredAction, DeferredActionSlots> DeferredActions;
    int32 DeferredActionCount = 0;
    mutable FCriticalSection DeferredActionLock;

private:
    void MakeNameUnique(UZVSceneObject* Object) const;
    void AssignObjectID(UZVSceneObject* Object, int32 RequestedID) const;
    bool IsSelected(const UZVSceneObject* Object) const;
    void RemoveFromSelection(UZVSceneObject* Object);
    void DeselectObjectInternal(UZVSceneObject* Object);
    void SelectObjectInternal(UZVSceneObject* Object);
    void DeselectAllInternal();
    void TryEnableElementSelection();
    bool SelectionEquals(const std::vector<UZVSceneObject*>& Objects) const;
    void AppendRemoveRecord(UZVSceneObject* Object);
    /** Records the addition ("Add SceneObject") when the interface is set, then sends OnSceneModified. */
    void AppendAddRecordAndNotify(UZVSceneObject* Object);
    UMaterialInstanceDynamic* MakeDescriptionInstance(UZVMaterial* Material);
    void ApplyDescriptionToInstance(UZVMaterial* Material, UMaterialInstanceDynamic* Instance) const;
    void ForgetCachedInstances(UZVSceneObject* Object);
    /** The wireframe and vertex-colour switches on the standard, selected and selection materials. */
    void ApplyViewSwitchesToStandardMaterials(float Wireframe, float VertexColor);
};

namespace ZV
{
/** The selection highlight of the process-wide scene; call only after start-up set the instance. */
UMaterialInterface* GetSceneSelectedMaterial();
/** Queues an action on the process-wide scene; false when there is none or its queue is full. */
bool EnqueueSceneDeferredAction(UZVSceneSubsystem::FDeferredAction Action);
}
