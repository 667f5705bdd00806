/*
 * Keeps the process-wide tables of object names, classes and loaders under one recursive mutex, so
 * methods here can call each other while holding it. An object is found by its outer and the
 * comparison index of its name, and sits in its outer's Inners list with its position stored in
 * IndexInOuter. That membership carries one reference: Register takes it, Move passes it on and
 * DetachFromOuter hands it to the caller. Name entry, list position and the object's outer and
 * name fields must change together.
 */
#include "ObjectRegistry.h"

#include "Logging/Log.h"

#include <algorithm>

FObjectRegistry& FObjectRegistry::Get()
{
    static FObjectRegistry* Registry = new FObjectRegistry();  // never destroyed: objects may outlive statics
    return *Registry;
}

void FObjectRegistry::InsertIntoOuter(UObject* Object, UObject* Outer)
{
    Object->IndexInOuter = static_cast<int32>(Outer->Inners.size());
    Outer->Inners.push_back(Object);
}

void FObjectRegistry::Register(UObject* Object)
{
    std::lock_guard Lock(Mutex);
    Names[FKey{Object->OuterPrivate, Object->NamePrivate.GetComparisonIndex()}] = Object;
    if (Object->OuterPrivate)
    {
        Object->AddRef();
        InsertIntoOuter(Object, Object->OuterPrivate);
    }
}

bool FObjectRegistry::DetachFromOuter(UObject* Object)
{
    std::lock_guard Lock(Mutex);
    const FKey Key{Object->OuterPrivate, Object->NamePrivate.GetComparisonIndex()};
    const auto Found = Names.find(Key);
    // Another object may since have been registered under the same key; its entry must stay.
    if (Found != Names.end() && Found->second == Object)
    {
        Names.erase(Found);
    }
    UObject* Outer = Object->OuterPrivate;
    const int32 Index = Object->IndexInOuter;
    if (!Outer || Index < 0)
    {
        return false;
    }
    std::vector<UObject*>& List = Outer->Inners;
    // Fills the gap with the last element instead of shifting: removing B from [A, B, C, D] gives
    // [A, D, C], and D's index becomes 1. When the object is itself last, the reset to -1 below
    // must come after this.
    List[static_cast<size_t>(Index)] = List.back();
    List[static_cast<size_t>(Index)]->IndexInOuter = Index;
    List.pop_back();
    Object->IndexInOuter = -1;
    return true;
}

void FObjectRegistry::Unregister(UObject* Object)
{
    std::lock_guard Lock(Mutex);
    const auto Found = Names.find(FKey{Object->OuterPrivate, Object->NamePrivate.GetComparisonIndex()});
    if (Found != Names.end() && Found->second == Object)
    {
        Names.erase(Found);
    }
}

bool FObjectRegistry::Move(UObject* Object, UObject* NewOuter, FName NewName)
{
    std::lock_guard Lock(Mutex);
    // An orphan is in no inner list, like the inners DestroyNow has just cut loose. A name clash
    // gives it a new name, where the move of a listed object would fail.
    const bool bOrphan = Object->IndexInOuter < 0;
    if (!bOrphan && Object->IsGarbage())
    {
        return false;
    }
    UObject* Existing = FindInner(NewOuter, NewName);
    // Finding the object itself is no clash, which allows a rename that changes only case.
    if (Existing && Existing != Object)
    {
        if (!bOrphan)
        {
            return false;
        }
        NewName = MakeUniqueName(NewOuter, Object->GetClass(), NewName);
    }
    for (UObject* Walk = NewOuter; Walk; Walk = Walk->OuterPrivate)
    {
        if (Walk == Object)
        {
            return false;  // an object cannot be inside itself
        }
    }
    // Both branches erase the old name entry by the current outer and name, so they must run
    // before those fields change.
    if (!bOrphan)
    {
        DetachFromOuter(Object);  // keeps the reference, which moves to the new outer
    }
    else
    {
        Unregister(Object);
    }
    Object->OuterPrivate = NewOuter;
    Object->NamePrivate = NewName;
    Names[FKey{NewOuter, NewName.GetComparisonIndex()}] = Object;
    if (NewOuter)
    {
        InsertIntoOuter(Object, NewOuter);
    }
    return true;
}

