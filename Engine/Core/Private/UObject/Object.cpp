#include "UObject/Object.h"

#include "ObjectRegistry.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

#include <algorithm>
#include <mutex>

namespace
{
thread_local const FObjectInitializer* GCurrentInitializer = nullptr;
std::atomic<uint32> GNextUniqueId{1};

// Objects marked as garbage since the last collection point, each with one reference that keeps its
// memory until then (code may still touch an object in the frame it marked it), and one on its outer,
// so that an object's BeginDestroy still finds its outer whole, as when marking destroyed at once.
struct FMarkedObject
{
    UObject* Object;
    UObject* Outer;
};
std::mutex GMarkedMutex;
std::vector<FMarkedObject> GMarkedObjects;

void HoldUntilCollection(UObject* Object)
{
    Object->AddRef();
    // An outer with no references left is being destroyed (its inners go with it): nothing to hold.
    UObject* Outer = Object->GetOuter();
    if (Outer && Outer->GetRefCount() > 0)
    {
        Outer->AddRef();
    }
    else
    {
        Outer = nullptr;
    }
    std::lock_guard Lock(GMarkedMutex);
    GMarkedObjects.push_back(FMarkedObject{Object, Outer});
}

// Packages sit directly under the root; the first separator after a package is '.', the next ':'
// and deeper ones '.', so that "/Pkg.Obj:Sub.SubSub" reads like the paths saved data refers to.
const char* SeparatorBefore(size_t Depth)
{
    return Depth == 1 ? "." : (Depth == 2 ? ":" : ".");
}
}

namespace ObjectInternal
{
const FObjectInitializer* ExchangeInitializer(const FObjectInitializer* Initializer)
{
    return std::exchange(GCurrentInitializer, Initializer);
}
}

const FObjectInitializer& FObjectInitializer::Get()
{
    static const FObjectInitializer Empty(nullptr, nullptr, NAME_None, RF_NoFlags);
    return GCurrentInitializer ? *GCurrentInitializer : Empty;
}

UObject::UObject()
{
    InitFromInitializer(std::exchange(GCurrentInitializer, nullptr));
}

UObject::UObject(const FObjectInitializer&)
{
    InitFromInitializer(std::exchange(GCurrentInitializer, nullptr));
}

UObject::~UObject() = default;

void UObject::InitFromInitializer(const FObjectInitializer* Initializer)
{
    UniqueId = GNextUniqueId.fetch_add(1, std::memory_order_relaxed);
    if (!Initializer)
    {
        return;
    }
    ClassPrivate = Initializer->GetClass();
    OuterPrivate = Initializer->GetOuter();
    NamePrivate = Initializer->GetName();
    Flags.store(Initializer->GetFlags(), std::memory_order_relaxed);
    FObjectRegistry::Get().Register(this);
}

UClass* UObject::GetStaticClassOfInstance() const
{
    return UObject::StaticClass();
}

FString UObject::GetPathName() const
{
    std::vector<const UObject*> Chain;
    for (const UObject* Object = this; Object; Object = Object->GetOuter())
    {
        Chain.push_back(Object);
    }
    std::reverse(Chain.begin(), Chain.end());
    FString Path = Chain.front()->GetName();
    for (size_t Depth = 1; Depth < Chain.size(); ++Depth)
    {
        Path += SeparatorBefore(Depth);
        Path += Chain[Depth]->GetName();
    }
    return Path;
}

UPackage* UObject::GetPackage() const
{
    const UObject* Top = this;
    while (Top->GetOuter())
    {
        Top = Top->GetOuter();
    }
    return Cast<UPackage>(const_cast<UObject*>(Top));
}

bool UObject::IsA(const UClass* Class) const
{
    const UClass* Mine = GetClass();
    return Class && Mine && Mine->IsChildOf(Class);
}

void UObject::MarkAsGarbage()
{
    if (bGarbage.exchange(true, std::memory_order_acq_rel))
    {
        return;
    }
    if (FWeakObjectControl* Control = WeakControl.load(std::memory_order_acquire))
    {
        Control->Object.store(nullptr, std::memory_order_release);
    }
    // Keep ourselves alive while the inners and the outer let go, and until the next collection point.
    HoldUntilCollection(this);
    AddRef();
    std::vector<UObject*> InnersCopy;
    GetInners(InnersCopy);
    for (UObject* Inner : InnersCopy)
    {
        Inner->AddRef();
    }
    for (UObject* Inner : InnersCopy)
    {
        Inner->MarkAsGarbage();
        Inner->Release();
    }
    if (bRooted)
    {
        RemoveFromRoot();
    }
    if (FObjectRegistry::Get().DetachFromOuter(this))
    {
        Release();  // the outer's reference
    }
    Release();
}

