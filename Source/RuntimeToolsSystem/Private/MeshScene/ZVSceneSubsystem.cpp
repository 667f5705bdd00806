/*
 * Keeps the list of scene objects and the operations on it: create, remove, restore, look up, pick
 * and frame. CreateDynamicMeshSO settles an object's name, ID and material before it joins
 * SceneObjects, then, if asked, appends a change record and broadcasts OnSceneModified. One
 * subsystem at a time is published through SetInstance and reached through GetInstance. Whether
 * the scene is modified follows from comparing the history position with the one noted at the last
 * save. Work from other code waits in a fixed, locked queue until RunDeferredActions is called.
 */
#include "MeshScene/ZVSceneSubsystem.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "Engine/World.h"
#include "Logging/Log.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <filesystem>

#define LOCTEXT_NAMESPACE "UZVSceneSubsystem"

BEGIN_OBJECT_CLASS(UZVSceneSubsystem, "RuntimeToolsSystem")
    OBJECT_PROPERTY(TargetWorld)
    OBJECT_PROPERTY(StandardMeshMaterial)
    OBJECT_PROPERTY(StandardModelGridMaterial)
    OBJECT_PROPERTY(SelectedMaterial)
    OBJECT_PROPERTY(MeshSelectionMaterial)
    OBJECT_PROPERTY(SectionPlaneMaterial)
    OBJECT_PROPERTY(WireframeMaterial)
    OBJECT_FUNCTION(DeleteSceneObject)
    OBJECT_FUNCTION(DeleteSelectedSceneObjects)
    OBJECT_FUNCTION(DeleteAllSceneObjects)
    OBJECT_FUNCTION(DuplicateSelectedSceneObjects)
    OBJECT_FUNCTION(GetAllObjects)
    OBJECT_FUNCTION(GetNumObjects)
    OBJECT_FUNCTION(FindSceneObjectByID)
    OBJECT_FUNCTION(FindNearestHitObject)
    OBJECT_FUNCTION(SetSelectedObjectsVisibility)
    OBJECT_FUNCTION(ShowAllObjects)
    OBJECT_FUNCTION(GetActiveSelectionBounds)
    OBJECT_FUNCTION(ImportMeshFile)
    OBJECT_FUNCTION(SetSelection)
    OBJECT_FUNCTION(SetSelected)
    OBJECT_FUNCTION(ToggleSelected)
    OBJECT_FUNCTION(SelectAll)
    OBJECT_FUNCTION(ClearSelection)
    OBJECT_FUNCTION(ClearElementOrMeshSelection)
    OBJECT_FUNCTION(GetSelection)
    OBJECT_FUNCTION(HasSelection)
    OBJECT_FUNCTION(HaveActiveSceneFile)
    OBJECT_FUNCTION(GetSceneInfo)
END_OBJECT_CLASS()

