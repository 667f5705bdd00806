#pragma once

// UObject: the base of every engine object. Objects are reference counted: the outer keeps an
// object alive until the object is marked as garbage (or destroyed) or the outer itself goes;
// TObjectPtr holds a strong reference, TWeakObjectPtr a weak one, and a raw pointer never owns.
// Create objects with NewObject (UObject/ObjectGlobals.h), never with new.

#include "Containers/String.h"
#include "UObject/Name.h"
#include "UObject/ObjectMacros.h"

#include <atomic>
#include <vector>

class UClass;
class UObject;
class UPackage;
class UWorld;

/** What NewObject hands to the constructor chain: the object's class, outer, name and flags. */
class FObjectInitializer
{
public:
    FObjectInitializer(UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags)
        : Class(InClass), Outer(InOuter), Name(InName), Flags(InFlags)
    {
    }
    /** The initializer of the object under construction on this thread. */
    static const FObjectInitializer& Get();

    UClass* GetClass() const { return Class; }
    UObject* GetOuter() const { return Outer; }
    FName GetName() const { return Name; }
    EObjectFlags GetFlags() const { return Flags; }

private:
    UClass* Class;
    UObject* Outer;
    FName Name;
    EObjectFlags Flags;
};

/** Shared between an object and its weak pointers; Object is cleared when the object is marked as garbage
    or destroyed. */
struct FWeakObjectControl
{
    std::atomic<UObject*> Object{nullptr};
    std::atomic<int32> References{1};
};

class UObject
{
public:
    using ThisClass = UObject;
    static UClass* StaticClass();

    UObject();
    explicit UObject(const FObjectInitializer& Initializer);
    UObject(const UObject&) = delete;
    UObject& operator=(const UObject&) = delete;
    virtual ~UObject();

    UClass* GetClass() const { return ClassPrivate ? ClassPrivate : GetStaticClassOfInstance(); }
    UObject* GetOuter() const { return OuterPrivate; }
    FName GetFName() const { return NamePrivate; }
    FString GetName() const { return NamePrivate.ToString(); }
    /** "/Package.Object:Sub.SubSub", the path FindObject resolves. */
    FString GetPathName() const;
    /** The package at the top of the outer chain. */
    UPackage* GetPackage() const;
    UPackage* GetOutermost() const { return GetPackage(); }
    template <typename T>
    T* GetTypedOuter() const;
    /** A number that no other live object has. */
    uint32 GetUniqueID() const { return UniqueId; }

    bool IsA(const UClass* Class) const;
    template <typename T>
    bool IsA() const { return IsA(T::StaticClass()); }

    EObjectFlags GetFlags() const { return EObjectFlags(Flags.load(std::memory_order_relaxed)); }
    void SetFlags(EObjectFlags NewFlags) { Flags.fetch_or(NewFlags, std::memory_order_relaxed); }
    void ClearFlags(EObjectFlags OldFlags) { Flags.fetch_and(~OldFlags, std::memory_order_relaxed); }
    bool HasAnyFlags(EObjectFlags Test) const { return (GetFlags() & Test) != 0; }
    bool HasAllFlags(EObjectFlags Test) const { return (GetFlags() & Test) == Test; }
    /** True for class default objects and archetypes. */
    bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }

    /** Marks the object destroyed: IsValid and weak pointers answer null from now on, its outer and the
        root let it go, and its own inners are marked too. It is destroyed at the next collection point
        (ReleaseMarkedObjects: the end of the frame, or CollectGarbage) or later, when the last strong
        reference goes; until then the memory stays, so code may still touch what it just marked. */
    void MarkAsGarbage();
    bool IsGarbage() const { return bGarbage.load(std::memory_order_acquire); }
    /** Same as IsGarbage: without a tracing collector, an object is unreachable once it is garbage. */
    bool IsUnreachable() const { return IsGarbage(); }
    /** Runs BeginDestroy once and marks the object as garbage. */
    void ConditionalBeginDestroy();
    bool HasBegunDestroy() const { return bBegunDestroy; }

    /** A root reference keeps the object alive whatever else lets it go. */
    void AddToRoot();
    void RemoveFromRoot();
    bool IsRooted() const { return bRooted; }

    /** Creates a subobject of this object (in a constructor, usually). */
    template <typename T>
    T* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false);

    /** Moves the object to a new outer and/or name (null keeps the current one); false when the name is
        taken in the new outer. */
    bool Rename(const char* NewName = nullptr, UObject* NewOuter = nullptr);

    /** Called after construction (and after config is loaded) by NewObject. */
    virtual void PostInitProperties() {}
    /** Called by code that restores an object from saved data, after the data is in. */
    virtual void PostLoad() {}
    /** Called once, before the object is released; the object is still whole. */
    virtual void BeginDestroy() {}
    /** The world this object lives in, if any. */
    virtual UWorld* GetWorld() const { return nullptr; }
    /** Records the object for undo in editors; nothing here. Returns whether it was recorded. */
    virtual bool Modify(bool bAlwaysMarkDirty = true) { (void)bAlwaysMarkDirty; return false; }

    /** Writes the config-flagged properties to the class's config file (the section named after the class
        path) and saves the file. */
    void SaveConfig();
    /** Reads the config-flagged properties that the class's config file holds; others keep their values. */
    void LoadConfig();

    /** Strong-reference counting; TObjectPtr does this. Release may destroy the object. */
    void AddRef() const { RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int32 GetRefCount() const { return RefCount.load(std::memory_order_relaxed); }
    /** The weak-reference block, made on first use; the caller gets one reference to it. */
    FWeakObjectControl* AcquireWeakControl() const;

    /** The objects whose outer is this one. */
    void GetInners(std::vector<UObject*>& Out) const;

protected:
    /** Backs GetClass for objects made before their class's metadata existed; OBJECT_BODY overrides it. */
    virtual UClass* GetStaticClassOfInstance() const;

private:
    friend class FObjectRegistry;

    void InitFromInitializer(const FObjectInitializer* Initializer);
    void DestroyNow() const;

    UClass* ClassPrivate = nullptr;
    UObject* OuterPrivate = nullptr;
    FName NamePrivate;
    std::atomic<uint32> Flags{RF_NoFlags};
    mutable std::atomic<int32> RefCount{0};
    mutable std::atomic<FWeakObjectControl*> WeakControl{nullptr};
    std::atomic<bool> bGarbage{false};
    bool bRooted = false;
    bool bBegunDestroy = false;
    uint32 UniqueId = 0;
    int32 IndexInOuter = -1;
    std::vector<UObject*> Inners;  // each holds one reference, released when the inner is let go
};

/** Lets go of every object marked as garbage since the last call, destroying those that nothing else
    holds (and, in turn, what their destruction marks). Returns how many were let go. Game thread. */
int32 ReleaseMarkedObjects();

/** Non-null and not garbage. */
inline bool IsValid(const UObject* Object)
{
    return Object && !Object->IsGarbage();
}

template <typename T>
T* UObject::GetTypedOuter() const
{
    for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
    {
        if (Outer->IsA<T>())
        {
            return static_cast<T*>(Outer);
        }
    }
    return nullptr;
}
