#pragma once

// Making, finding, casting and releasing objects.

#include "UObject/Class.h"
#include "UObject/Package.h"

#include <type_traits>
#include <vector>

/** Makes an object of Class (a child of T's class) in Outer (the transient package when null). Name none
    picks a unique "ClassName_N"; a name already used in that outer gets a numeric suffix. The outer keeps
    the object alive. Null for abstract classes or a class that is not a T. */
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);

template <typename T>
T* NewObject(UObject* Outer = nullptr)
{
    return static_cast<T*>(StaticConstructObject(T::StaticClass(), Outer, NAME_None, RF_NoFlags));
}

template <typename T>
T* NewObject(UObject* Outer, UClass* Class, FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags)
{
    if (Class && !Class->IsChildOf(T::StaticClass()))
    {
        return nullptr;
    }
    return static_cast<T*>(StaticConstructObject(Class ? Class : T::StaticClass(), Outer, Name, Flags));
}

template <typename T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags)
{
    return static_cast<T*>(StaticConstructObject(T::StaticClass(), Outer, Name, Flags));
}

template <typename T>
T* UObject::CreateDefaultSubobject(FName SubobjectName, bool bTransient)
{
    const EObjectFlags SubFlags = RF_DefaultSubObject | (bTransient ? RF_Transient : RF_NoFlags) |
                                  (GetFlags() & (RF_ClassDefaultObject | RF_ArchetypeObject));
    return static_cast<T*>(StaticConstructObject(T::StaticClass(), this, SubobjectName, SubFlags));
}

/** "Name_N" that is free in Outer. */
FName MakeUniqueObjectName(UObject* Outer, UClass* Class, FName BaseName = NAME_None);

/** With an outer: its inner of that name. Without: a path "/Package.Object:Sub", following core
    redirects. Null when missing or not a Class. */
UObject* StaticFindObject(UClass* Class, UObject* Outer, std::string_view NameOrPath);
template <typename T>
T* FindObject(UObject* Outer, std::string_view NameOrPath)
{
    return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, NameOrPath));
}

/** Resolves a path to an object: a live object first, then the registered loaders (for content paths
    such as materials). Null when nothing provides it. */
UObject* StaticLoadObject(UClass* Class, UObject* Outer, std::string_view Path);
template <typename T>
T* LoadObject(UObject* Outer, std::string_view Path)
{
    return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Path));
}
/** A loader makes the object for a content path, or returns null. Loaders are asked in order of
    registration. Returns an id for RemoveObjectLoader. */
int32 AddObjectLoader(std::function<UObject*(UClass* Class, const FString& Path)> Loader);
void RemoveObjectLoader(int32 LoaderId);

/** Lets go of the objects marked as garbage (ReleaseMarkedObjects), then releases the transient package's
    objects that nothing but the package holds (repeatedly, since releasing one can free others). Rooted
    objects stay. Returns how many were released. */
int32 CollectGarbage();

template <typename T>
const T* GetDefault()
{
    return T::StaticClass()->template GetDefaultObject<T>();
}
template <typename T>
T* GetMutableDefault()
{
    return T::StaticClass()->template GetDefaultObject<T>();
}
template <typename T>
const T* GetDefault(UClass* Class)
{
    return Class ? static_cast<const T*>(Class->GetDefaultObject()) : nullptr;
}

/** Object classes: the object when it is a T. Other types (interfaces): a dynamic cast. */
template <typename T, typename From>
T* Cast(From* Object)
{
    if constexpr (std::is_base_of_v<UObject, T> && std::is_base_of_v<UObject, From>)
    {
        return (Object && Object->IsA(T::StaticClass())) ? static_cast<T*>(Object) : nullptr;
    }
    else
    {
        return dynamic_cast<T*>(Object);
    }
}
template <typename T, typename From>
const T* Cast(const From* Object)
{
    return Cast<T>(const_cast<From*>(Object));
}
template <typename T, typename From>
T* Cast(const TObjectPtr<From>& Object)
{
    return Cast<T>(Object.Get());
}
template <typename T, typename From>
T* CastChecked(From* Object);

/** Every registered class. */
void GetAllClasses(std::vector<UClass*>& Out);
/** Classes derived from Base (Base itself excluded); only direct children unless bRecursive. */
void GetDerivedClasses(const UClass* Base, std::vector<UClass*>& Out, bool bRecursive = true);
/** Objects whose outer is Outer (and their inners when bIncludeNested). */
void GetObjectsWithOuter(const UObject* Outer, std::vector<UObject*>& Out, bool bIncludeNested = true);

/** Copies every reflected property that both objects' classes have from Source to Dest, except the
    named ones. Source must be of Dest's class or a parent of it, or the other way round. False when
    the classes are unrelated. */
bool CopyReflectedProperties(UObject* Dest, const UObject* Source, const std::vector<FName>& ExcludedProperties = {});
/** Copies the class default object's reflected properties into Object, except the named ones. */
bool ResetToClassDefaults(UObject* Object, const std::vector<FName>& ExcludedProperties = {});

#include "Misc/Assertions.h"

template <typename T, typename From>
T* CastChecked(From* Object)
{
    T* Result = Cast<T>(Object);
    checkf(Result, "CastChecked to %s failed", typeid(T).name());
    return Result;
}
