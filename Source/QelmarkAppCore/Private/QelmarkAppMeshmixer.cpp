// The application's side of the Meshmixer live link: the availability probe on a worker task, the
// links between scene objects and Meshmixer objects, and the import and sync commands of the "Sync"
// menu. Imports and syncs wait for Meshmixer's answer on the game thread (the user asked for them);
// the probe never does.

#include "QelmarkAppSubsystem.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshmixerConnection.h"
#include "MeshmixerLiveMesh.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tasks/Task.h"

#include <algorithm>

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

void UQelmarkAppSubsystem::ImportFromMeshmixer(bool bSelectedOnly)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    const FQKMeshmixerLink Link = CurrentLink();
    if (!Scene || !Link.Read)
        return;
    std::lock_guard<std::mutex> Guard(MeshmixerState->Lock);
    MeshmixerLinks.clear();
    std::vector<UE::Geometry::FDynamicMesh3> Meshes;
    std::vector<int32> ObjectIDs;
    std::vector<FString> Names;
    if (!Link.Read(bSelectedOnly, -1, Meshes, ObjectIDs, Names))
    {
        UpdateMeshmixerLinks();
        return;
    }
    UWorld* World = Scene->TargetWorld.Get();
    for (size_t Index = 0; Index < Meshes.size(); ++Index)
    {
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* New) {
            New->InitializeFromMovedMesh(World, UE::Geometry::FDynamicMesh3(Meshes[Index]));
        });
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
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    const FQKMeshmixerLink Link = CurrentLink();
    if (!Scene || !Link.Read)
        return;
    std::lock_guard<std::mutex> Guard(MeshmixerState->Lock);
    Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
        const int32 ObjectID = GetMeshmixerObjectID(Object);
        if (ObjectID < 0)
            return;
        std::vector<UE::Geometry::FDynamicMesh3> Meshes;
        std::vector<int32> ObjectIDs;
        std::vector<FString> Names;
        if (Link.Read(false, ObjectID, Meshes, ObjectIDs, Names) && Meshes.size() == 1)
            Object->EditMesh([&](UE::Geometry::FDynamicMesh3& Mesh) { Mesh = std::move(Meshes[0]); });
    });
}

void UQelmarkAppSubsystem::SyncToMeshmixer()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    const FQKMeshmixerLink Link = CurrentLink();
    if (!Scene || !Link.Sync)
        return;
    std::lock_guard<std::mutex> Guard(MeshmixerState->Lock);
    Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
        const int32 ObjectID = GetMeshmixerObjectID(Object);
        if (ObjectID < 0)
            return;
        UE::Geometry::FDynamicMesh3 Copy;
        Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Copy = Mesh; });
        int32 NewObjectID = -1;
        if (Link.Sync(Copy, ObjectID, NewObjectID))
            SetMeshmixerObjectID(Object, NewObjectID);
    });
}
