#pragma once

// UInteractiveToolPropertySet: a tool's group of settings. It watches its own members for changes
// (polled at every tool tick) and saves or restores its values to a cache kept by the class
// default object, so that settings survive from one run of a tool to the next.

#include "CoreMinimal.h"
#include "UObject/ObjectGlobals.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class UInteractiveTool;

class UInteractiveToolPropertySet : public UObject
{
    OBJECT_BODY(UInteractiveToolPropertySet, UObject)

    /** Copies this set's reflected values into the cache entry named CacheIdentifier (made on first save).
        The cache belongs to the class, so every instance of the class shares it. */
    virtual void SaveProperties(UInteractiveTool* SaveFromTool, const FString& CacheIdentifier = FString());
    /** Copies the values saved under CacheIdentifier back into this set; without a saved entry nothing
        changes. */
    virtual void RestoreProperties(UInteractiveTool* RestoreToTool, const FString& CacheIdentifier = FString());

    /** Calls OnChanged with the new value whenever Value (a member of this set) differs from the value
        seen at the previous check. Returns the watcher's index. */
    template <typename T>
    int32 WatchProperty(const T& Value, std::function<void(T)> OnChanged);
    /** The same with a caller-supplied inequality, for types without operator==. */
    template <typename T>
    int32 WatchProperty(const T& Value, std::function<void(T)> OnChanged,
                        std::function<bool(const T&, const T&)> NotEqual);
    /** Runs every watcher (called by the tool at each tick). */
    void CheckAndUpdateWatched();
    /** Takes the current values as seen without calling any watcher, so that values written by code
        do not fire the change handlers. */
    void SilentUpdateWatched();
    /** The same for one watcher; false when the index names none. */
    bool SilentUpdateWatcherAtIndex(int32 WatcherIndex);
    int32 NumWatchers() const { return static_cast<int32>(Watchers.size()); }

    bool IsPropertySetEnabled() const { return bIsPropertySetEnabled; }
    void SetPropertySetEnabled(bool bEnabled) { bIsPropertySetEnabled = bEnabled; }

    /** The saved values of this class, by identifier; only the class default object's map is used. */
    std::map<FString, TObjectPtr<UInteractiveToolPropertySet>> CachedPropertiesMap;

private:
    struct FWatcher
    {
        std::function<void()> CheckAndUpdate;
        std::function<void()> SilentUpdate;
    };
    UInteractiveToolPropertySet* FindCachedProperties(const FString& CacheIdentifier, bool bCreateIfMissing);

    std::vector<FWatcher> Watchers;
    bool bIsPropertySetEnabled = true;
};

template <typename T>
int32 UInteractiveToolPropertySet::WatchProperty(const T& Value, std::function<void(T)> OnChanged)
{
    return WatchProperty<T>(Value, std::move(OnChanged), [](const T& A, const T& B) { return !(A == B); });
}

template <typename T>
int32 UInteractiveToolPropertySet::WatchProperty(const T& Value, std::function<void(T)> OnChanged,
                                                 std::function<bool(const T&, const T&)> NotEqual)
{
    auto Seen = std::make_shared<T>(Value);
    const T* Watched = &Value;
    FWatcher Watcher;
    Watcher.CheckAndUpdate = [Seen, Watched, OnChanged = std::move(OnChanged), NotEqual = std::move(NotEqual)] {
        if (NotEqual(*Watched, *Seen))
        {
            *Seen = *Watched;
            if (OnChanged)
            {
                OnChanged(*Seen);
            }
        }
    };
    Watcher.SilentUpdate = [Seen, Watched] { *Seen = *Watched; };
    Watchers.push_back(std::move(Watcher));
    return static_cast<int32>(Watchers.size()) - 1;
}
