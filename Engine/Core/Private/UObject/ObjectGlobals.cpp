/*
 * Implements the global functions that create, find, load, collect and copy objects, mostly on top
 * of FObjectRegistry. Creation settles the class, outer and name first, then constructs, loads
 * config and calls PostInitProperties. Finding by path tries the path as given, then its
 * redirected form, and loading falls back to the registered loaders when finding fails. Objects
 * created without an outer land in the transient package, where CollectGarbage later releases
 * those that nothing else holds.
 */
#include "UObject/ObjectGlobals.h"

#include "Logging/Log.h"
#include "ObjectRegistry.h"
#include "UObject/CoreRedirects.h"
#include "UObject/Reflection.h"

#include <algorithm>

DEFINE_LOG_CATEGORY_STATIC(LogObject, Log, All);

namespace ObjectInternal
{
const FObjectInitializer* ExchangeInitializer(const FObjectInitializer* Initializer);
}

BEGIN_OBJECT_CLASS(UObject, "CoreUObject")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPackage, "CoreUObject")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UInterface, "CoreUObject")
    CLASS_FLAGS(CLASS_Interface | CLASS_Abstract)
END_OBJECT_CLASS()

namespace
{
// Walks from the package down one name at a time: "/Pkg.Door:Mesh" looks up the package "/Pkg",
// then "Door" in it, then "Mesh" in that. A path without a dot yields the package itself. Garbage
// or an object of the wrong class counts as not found.
UObject* FindByPath(UClass* Class, std::string_view Path)
{
    const size_t Dot = Path.find('.');
    const FString PackageName(Path.substr(0, Dot));
    UObject* Current = FObjectRegistry::Get().FindOrCreatePackage(*PackageName, false);
    if (!Current)
    {
        return nullptr;
    }
    if (Dot != std::string_view::npos)
    {
        std::string_view Rest = Path.substr(Dot + 1);
        while (Current && !Rest.empty())
        {
            const size_t Next = Rest.find_first_of(".:");
            Current = FObjectRegistry::Get().FindInner(Current, FName(Rest.substr(0, Next)));
            Rest = Next == std::string_view::npos ? std::string_view() : Rest.substr(Next + 1);
        }
    }
    if (!Current || Current->IsGarbage() || (Class && !Current->IsA(Class)))
    {
        return nullptr;
    }
    return Current;
}

UClass* FindClassByShortName(UClass* Class, std::string_view Name)
{
    // The search covers classes alone, so it can succeed only when the wanted type is UClass or
    // one of its bases.
    if (Class && !UClass::StaticClass()->IsChildOf(Class))
    {
        return nullptr;
    }
    std::vector<UClass*> Classes;
    FObjectRegistry::Get().GetClasses(Classes);
    for (UClass* Candidate : Classes)
    {
        if (Candidate->GetFName() == Name)
        {
            return Candidate;
        }
    }
    return nullptr;
}
}

UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
    if (!Class || Class->HasAnyClassFlags(CLASS_Abstract) || !Class->CanCreateInstances())
    {
        UE_LOG(LogObject, Error, "Cannot create an object of class %s", Class ? *Class->GetName() : "(null)");
        return nullptr;
    }
    if (!Outer)
    {
        Outer = GetTransientPackage();
    }
    FObjectRegistry& Registry = FObjectRegistry::Get();
    if (Name.IsNone())
    {
        Name = Registry.MakeUniqueName(Outer, Class, NAME_None);
    }
    else if (UObject* Existing = Registry.FindInner(Outer, Name))
    {
        UE_LOG(LogObject, Warning, "An object named %s already exists in %s; the new one gets a unique name",
               *Name.ToString(), *Outer->GetPathName());
        (void)Existing;
        // The taken name becomes the base, so a second "Door" ends up as something like "Door_0".
        Name = Registry.MakeUniqueName(Outer, Class, Name);
    }
    if (Class->HasAnyClassFlags(CLASS_Transient))
    {
        Flags = Flags | RF_Transient;
    }
    const FObjectInitializer Initializer(Class, Outer, Name, Flags);
    // The UObject constructor takes its class, outer, name and flags from this per-thread slot and
    // empties it. Putting the previous value back afterwards keeps a creation nested in another
    // from losing the first one's initializer.
    const FObjectInitializer* Previous = ObjectInternal::ExchangeInitializer(&Initializer);
    UObject* Object = Class->CreateInstance();
    ObjectInternal::ExchangeInitializer(Previous);
    if (!Object)
    {
        return nullptr;
    }
    if (Class->HasAnyClassFlags(CLASS_Config))
    {
        // Config values replace those the constructor set, and PostInitProperties then sees the
        // loaded ones.
        Object->LoadConfig();
    }
    Object->PostInitProperties();
    return Object;
}

FName MakeUniqueObjectName(UObject* Outer, UClass* Class, FName BaseName)
{
    return FObjectRegistry::Get().MakeUniqueName(Outer ? Outer : GetTransientPackage(), Class, BaseName);
}

