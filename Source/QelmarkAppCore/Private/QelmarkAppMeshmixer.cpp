// The application's side of the Meshmixer live link: the availability probe on a worker task, the
// links between scene objects and Meshmixer objects, and the import and sync commands of the "Sync"
// menu. An import or sync exchanges with Meshmixer on a worker task, one at a time, while the window
// keeps drawing and the message strip says that Meshmixer is being waited for; its result is applied
// on the game thread when it arrives, and dropped when the subsystem has ended meanwhile.

#include "QelmarkAppSubsystem.h"

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshmixerConnection.h"
#include "MeshmixerLiveMesh.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tasks/Task.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>

#define LOCTEXT_NAMESPACE "MeshimxerSync"

namespace
{
/** The live link over loopback UDP. */
FQKMeshmixerLink MakeLiveLink()
{
    FQKMeshmixerLink Link;
    Link.IsRunning = [] { return IsMeshmixerRunning(); };
    Link.Read = [](bool bSelectedOnly, int32 SingleObjectID, std::vector<UE::Geometry::FDynamicMesh3>& OutMeshes,
                   std::vector<int32>& OutObjectIDs, std::vector<FString>& OutObjectNames) {
        return ReadFromMeshmixer(OutMeshes, OutObjectIDs, OutObjectNames, bSelectedOnly, SingleObjectID);
    };
    Link.Sync = [](const UE::Geometry::FDynamicMesh3& Mesh, int32 ObjectID, int32& OutNewObjectID) {
        return SyncMeshToMeshmixer(Mesh, ObjectID, OutNewObjectID);
    };
    return Link;
}

std::mutex GLinkMutex;
FQKMeshmixerLink GMeshmixerLink = MakeLiveLink();

FQKMeshmixerLink CurrentLink()
{
    std::lock_guard<std::mutex> Guard(GLinkMutex);
    return GMeshmixerLink;
}

/** How often the waiting notice is put back on screen once the message strip let it expire. */
constexpr float NoticeCheckSeconds = 0.5f;

void PostWarning(const FText& Text)
{
    FZVToolMessages::Get().Post(Text, EToolMessageLevel::UserWarning);
}

/** "Count of Total" objects that failed, or nothing when none did. */
void WarnOfFailures(int32 Failed, int32 Total, const FText& Pattern)
{
    if (Failed > 0)
        PostWarning(FText::Format(Pattern, FText::AsNumber(int64(Failed)), FText::AsNumber(int64(Total))));
}
} // namespace

void UQelmarkAppSubsystem::SetMeshmixerLink(FQKMeshmixerLink Link)
{
    std::lock_guard<std::mutex> Guard(GLinkMutex);
    GMeshmixerLink = Link.IsRunning || Link.Read || Link.Sync ? std::move(Link) : MakeLiveLink();
}

void UQelmarkAppSubsystem::StartMeshmixerProbe()
{
    // One probe at a time: a slow answer must not pile up tasks behind it.
    if (MeshmixerState->bProbeRunning.exchange(true))
        return;
    std::function<bool()> IsRunning = CurrentLink().IsRunning;
    UE::Tasks::Launch("UpdateMeshmixerAvailableState", [State = MeshmixerState, IsRunning = std::move(IsRunning)] {
        {
            std::lock_guard<std::mutex> Guard(State->Lock);
            State->bAvailable.store(IsRunning && IsRunning(), std::memory_order_release);
        }
        State->bProbeRunning.store(false, std::memory_order_release);
    });
}

bool UQelmarkAppSubsystem::LaunchMeshmixerOperation(const FText& Notice, std::function<FMeshmixerApply()> Exchange)
{
    if (bMeshmixerOperationRunning)
    {
        PostWarning(LOCTEXT("MeshmixerBusy", "Still waiting for Meshmixer: try again once it has answered."));
        return false;
    }
    bMeshmixerOperationRunning = true;
    KeepMeshmixerNoticeShown(Notice);
    // The task holds no pointer to this subsystem: what it shares lives in MeshmixerState, and its
    // result reaches the subsystem through a weak reference, which is empty once the subsystem ended.
    TWeakObjectPtr<UQelmarkAppSubsystem> WeakThis(this);
    UE::Tasks::Launch(
        "MeshmixerOperation",
        [State = MeshmixerState, WeakThis, Exchange = std::move(Exchange)] {
            FMeshmixerApply Apply;
            try
            {
                std::lock_guard<std::mutex> Guard(State->Lock);
                Apply = Exchange();
            }
            catch (const std::exception&)
            {
                Apply = [](UQelmarkAppSubsystem&) { PostWarning(LOCTEXT("MeshmixerFailed", "The exchange with Meshmixer failed.")); };
            }
            AsyncTask(ENamedThreads::GameThread, [WeakThis, Apply = std::move(Apply)] {
                UQelmarkAppSubsystem* Self = WeakThis.Get();
                if (!Self)
                    return;
                Self->bMeshmixerOperationRunning = false;
                // The waiting notice is taken back before the outcome is said.
                FZVToolMessages::Get().Post(FText::GetEmpty(), EToolMessageLevel::UserNotification);
                if (Apply)
                    Apply(*Self);
            });
        },
        UE::Tasks::ETaskPriority::BackgroundNormal);
    return true;
}