namespace
{
UZVSceneSubsystem* GSceneInstance = nullptr;

bool EqualsIgnoreCase(const FString& A, const FString& B)
{
    // Sizes are compared first because this form of std::equal reads as many characters from B as
    // A has. The casts matter too: tolower is undefined for negative char values, which bytes
    // above 127 can give.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}
}

UZVSceneSubsystem::UZVSceneSubsystem() = default;

void UZVSceneSubsystem::Deinitialize()
{
    // Only the published subsystem clears the pointer, so one that is torn down late does not
    // unpublish its successor.
    if (GSceneInstance == this)
    {
        GSceneInstance = nullptr;
    }
}

void UZVSceneSubsystem::SetInstance(UZVSceneSubsystem* Subsystem)
{
    // Published before the materials load, so code reached from LoadStandardMaterials already
    // finds this instance. Null withdraws the current one.
    GSceneInstance = Subsystem;
    if (Subsystem)
    {
        Subsystem->LoadStandardMaterials();
    }
}

UZVSceneSubsystem* UZVSceneSubsystem::GetInstance()
{
    return GSceneInstance;
}

void UZVSceneSubsystem::InitializeScene(UWorld* World, FZVSceneTransactionsAPI* InTransactionsAPI)
{
    TargetWorld = World;
    TransactionsAPI = InTransactionsAPI;
    // Actions queued before this point are discarded without running. Emptying each slot also
    // frees whatever its action captured.
    FScopeLock Lock(&DeferredActionLock);
    for (FDeferredAction& Action : DeferredActions)
    {
        Action = nullptr;
    }
    DeferredActionCount = 0;
}

// ---- Objects -------------------------------------------------------------------------------------

void UZVSceneSubsystem::MakeNameUnique(UZVSceneObject* Object) const
{
    // Object must not be in SceneObjects yet, or it would be compared with itself. A name whose
    // suffix is 0 or more is kept unless another object has the same base name, ignoring case, and
    // the same positive suffix.
    FZVSceneObjectName NewName = Object->GetName();
    int32 MaxSuffix = -1;
    bool bCollision = false;
    for (const TObjectPtr<UZVSceneObject>& Other : SceneObjects)
    {
        const FZVSceneObjectName OtherName = Other->GetName();
        if (EqualsIgnoreCase(OtherName.BaseName, NewName.BaseName))
        {
            MaxSuffix = std::max(MaxSuffix, OtherName.Suffix);
            bCollision = bCollision || (NewName.Suffix > 0 && NewName.Suffix == OtherName.Suffix);
        }
    }
    if (NewName.Suffix >= 0 && !bCollision)
    {
        return;
    }
    // Compares whole display texts, since different pairs can look alike: base "Part1" without a
    // suffix and base "Part" with suffix 1 both show "Part1".
    const auto IsTaken = [&](int32 Suffix) {
        const FString Display = FZVSceneObjectName{NewName.BaseName, Suffix}.GetDisplayText();
        return std::any_of(SceneObjects.begin(), SceneObjects.end(), [&](const TObjectPtr<UZVSceneObject>& Other) {
            return EqualsIgnoreCase(Other->GetName().GetDisplayText(), Display);
        });
    };
    // For a new "Part" with suffix -1 and no namesake this starts at 0, which shows plain "Part".
    // If a "Part" with suffix 0 exists it starts at 1, giving "Part1"; should that text be taken
    // as well, the loop moves on to 2.
    int32 Suffix = MaxSuffix + 1;
    while (IsTaken(Suffix))
    {
        ++Suffix;
    }
    Object->EditName([Suffix](FZVSceneObjectName& Name) { Name.Suffix = Suffix; });
}

void UZVSceneSubsystem::AssignObjectID(UZVSceneObject* Object, int32 RequestedID) const
{
    const auto IsUsed = [this](int32 ID) { return FindSceneObjectByID(ID) != nullptr; };
    // A requested ID wins only if it is positive and free. Restore passes -1 for version-1
    // records, which leads to the drawn ID below.
    if (RequestedID > 0 && !IsUsed(RequestedID))
    {
        Object->EditObjectID([RequestedID](int32& ID) { ID = RequestedID; });
        return;
    }
    Object->EditObjectID([&](int32& ID) {
        // Starts from the ID drawn at construction: if that is 5 and the scene already holds 5 and
        // 6, the object gets 7. Like MakeNameUnique, this needs the object to be outside
        // SceneObjects, or its own ID would count as used.
        while (IsUsed(ID))
        {
            ++ID;
        }
    });
}

UDynamicMeshSO* UZVSceneSubsystem::CreateDynamicMeshSO(const std::function<void(UDynamicMeshSO*)>& Initializer,
                                                       int32 RequestedID, bool bEmitChange)
{
    UDynamicMeshSO* Object = NewObject<UDynamicMeshSO>(this);
    if (Initializer)
    {
        // Runs first because it may set the name that MakeNameUnique then checks.
        Initializer(Object);
    }
    MakeNameUnique(Object);
    AssignObjectID(Object, RequestedID);
    // Applied after Initializer, so a caller with its own materials sets them on the returned
    // object, as SceneRepo's Restore does.
    Object->SetAllMaterials(StandardMeshMaterial.Get());
    ApplyViewSettingsToObjects({Object});
    SceneObjects.push_back(Object);
    if (bEmitChange)
    {
        AppendAddRecordAndNotify(Object);
    }
    return Object;
}

void UZVSceneSubsystem::AppendAddRecordAndNotify(UZVSceneObject* Object)
{
    // Without a transactions API no change is recorded, but listeners are still told.
    if (TransactionsAPI)
    {
        auto Change = std::make_unique<FAddRemoveSceneObjectChange>();
        Change->SceneObject = Object;
        Change->bAdded = true;
        TransactionsAPI->AppendChange(Object, std::move(Change), LOCTEXT("AddObjectChange", "Add SceneObject"), true);
    }
    OnSceneModified.Broadcast(this);
}

void UZVSceneSubsystem::ForgetCachedInstances(UZVSceneObject* Object)
{
    UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object);
    UZVMaterialSet* Set = Mesh ? Mesh->GetMaterialSet() : nullptr;
    if (!Set)
    {
        return;
    }
    for (const TObjectPtr<UZVMaterial>& Material : Set->Materials)
    {
        // Slots can be null: Restore leaves one for each material key it cannot find.
        if (Material)
        {
            ZVMaterialToMID.erase(Material.Get());
        }
    }
}