UObject* StaticFindObject(UClass* Class, UObject* Outer, std::string_view NameOrPath)
{
    if (NameOrPath.empty())
    {
        return nullptr;
    }
    if (Outer)
    {
        UObject* Found = FObjectRegistry::Get().FindInner(Outer, FName(NameOrPath));
        return (Found && !Found->IsGarbage() && (!Class || Found->IsA(Class))) ? Found : nullptr;
    }
    if (NameOrPath.front() != '/')
    {
        return FindClassByShortName(Class, NameOrPath);
    }
    if (UObject* Found = FindByPath(Class, NameOrPath))
    {
        return Found;
    }
    const FString Redirected = FCoreRedirects::RedirectPath(FString(NameOrPath));
    // An unchanged path has already failed above, so it is not searched again.
    return Redirected == NameOrPath ? nullptr : FindByPath(Class, Redirected);
}

UObject* StaticLoadObject(UClass* Class, UObject* Outer, std::string_view Path)
{
    if (UObject* Found = StaticFindObject(Class, Outer, Path))
    {
        return Found;
    }
    // Loaders get the redirected path, and an object of the wrong class is treated as a failed
    // load.
    UObject* Loaded = FObjectRegistry::Get().RunLoaders(Class, FCoreRedirects::RedirectPath(FString(Path)));
    return (Loaded && (!Class || Loaded->IsA(Class))) ? Loaded : nullptr;
}

int32 AddObjectLoader(std::function<UObject*(UClass* Class, const FString& Path)> Loader)
{
    return FObjectRegistry::Get().AddLoader(std::move(Loader));
}

void RemoveObjectLoader(int32 LoaderId)
{
    FObjectRegistry::Get().RemoveLoader(LoaderId);
}

int32 CollectGarbage()
{
    UPackage* Transient = GetTransientPackage();
    int32 Released = 0;
    // Releasing an object can mark others as garbage or leave others unheld, so passes repeat
    // until one finds neither.
    while (true)
    {
        const int32 Marked = ReleaseMarkedObjects();
        Released += Marked;
        std::vector<UObject*> Inners;
        Transient->GetInners(Inners);
        std::vector<UObject*> Unheld;
        for (UObject* Object : Inners)
        {
            // A count of 1 is the transient package's own reference, meaning nobody else holds the
            // object.
            if (Object->GetRefCount() == 1 && !Object->IsRooted())
            {
                Unheld.push_back(Object);
            }
        }
        if (Unheld.empty() && Marked == 0)
        {
            return Released;
        }
        for (UObject* Object : Unheld)
        {
            // Detaching hands the package's reference to this loop, which must then release it;
            // false means the object was no longer in the list and there is no reference to drop.
            if (FObjectRegistry::Get().DetachFromOuter(Object))
            {
                Object->Release();
                ++Released;
            }
        }
    }
}

UPackage* GetTransientPackage()
{
    static UPackage* const Transient = CreatePackage("/Engine/Transient");
    return Transient;
}

UPackage* CreatePackage(const char* PackageName)
{
    return FObjectRegistry::Get().FindOrCreatePackage(PackageName, true);
}

UPackage* FindPackage(const char* PackageName)
{
    return FObjectRegistry::Get().FindOrCreatePackage(PackageName, false);
}

void GetAllClasses(std::vector<UClass*>& Out)
{
    FObjectRegistry::Get().GetClasses(Out);
}

void GetDerivedClasses(const UClass* Base, std::vector<UClass*>& Out, bool bRecursive)
{
    Out.clear();
    std::vector<UClass*> Classes;
    FObjectRegistry::Get().GetClasses(Classes);
    for (UClass* Candidate : Classes)
    {
        if (Candidate == Base)
        {
            continue;
        }
        if (bRecursive ? Candidate->IsChildOf(Base) : Candidate->GetSuperClass() == Base)
        {
            Out.push_back(Candidate);
        }
    }
}

void GetObjectsWithOuter(const UObject* Outer, std::vector<UObject*>& Out, bool bIncludeNested)
{
    Out.clear();
    if (!Outer)
    {
        return;
    }
    Outer->GetInners(Out);
    // Out grows while it is walked, so an index is used instead of an iterator, and inners of
    // inners are reached level by level. Nested is separate because GetInners overwrites its
    // argument.
    for (size_t Index = 0; bIncludeNested && Index < Out.size(); ++Index)
    {
        std::vector<UObject*> Nested;
        Out[Index]->GetInners(Nested);
        Out.insert(Out.end(), Nested.begin(), Nested.end());
    }
}

bool CopyReflectedProperties(UObject* Dest, const UObject* Source, const std::vector<FName>& ExcludedProperties)
{
    if (!Dest || !Source)
    {
        return false;
    }
    const UClass* Shared = nullptr;
    // One object's class must be the other's or a base of it, and the properties of that more
    // general class are copied. Two siblings with a common base do not qualify.
    if (Source->IsA(Dest->GetClass()))
    {
        Shared = Dest->GetClass();
    }
    else if (Dest->IsA(Source->GetClass()))
    {
        Shared = Source->GetClass();
    }
    if (!Shared)
    {
        return false;
    }
    for (const FProperty* Property : Shared->GetProperties())
    {
        if (std::find(ExcludedProperties.begin(), ExcludedProperties.end(), Property->GetFName()) ==
            ExcludedProperties.end())
        {
            Property->CopyCompleteValue_InContainer(Dest, Source);
        }
    }
    return true;
}

bool ResetToClassDefaults(UObject* Object, const std::vector<FName>& ExcludedProperties)
{
    if (!Object)
    {
        return false;
    }
    const UObject* Defaults = Object->GetClass()->GetDefaultObject();
    return Defaults && (Defaults == Object || CopyReflectedProperties(Object, Defaults, ExcludedProperties));
}
