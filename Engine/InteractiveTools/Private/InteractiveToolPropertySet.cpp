/*
 * Base for tool settings: saves and restores them between tool runs and detects changes through
 * watchers. Saved copies live in the CachedPropertiesMap of the class default object, keyed by
 * identifier, so instances of the same class share them. SaveProperties copies this object into
 * such an entry and RestoreProperties copies the entry back.
 */
#include "InteractiveToolPropertySet.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UInteractiveToolPropertySet, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(CachedPropertiesMap)
END_OBJECT_CLASS()

namespace
{
// The cache map is the class's own bookkeeping, never a setting to save or restore.
const std::vector<FName>& CacheExclusions()
{
    static const std::vector<FName> Exclusions{FName("CachedPropertiesMap")};
    return Exclusions;
}
}

UInteractiveToolPropertySet* UInteractiveToolPropertySet::FindCachedProperties(const FString& CacheIdentifier,
                                                                               bool bCreateIfMissing)
{
    UInteractiveToolPropertySet* Defaults = GetClass()->GetDefaultObject<UInteractiveToolPropertySet>();
    if (!Defaults)
    {
        return nullptr;
    }
    std::map<FString, TObjectPtr<UInteractiveToolPropertySet>>& Cache = Defaults->CachedPropertiesMap;
    const auto Found = Cache.find(CacheIdentifier);
    // An entry whose object is no longer valid counts as missing and is replaced when creation is
    // allowed.
    if (Found != Cache.end() && IsValid(Found->second))
    {
        return Found->second;
    }
    if (!bCreateIfMissing)
    {
        return nullptr;
    }
    // The default object is the outer, and GetClass() gives the copy the derived type, so
    // properties added by that type are cached too.
    UInteractiveToolPropertySet* Cached = NewObject<UInteractiveToolPropertySet>(Defaults, GetClass());
    Cache[CacheIdentifier] = Cached;
    return Cached;
}

void UInteractiveToolPropertySet::SaveProperties(UInteractiveTool* SaveFromTool, const FString& CacheIdentifier)
{
    (void)SaveFromTool;
    if (IsTemplate())
    {
        return;
    }
    if (UInteractiveToolPropertySet* Cached = FindCachedProperties(CacheIdentifier, true))
    {
        CopyReflectedProperties(Cached, this, CacheExclusions());
    }
}

void UInteractiveToolPropertySet::RestoreProperties(UInteractiveTool* RestoreToTool, const FString& CacheIdentifier)
{
    (void)RestoreToTool;
    if (IsTemplate())
    {
        return;
    }
    // Without an earlier save nothing is copied and the current values stay.
    if (UInteractiveToolPropertySet* Cached = FindCachedProperties(CacheIdentifier, false))
    {
        CopyReflectedProperties(this, Cached, CacheExclusions());
    }
}

void UInteractiveToolPropertySet::CheckAndUpdateWatched()
{
    // By index: a callback may add watchers.
    for (size_t Index = 0; Index < Watchers.size(); ++Index)
    {
        // Copied before the call, since adding a watcher may move the list's storage and destroy
        // the function that is running.
        const std::function<void()> Check = Watchers[Index].CheckAndUpdate;
        Check();
    }
}

void UInteractiveToolPropertySet::SilentUpdateWatched()
{
    for (const FWatcher& Watcher : Watchers)
    {
        Watcher.SilentUpdate();
    }
}

bool UInteractiveToolPropertySet::SilentUpdateWatcherAtIndex(int32 WatcherIndex)
{
    if (WatcherIndex < 0 || WatcherIndex >= NumWatchers())
    {
        return false;
    }
    Watchers[static_cast<size_t>(WatcherIndex)].SilentUpdate();
    return true;
}