UObject* FObjectRegistry::FindInner(const UObject* Outer, FName Name)
{
    std::lock_guard Lock(Mutex);
    const auto Found = Names.find(FKey{Outer, Name.GetComparisonIndex()});
    return Found == Names.end() ? nullptr : Found->second;
}

FName FObjectRegistry::MakeUniqueName(const UObject* Outer, const UClass* Class, FName BaseName)
{
    std::lock_guard Lock(Mutex);
    const FString Base = BaseName.IsNone() ? (Class ? Class->GetName() : FString("Object")) : BaseName.ToString();
    // The counter belongs to the class, not to the outer or base name, so numbers can skip within
    // an outer: Door_0 in one and Door_1 in the next.
    int32& Counter = NameCounters[Class];
    while (true)
    {
        const FName Candidate(FString::Printf("%s_%d", *Base, Counter++));
        if (!FindInner(Outer, Candidate))
        {
            return Candidate;
        }
    }
}

UPackage* FObjectRegistry::FindOrCreatePackage(const char* Name, bool bCreate)
{
    std::lock_guard Lock(Mutex);
    const FName PackageName(Name ? Name : "");
    if (PackageName.IsNone())
    {
        return nullptr;
    }
    if (UObject* Found = FindInner(nullptr, PackageName))
    {
        return static_cast<UPackage*>(Found);
    }
    if (!bCreate)
    {
        return nullptr;
    }
    UPackage* Package = new UPackage();
    AdoptInternalObject(Package, nullptr, PackageName, RF_Public);
    // A package has no outer to hold it, so the root flag and its reference keep it alive.
    Package->bRooted = true;
    Package->AddRef();
    return Package;
}

void FObjectRegistry::AddClass(UClass* Class)
{
    std::lock_guard Lock(Mutex);
    Classes.push_back(Class);
}

void FObjectRegistry::GetClasses(std::vector<UClass*>& Out)
{
    std::lock_guard Lock(Mutex);
    Out = Classes;
}

int32 FObjectRegistry::AddLoader(std::function<UObject*(UClass*, const FString&)> Loader)
{
    std::lock_guard Lock(Mutex);
    const int32 Id = NextLoaderId++;
    Loaders.emplace_back(Id, std::move(Loader));
    return Id;
}

void FObjectRegistry::RemoveLoader(int32 Id)
{
    std::lock_guard Lock(Mutex);
    std::erase_if(Loaders, [Id](const auto& Entry) { return Entry.first == Id; });
}

UObject* FObjectRegistry::RunLoaders(UClass* Class, const FString& Path)
{
    // Loaders run from a copy, outside the lock, so they may add or remove loaders and other
    // threads are not blocked meanwhile. The first non-null result wins.
    std::vector<std::function<UObject*(UClass*, const FString&)>> Copy;
    {
        std::lock_guard Lock(Mutex);
        for (const auto& Entry : Loaders)
        {
            Copy.push_back(Entry.second);
        }
    }
    for (const auto& Loader : Copy)
    {
        if (UObject* Loaded = Loader(Class, Path))
        {
            return Loaded;
        }
    }
    return nullptr;
}

void FObjectRegistry::AdoptInternalObject(UObject* Object, UObject* Outer, FName Name, EObjectFlags Flags)
{
    std::lock_guard Lock(Mutex);
    // Register builds its key from these fields, so they are set first.
    Object->OuterPrivate = Outer;
    Object->NamePrivate = Name;
    Object->Flags.store(Flags, std::memory_order_relaxed);
    Register(Object);
}
