#pragma once

// FQKMeshmixerLink: the calls of the Meshmixer live link that the application's "Sync" menu makes:
// by default the live link over loopback UDP (MeshmixerAPI); tests stand in a fake Meshmixer.
// Every call comes on a worker thread: IsRunning from the availability probe, Read and Sync from
// the import and sync tasks (one at a time, never together with the probe).

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <functional>
#include <vector>

struct FQKMeshmixerLink
{
    /** True when a Meshmixer instance answers on the live-link port. */
    std::function<bool()> IsRunning;
    /** Reads the meshes of Meshmixer's objects (the selected ones, or the one SingleObjectID names
        when it is not negative) with their object ids and names, in three parallel arrays. */
    std::function<bool(bool bSelectedOnly, int32 SingleObjectID, std::vector<UE::Geometry::FDynamicMesh3>& OutMeshes,
                       std::vector<int32>& OutObjectIDs, std::vector<FString>& OutObjectNames)>
        Read;
    /** Replaces Meshmixer's object ObjectID by Mesh; OutNewObjectID is the object's id afterwards. */
    std::function<bool(const UE::Geometry::FDynamicMesh3& Mesh, int32 ObjectID, int32& OutNewObjectID)> Sync;
};