void UQelmarkAppSubsystem::KeepMeshmixerNoticeShown(const FText& Notice)
{
    const FString Text = Notice.ToString();
    FZVToolMessages::Get().Post(Notice, EToolMessageLevel::UserNotification);
    TWeakObjectPtr<UQelmarkAppSubsystem> WeakThis(this);
    const uint32 Operation = ++MeshmixerOperationSerial;
    FTSTicker::GetCoreTicker().AddTicker("MeshmixerNotice", NoticeCheckSeconds, [WeakThis, Notice, Text, Operation](float) {
        // Ends with its own exchange: the next one has a notice (and a ticker) of its own.
        const UQelmarkAppSubsystem* Self = WeakThis.Get();
        if (!Self || !Self->bMeshmixerOperationRunning || Self->MeshmixerOperationSerial != Operation)
            return false;
        const std::deque<FZVToolMessage>& Shown = FZVToolMessages::Get().GetMessages();
        if (std::none_of(Shown.begin(), Shown.end(), [&](const FZVToolMessage& Message) { return Message.Text == Text; }))
            FZVToolMessages::Get().Post(Notice, EToolMessageLevel::UserNotification);
        return true;
    });
}

int32 UQelmarkAppSubsystem::GetMeshmixerObjectID(const UDynamicMeshSO* Object) const
{
    for (const FMeshmixerObjectLink& Link : MeshmixerLinks)
    {
        if (Link.Object.Get() == Object && Object)
            return Link.ObjectID;
    }
    return -1;
}

void UQelmarkAppSubsystem::SetMeshmixerObjectID(UDynamicMeshSO* Object, int32 ObjectID)
{
    std::erase_if(MeshmixerLinks, [Object](const FMeshmixerObjectLink& Link) { return !Link.Object.IsValid() || Link.Object.Get() == Object; });
    if (Object && ObjectID >= 0)
        MeshmixerLinks.push_back({Object, ObjectID});
}

void UQelmarkAppSubsystem::UpdateMeshmixerLinks()
{
    int32 Count = 0;
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) { Count += GetMeshmixerObjectID(Object) >= 0 ? 1 : 0; });
    bHaveMeshmixerLinkedObjects = Count > 0;
}

std::vector<UQelmarkAppSubsystem::FMeshmixerObjectLink> UQelmarkAppSubsystem::LinkedSceneObjects() const
{
    std::vector<FMeshmixerObjectLink> Linked;
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
            if (const int32 ObjectID = GetMeshmixerObjectID(Object); ObjectID >= 0)
                Linked.push_back({Object, ObjectID});
        });
    return Linked;
}

void UQelmarkAppSubsystem::ImportFromMeshmixer(bool bSelectedOnly)
{
    const FQKMeshmixerLink Link = CurrentLink();
    if (!UZVSceneSubsystem::GetInstance() || !Link.Read)
        return;
    LaunchMeshmixerOperation(LOCTEXT("MeshmixerImporting", "Importing from Meshmixer..."), [Link, bSelectedOnly]() -> FMeshmixerApply {
        std::vector<UE::Geometry::FDynamicMesh3> Meshes;
        std::vector<int32> ObjectIDs;
        std::vector<FString> Names;
        if (!Link.Read(bSelectedOnly, -1, Meshes, ObjectIDs, Names))
            Meshes.clear();
        return [Meshes = std::move(Meshes), ObjectIDs = std::move(ObjectIDs), Names = std::move(Names)](UQelmarkAppSubsystem& Self) mutable {
            Self.AddImportedObjects(Meshes, ObjectIDs, Names);
        };
    });
}

void UQelmarkAppSubsystem::AddImportedObjects(std::vector<UE::Geometry::FDynamicMesh3>& Meshes, const std::vector<int32>& ObjectIDs,
                                              const std::vector<FString>& Names)
{
    // An import unlinks everything imported before, whether or not it brought anything.
    MeshmixerLinks.clear();
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (Scene && Meshes.empty())
        PostWarning(LOCTEXT("MeshmixerNothingImported", "Meshmixer sent no meshes: nothing was imported."));
    UWorld* World = Scene ? Scene->TargetWorld.Get() : nullptr;
    for (size_t Index = 0; Scene && Index < Meshes.size(); ++Index)
    {
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
            [&](UDynamicMeshSO* New) { New->InitializeFromMovedMesh(World, std::move(Meshes[Index])); });
        if (!Object)
            continue;
        SetMeshmixerObjectID(Object, Index < ObjectIDs.size() ? ObjectIDs[Index] : -1);
        if (Index < Names.size() && !Names[Index].empty())
            Object->EditName([&](FZVSceneObjectName& Name) {
                Name.BaseName = Names[Index];
                Name.Suffix = -1;
            });
    }
    UpdateMeshmixerLinks();
}