void UZVSceneSubsystem::RemoveSceneObject(UZVSceneObject* Object)
{
    // Comes before the null test, so a null argument still clears null entries from the list.
    std::erase_if(SceneObjects, [Object](const TObjectPtr<UZVSceneObject>& O) { return O.Get() == Object; });
    if (!Object)
    {
        return;
    }
    ForgetCachedInstances(Object);
    if (AActor* Actor = Object->GetActor())
    {
        // The components are unregistered rather than the actor destroyed, which lets
        // RestoreSceneObject register them again.
        Actor->UnregisterAllComponents(true);
    }
}

void UZVSceneSubsystem::RestoreSceneObject(UZVSceneObject* Object)
{
    if (!Object)
    {
        return;
    }
    // The object rejoins at the end of the list with the name and ID it already has; neither is
    // checked again here.
    SceneObjects.push_back(Object);
    if (AActor* Actor = Object->GetActor())
    {
        Actor->RegisterAllComponents();
    }
    // Taking the object out dropped its cached instances; it gets new ones that the view switches reach.
    UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object);
    if (UZVMaterialSet* Set = Mesh ? Mesh->GetMaterialSet() : nullptr)
    {
        Mesh->SetMaterialSet(Set);
    }
}

std::vector<UZVSceneObject*> UZVSceneSubsystem::GetAllObjects() const
{
    // A separate list of pointers, so callers can add or remove scene objects while walking it.
    return std::vector<UZVSceneObject*>(SceneObjects.begin(), SceneObjects.end());
}

bool UZVSceneSubsystem::ContainsObject(const UZVSceneObject* Object) const
{
    // Compares addresses only; Object itself is not dereferenced.
    return Object && std::any_of(SceneObjects.begin(), SceneObjects.end(),
                                 [Object](const TObjectPtr<UZVSceneObject>& O) { return O.Get() == Object; });
}

UZVSceneObject* UZVSceneSubsystem::FindSceneObjectByID(int32 ObjectID) const
{
    for (const TObjectPtr<UZVSceneObject>& Object : SceneObjects)
    {
        if (Object && Object->GetObjectID() == ObjectID)
        {
            return Object.Get();
        }
    }
    return nullptr;
}

UZVSceneObject* UZVSceneSubsystem::FindSceneObjectByActor(const AActor* Actor) const
{
    for (const TObjectPtr<UZVSceneObject>& Object : SceneObjects)
    {
        // Actor is tested because a null one would otherwise match the first object that has no
        // actor.
        if (Actor && Object && Object->GetActor() == Actor)
        {
            return Object.Get();
        }
    }
    return nullptr;
}

UZVSceneObject* UZVSceneSubsystem::FindNearestHitObject(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance)
{
    double BestDistance = 3.4028234663852886e38;
    UZVSceneObject* Best = nullptr;
    for (const TObjectPtr<UZVSceneObject>& Object : SceneObjects)
    {
        FZVHitResult Hit;
        if (!Object || !Object->IntersectRay(WorldRay, Hit, MaxDistance))
        {
            continue;
        }
        // Objects may measure along their own local ray; the world hit point is common ground.
        const double WorldDistance = FVector::Distance(WorldRay.Origin, Hit.HitPoint);
        // Strictly less, so of two equally distant hits the earlier object in the list wins.
        // OutHit is written only for a new best and keeps the caller's content when nothing is
        // hit.
        if (WorldDistance < BestDistance)
        {
            BestDistance = WorldDistance;
            OutHit = Hit;
            Best = Object.Get();
        }
    }
    return Best;
}

void UZVSceneSubsystem::ForEachDynamicMeshSO(const std::function<void(UDynamicMeshSO*)>& Callback) const
{
    // Walks the live list, so Callback must not add or remove scene objects; use GetAllObjects for
    // that.
    for (const TObjectPtr<UZVSceneObject>& Object : SceneObjects)
    {
        if (UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object.Get()))
        {
            Callback(Mesh);
        }
    }
}

void UZVSceneSubsystem::SetSelectedObjectsVisibility(bool bShow)
{
    for (const TObjectPtr<UZVSceneObject>& Object : SelectedSceneObjects)
    {
        Object->SetVisible(bShow);
    }
}

