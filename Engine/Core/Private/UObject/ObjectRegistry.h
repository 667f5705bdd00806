#pragma once

// The process-wide bookkeeping of objects: names within outers, the class list, packages and
// loaders. Internal to EngineCore.

#include "UObject/ObjectGlobals.h"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class FObjectRegistry
{
public:
    static FObjectRegistry& Get();

    /** Enters a freshly constructed object under its outer and name; the outer takes a reference. */
    void Register(UObject* Object);
    /** Takes the object out of its outer's inner list; returns whether it was there (the caller then owns
        the outer's reference and must release it). */
    bool DetachFromOuter(UObject* Object);
    /** Removes the name entry of an object that is being destroyed. */
    void Unregister(UObject* Object);
    /** Moves an object (with the outer's reference) to a new outer and name. */
    bool Move(UObject* Object, UObject* NewOuter, FName NewName);

    UObject* FindInner(const UObject* Outer, FName Name);
    FName MakeUniqueName(const UObject* Outer, const UClass* Class, FName BaseName);
    UPackage* FindOrCreatePackage(const char* Name, bool bCreate);

    void AddClass(UClass* Class);
    void GetClasses(std::vector<UClass*>& Out);

    int32 AddLoader(std::function<UObject*(UClass*, const FString&)> Loader);
    void RemoveLoader(int32 Id);
    UObject* RunLoaders(UClass* Class, const FString& Path);

    /** Sets up an object made without NewObject (classes, packages, functions made during registration). */
    void AdoptInternalObject(UObject* Object, UObject* Outer, FName Name, EObjectFlags Flags);

    std::recursive_mutex& GetMutex() { return Mutex; }

private:
    struct FKey
    {
        const UObject* Outer;
        uint32 Name;
        bool operator==(const FKey& Other) const = default;
    };
    struct FKeyHash
    {
        size_t operator()(const FKey& Key) const noexcept
        {
            return std::hash<const void*>()(Key.Outer) ^ (std::hash<uint32>()(Key.Name) * 0x9E3779B97F4A7C15ull);
        }
    };

    void InsertIntoOuter(UObject* Object, UObject* Outer);

    std::recursive_mutex Mutex;
    std::unordered_map<FKey, UObject*, FKeyHash> Names;
    std::unordered_map<const UClass*, int32> NameCounters;
    std::vector<UClass*> Classes;
    std::vector<std::pair<int32, std::function<UObject*(UClass*, const FString&)>>> Loaders;
    int32 NextLoaderId = 1;
};