void UQelmarkAppSubsystem::SyncFromMeshmixer()
{
    const FQKMeshmixerLink Link = CurrentLink();
    if (!UZVSceneSubsystem::GetInstance() || !Link.Read)
        return;
    std::vector<FMeshmixerObjectLink> Linked = LinkedSceneObjects();
    if (Linked.empty())
        return;
    LaunchMeshmixerOperation(LOCTEXT("MeshmixerReading", "Reading from Meshmixer..."), [Link, Linked = std::move(Linked)]() -> FMeshmixerApply {
        // Each object's mesh, or none for an object whose read failed or brought another count.
        std::vector<std::optional<UE::Geometry::FDynamicMesh3>> Read(Linked.size());
        for (size_t Index = 0; Index < Linked.size(); ++Index)
        {
            std::vector<UE::Geometry::FDynamicMesh3> Meshes;
            std::vector<int32> ObjectIDs;
            std::vector<FString> Names;
            if (Link.Read(false, Linked[Index].ObjectID, Meshes, ObjectIDs, Names) && Meshes.size() == 1)
                Read[Index] = std::move(Meshes[0]);
        }
        return [Linked, Read = std::move(Read)](UQelmarkAppSubsystem&) mutable {
            int32 Failed = 0;
            for (size_t Index = 0; Index < Linked.size(); ++Index)
            {
                UDynamicMeshSO* Object = Linked[Index].Object.Get();
                if (!Read[Index] || !Object)
                {
                    Failed += Read[Index] ? 0 : 1;
                    continue;
                }
                Object->EditMesh([&](UE::Geometry::FDynamicMesh3& Mesh) { Mesh = std::move(*Read[Index]); });
            }
            WarnOfFailures(Failed, int32(Linked.size()), LOCTEXT("MeshmixerReadFailed", "{0} of {1} objects could not be read from Meshmixer."));
        };
    });
}

void UQelmarkAppSubsystem::SyncToMeshmixer()
{
    const FQKMeshmixerLink Link = CurrentLink();
    if (!UZVSceneSubsystem::GetInstance() || !Link.Sync)
        return;
    // The meshes are copied now: the user may edit the objects while Meshmixer takes the copies.
    std::vector<FMeshmixerObjectLink> Linked = LinkedSceneObjects();
    if (Linked.empty())
        return;
    std::vector<UE::Geometry::FDynamicMesh3> Copies(Linked.size());
    for (size_t Index = 0; Index < Linked.size(); ++Index)
        Linked[Index].Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Copies[Index] = Mesh; });
    LaunchMeshmixerOperation(LOCTEXT("MeshmixerSending", "Sending to Meshmixer..."),
                             [Link, Linked = std::move(Linked), Copies = std::move(Copies)]() -> FMeshmixerApply {
                                 std::vector<int32> NewObjectIDs(Linked.size(), -1);
                                 for (size_t Index = 0; Index < Linked.size(); ++Index)
                                     if (!Link.Sync(Copies[Index], Linked[Index].ObjectID, NewObjectIDs[Index]))
                                         NewObjectIDs[Index] = -1;
                                 return [Linked, NewObjectIDs](UQelmarkAppSubsystem& Self) { Self.RelinkSyncedObjects(Linked, NewObjectIDs); };
                             });
}

void UQelmarkAppSubsystem::RelinkSyncedObjects(const std::vector<FMeshmixerObjectLink>& Linked, const std::vector<int32>& NewObjectIDs)
{
    int32 Failed = 0;
    for (size_t Index = 0; Index < Linked.size(); ++Index)
    {
        if (NewObjectIDs[Index] < 0)
            ++Failed;
        // An object deleted meanwhile has nothing left to link; a failed sync keeps the old link.
        else if (UDynamicMeshSO* Object = Linked[Index].Object.Get())
            SetMeshmixerObjectID(Object, NewObjectIDs[Index]);
    }
    WarnOfFailures(Failed, int32(Linked.size()), LOCTEXT("MeshmixerSyncFailed", "Meshmixer did not take {0} of {1} meshes."));
    UpdateMeshmixerLinks();
}

#undef LOCTEXT_NAMESPACE