void UZVSceneSubsystem::ShowAllObjects()
{
    for (const TObjectPtr<UZVSceneObject>& Object : SceneObjects)
    {
        Object->SetVisible(true);
    }
}

FBox UZVSceneSubsystem::GetActiveSelectionBounds() const
{
    // No selection means the whole scene is framed; an empty scene gets a fixed box 2000 units
    // wide.
    const auto& Objects = SelectedSceneObjects.empty() ? SceneObjects : SelectedSceneObjects;
    if (Objects.empty())
    {
        return FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000));
    }
    FBox Bounds(ForceInit);
    for (const TObjectPtr<UZVSceneObject>& Object : Objects)
    {
        const FBox ObjectBounds = Object->GetBounds();
        // Objects without valid bounds are left out; if none has any, the returned box is itself
        // still invalid.
        if (ObjectBounds.IsValid)
        {
            Bounds += ObjectBounds;
        }
    }
    return Bounds;
}

// ---- Scene file state ----------------------------------------------------------------------------

void UZVSceneSubsystem::GetSceneInfo(bool& bHaveActiveSceneFile, FString& CurrentFilename, FString& CurrentFilePath,
                                     bool& bIsModified) const
{
    bIsModified = IsSceneModified();
    bHaveActiveSceneFile = HaveActiveSceneFile();
    if (!bHaveActiveSceneFile)
    {
        CurrentFilename = "(Unsaved)";
        CurrentFilePath = "(Unsaved)";
        return;
    }
    CurrentFilePath = CurrentSceneFilePath;
    // Drops the folder and only the last extension: "/a/part.v2.ext" gives "part.v2".
    CurrentFilename = std::filesystem::path(std::string(CurrentFilePath)).stem().string();
}

void UZVSceneSubsystem::MarkSceneSaved(bool bEverythingStored)
{
    FZVSceneTransactionsAPI* API = TransactionsAPI;
    SavedScenePosition = API ? API->GetHistoryManager()->GetScenePositionId() : 0;
    // Objects left out of the file keep the scene marked as modified, even though the position
    // matches.
    bLastSaveLeftObjectsOut = !bEverythingStored;
}

bool UZVSceneSubsystem::IsSceneModified() const
{
    const uint64 Current = TransactionsAPI ? TransactionsAPI->GetHistoryManager()->GetScenePositionId() : 0;
    // Saved at position 12, the scene counts as modified at 13 and as unmodified once the position
    // is 12 again. Without a transactions API the current position is taken as 0.
    return bLastSaveLeftObjectsOut || SavedScenePosition != Current;
}

// ---- Deferred actions ----------------------------------------------------------------------------

bool UZVSceneSubsystem::EnqueueDeferredAction(FDeferredAction Action)
{
    FScopeLock Lock(&DeferredActionLock);
    // A count equal to the limit is still accepted, so DeferredActions needs at least
    // MaxQueuedBeforeRefusal + 1 slots.
    if (DeferredActionCount > MaxQueuedBeforeRefusal)
    {
        // The table is fixed and callers may be on any thread: refuse loudly rather than grow or drop unseen.
        UE_LOG(LogTemp, Warning, "[UZVSceneSubsystem::EnqueueDeferredAction] queue full (%d actions), action refused",
               DeferredActionCount);
        return false;
    }
    DeferredActions[static_cast<size_t>(DeferredActionCount)] = std::move(Action);
    ++DeferredActionCount;
    return true;
}

void UZVSceneSubsystem::RunDeferredActions()
{
    // Held while the actions run, so another thread that enqueues waits until the whole batch is
    // done. Actions run in the order they were queued.
    FScopeLock Lock(&DeferredActionLock);
    for (int32 i = 0; i < DeferredActionCount; ++i)
    {
        // Moved out and its slot emptied before the call, so the captures are freed at the end of
        // each turn rather than lingering in the table.
        FDeferredAction Action = std::move(DeferredActions[static_cast<size_t>(i)]);
        DeferredActions[static_cast<size_t>(i)] = nullptr;
        if (Action)
        {
            Action();
        }
    }
    DeferredActionCount = 0;
}

int32 UZVSceneSubsystem::GetNumDeferredActions() const
{
    FScopeLock Lock(&DeferredActionLock);
    return DeferredActionCount;
}

bool ZV::EnqueueSceneDeferredAction(UZVSceneSubsystem::FDeferredAction Action)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    // False means the action will not run: either no scene is published or the queue refused it.
    return Scene && Scene->EnqueueDeferredAction(std::move(Action));
}

#undef LOCTEXT_NAMESPACE