int32 ReleaseMarkedObjects()
{
    int32 Released = 0;
    while (true)
    {
        std::vector<FMarkedObject> Batch;
        {
            std::lock_guard Lock(GMarkedMutex);
            Batch.swap(GMarkedObjects);
        }
        if (Batch.empty())
        {
            return Released;
        }
        // Latest first: an outer marks its inners after itself, and they went before it when marking
        // destroyed at once. Releasing one may mark others (BeginDestroy often does): the next batch.
        for (auto It = Batch.rbegin(); It != Batch.rend(); ++It)
        {
            It->Object->Release();
            if (It->Outer)
            {
                It->Outer->Release();
            }
        }
        Released += static_cast<int32>(Batch.size());
    }
}

void UObject::ConditionalBeginDestroy()
{
    if (!bBegunDestroy)
    {
        bBegunDestroy = true;
        BeginDestroy();
    }
    MarkAsGarbage();
}

void UObject::AddToRoot()
{
    std::lock_guard Lock(FObjectRegistry::Get().GetMutex());
    if (!bRooted)
    {
        bRooted = true;
        AddRef();
    }
}

void UObject::RemoveFromRoot()
{
    bool bWasRooted = false;
    {
        std::lock_guard Lock(FObjectRegistry::Get().GetMutex());
        bWasRooted = std::exchange(bRooted, false);
    }
    if (bWasRooted)
    {
        Release();
    }
}

bool UObject::Rename(const char* NewName, UObject* NewOuter)
{
    UObject* TargetOuter = NewOuter ? NewOuter : OuterPrivate;
    const FName TargetName = NewName ? FName(NewName) : NamePrivate;
    return FObjectRegistry::Get().Move(this, TargetOuter, TargetName);
}

void UObject::Release() const
{
    if (RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        DestroyNow();
    }
}

FWeakObjectControl* UObject::AcquireWeakControl() const
{
    FWeakObjectControl* Control = WeakControl.load(std::memory_order_acquire);
    if (!Control)
    {
        auto* Fresh = new FWeakObjectControl();
        Fresh->Object.store(IsGarbage() ? nullptr : const_cast<UObject*>(this), std::memory_order_release);
        if (WeakControl.compare_exchange_strong(Control, Fresh, std::memory_order_acq_rel))
        {
            Control = Fresh;
        }
        else
        {
            delete Fresh;
        }
    }
    Control->References.fetch_add(1, std::memory_order_relaxed);
    if (IsGarbage())
    {
        Control->Object.store(nullptr, std::memory_order_release);
    }
    return Control;
}

void UObject::GetInners(std::vector<UObject*>& Out) const
{
    std::lock_guard Lock(FObjectRegistry::Get().GetMutex());
    Out = Inners;
}

void UObject::DestroyNow() const
{
    UObject* Self = const_cast<UObject*>(this);
    if (!bBegunDestroy)
    {
        // BeginDestroy may take and drop references to the object; hold one meanwhile.
        Self->bBegunDestroy = true;
        AddRef();
        Self->BeginDestroy();
        if (RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        {
            return;  // someone kept it: it dies with their last reference
        }
    }
    if (FWeakObjectControl* Control = WeakControl.exchange(nullptr, std::memory_order_acq_rel))
    {
        Control->Object.store(nullptr, std::memory_order_release);
        if (Control->References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete Control;
        }
    }
    FObjectRegistry& Registry = FObjectRegistry::Get();
    Registry.Unregister(Self);

    // Inners held only by us go with us; the others live on in the transient package.
    std::vector<UObject*> Orphans;
    {
        std::lock_guard Lock(Registry.GetMutex());
        Orphans.swap(Self->Inners);
        for (UObject* Inner : Orphans)
        {
            Inner->IndexInOuter = -1;
        }
    }
    UPackage* Transient = Orphans.empty() ? nullptr : GetTransientPackage();
    for (UObject* Inner : Orphans)
    {
        if (Transient && Transient != Self && Inner->GetRefCount() > 1)
        {
            Registry.Move(Inner, Transient, Inner->GetFName());  // takes over the reference we held
        }
        else
        {
            Inner->Release();
        }
    }
    delete Self;
}
