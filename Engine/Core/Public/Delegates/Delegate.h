/*
 * Wraps callables of different kinds in one std::function, stored beside the data that tells
 * whether the target object still exists. The Create and Bind functions all end in the private
 * Bind, which allocates a new FBinding; IsBound reads its liveness data, and Execute and
 * ExecuteIfBound consult IsBound before they call. The multicast list keeps one entry per added
 * delegate, with a handle for removal. Removals only mark entries, and Compact erases them once no
 * broadcast is running, so a callback may add to or remove from the list that is calling it.
 */
#pragma once

// Delegates: TDelegate<R(Args...)> holds one binding, TMulticastDelegate<void(Args...)> a list
// of them. Bindings to an engine object (BindUObject, BindWeakLambda) or a shared pointer (BindSP)
// hold it weakly and stop firing once it is gone. Removing a binding, also from inside a
// broadcast, is safe: a binding removed during a broadcast does not fire later in it, and one
// added during a broadcast first fires in the next. Not thread-safe: use from one thread.

#include "Misc/Assertions.h"
#include "UObject/WeakObjectPtr.h"

#include <atomic>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

/** Identifies one binding of a multicast delegate (or of a ticker) for removal. */
class FDelegateHandle
{
public:
    enum EGenerateNewHandleType { GenerateNewHandle };

    // Id 0 means no binding; NextId starts at 1, so a generated handle differs from a default one.
    FDelegateHandle() = default;
    explicit FDelegateHandle(EGenerateNewHandleType) : Id(NextId()) {}

    bool IsValid() const { return Id != 0; }
    void Reset() { Id = 0; }
    bool operator==(const FDelegateHandle& Other) const = default;
    uint64 GetId() const { return Id; }

private:
    static uint64 NextId()
    {
        // One counter serves every delegate signature, so handles from different lists do not
        // collide. Relaxed order is enough because only the uniqueness of the number matters.
        static std::atomic<uint64> Counter{1};
        return Counter.fetch_add(1, std::memory_order_relaxed);
    }
    uint64 Id = 0;
};

template <typename Signature>
class TDelegate;

template <typename R, typename... Args>
class TDelegate<R(Args...)>
{
public:
    using FuncType = R(Args...);

    TDelegate() = default;

    template <typename F>
    static TDelegate CreateLambda(F&& Functor)
    {
        TDelegate Delegate;
        Delegate.BindLambda(std::forward<F>(Functor));
        return Delegate;
    }
    template <typename F, typename... Payload>
    static TDelegate CreateStatic(F Function, Payload... Vars)
    {
        TDelegate Delegate;
        Delegate.BindStatic(Function, std::move(Vars)...);
        return Delegate;
    }
    template <typename UserClass, typename Method, typename... Payload>
    static TDelegate CreateRaw(UserClass* Object, Method Function, Payload... Vars)
    {
        TDelegate Delegate;
        Delegate.BindRaw(Object, Function, std::move(Vars)...);
        return Delegate;
    }
    template <typename UserClass, typename Method, typename... Payload>
    static TDelegate CreateSP(const std::shared_ptr<UserClass>& Object, Method Function, Payload... Vars)
    {
        TDelegate Delegate;
        Delegate.BindSP(Object, Function, std::move(Vars)...);
        return Delegate;
    }
    template <typename UserClass, typename Method, typename... Payload>
    static TDelegate CreateUObject(UserClass* Object, Method Function, Payload... Vars)
    {
        TDelegate Delegate;
        Delegate.BindUObject(Object, Function, std::move(Vars)...);
        return Delegate;
    }
    template <typename F>
    static TDelegate CreateWeakLambda(const UObject* Object, F&& Functor)
    {
        TDelegate Delegate;
        Delegate.BindWeakLambda(Object, std::forward<F>(Functor));
        return Delegate;
    }
    // Functor does not receive Object, which only decides how long the binding lives. The nullptr
    // leaves UserObject empty, so RemoveAll does not match this binding; in a multicast list,
    // remove it by its handle.
    template <typename UserClass, typename F>
    static TDelegate CreateSPLambda(const std::shared_ptr<UserClass>& Object, F&& Functor)
    {
        TDelegate Delegate;
        Delegate.Bind(std::function<R(Args...)>(std::forward<F>(Functor)), std::weak_ptr<const void>(Object), nullptr);
        return Delegate;
    }

    // Nothing is tracked for a plain lambda: it counts as bound until unbound or replaced, so what
    // it captures by reference or pointer has to outlive it.
    template <typename F>
    void BindLambda(F&& Functor)
    {
        Bind(std::function<R(Args...)>(std::forward<F>(Functor)));
    }
    // Vars are copied into the closure and passed after the call's own arguments: with
    // TDelegate<void(int32)>, BindStatic(Print, 7) and then Execute(3) calls Print(3, 7).
    template <typename F, typename... Payload>
    void BindStatic(F Function, Payload... Vars)
    {
        Bind([Function, Vars...](Args... Arguments) -> R { return Function(std::forward<Args>(Arguments)..., Vars...); });
    }
    // Object is held as a plain pointer with no liveness check, so unbind before destroying it. It
    // is also recorded as UserObject, which lets RemoveAll(Object) find the binding.
    template <typename UserClass, typename Method, typename... Payload>
    void BindRaw(UserClass* Object, Method Function, Payload... Vars)
    {
        Bind(MakeCall(Object, Function, std::move(Vars)...), {}, Object);
    }
    /** The binding stops firing once the last shared owner of Object lets it go. */
    template <typename UserClass, typename Method, typename... Payload>
    void BindSP(const std::shared_ptr<UserClass>& Object, Method Function, Payload... Vars)
    {
        // The closure captures only the raw pointer; capturing the shared pointer instead would
        // keep Object alive for as long as the delegate is bound.
        Bind(MakeCall(Object.get(), Function, std::move(Vars)...), std::weak_ptr<const void>(Object), Object.get());
    }
    /** The binding stops firing once Object is garbage or destroyed. */
    template <typename UserClass, typename Method, typename... Payload>
    void BindUObject(UserClass* Object, Method Function, Payload... Vars)
    {
        // Bind comes first because it installs a fresh FBinding; setting the weak fields before it
        // would write to the previous binding, which copies of this delegate may share, or through
        // a null pointer.
        Bind(MakeCall(Object, Function, std::move(Vars)...), {}, static_cast<const UObject*>(Object));
        Binding->WeakObject = FWeakObjectPtr(static_cast<const UObject*>(Object));
        Binding->bHasObject = true;
    }
    template <typename F>
    void BindWeakLambda(const UObject* Object, F&& Functor)
    {
        Bind(std::function<R(Args...)>(std::forward<F>(Functor)), {}, Object);
        Binding->WeakObject = FWeakObjectPtr(Object);
        Binding->bHasObject = true;
    }
    void Unbind() { Binding.reset(); }

    /** Bound and, for weak bindings, its object still there. */
    bool IsBound() const
    {
        if (!Binding)
        {
            return false;
        }
        // The flags separate a binding that never had an object to watch from one whose object is
        // gone; only the second counts as unbound.
        if (Binding->bHasObject && !Binding->WeakObject.IsValid())
        {
            return false;
        }
        return !Binding->bHasShared || !Binding->WeakShared.expired();
    }
    /** True when bound to that object (raw, shared or engine object). */
    bool IsBoundToObject(const void* Object) const { return Binding && Object && Binding->UserObject == Object; }
    UObject* GetUObject() const { return Binding ? Binding->WeakObject.Get() : nullptr; }

    /** Calls the binding; it must be bound. */
    R Execute(Args... Arguments) const
    {
        checkf(IsBound(), "Executing an unbound delegate");
        // Keep the binding alive while it runs, in case the call rebinds or unbinds this delegate.
        const std::shared_ptr<FBinding> Keep = Binding;
        if constexpr (!std::is_void_v<R>)
        {
            if (Keep->bHasShared)
            {
                // Owning the object during the call keeps it alive even if the call releases the
                // last other owner.
                const std::shared_ptr<const void> Lock = Keep->WeakShared.lock();
                return Keep->Call(std::forward<Args>(Arguments)...);
            }
        }
        return Keep->Call(std::forward<Args>(Arguments)...);
    }
    /** Calls the binding when bound; returns whether it ran. */
    bool ExecuteIfBound(Args... Arguments) const
        requires std::is_void_v<R>
    {
        if (!IsBound())
        {
            // A missing or expired binding is an ordinary outcome here. The function exists only
            // for void signatures, since a skipped call would have no result to return.
            return false;
        }
        const std::shared_ptr<FBinding> Keep = Binding;
        const std::shared_ptr<const void> Lock = Keep->WeakShared.lock();
        Keep->Call(std::forward<Args>(Arguments)...);
        return true;
    }

private:
    struct FBinding
    {
        std::function<R(Args...)> Call;
        FWeakObjectPtr WeakObject;
        std::weak_ptr<const void> WeakShared;
        const void* UserObject = nullptr;
        bool bHasObject = false;
        bool bHasShared = false;
    };

    // std::invoke accepts a member function pointer or a callable that takes the object first.
    // AddRaw(Obj, &FFoo::Bar, 5) and then Broadcast(2) gives Obj->Bar(2, 5).
    template <typename UserClass, typename Method, typename... Payload>
    static std::function<R(Args...)> MakeCall(UserClass* Object, Method Function, Payload... Vars)
    {
        return [Object, Function, Vars...](Args... Arguments) -> R {
            return std::invoke(Function, Object, std::forward<Args>(Arguments)..., Vars...);
        };
    }

    void Bind(std::function<R(Args...)> Call, std::weak_ptr<const void> WeakShared = {}, const void* UserObject = nullptr)
    {
        auto Fresh = std::make_shared<FBinding>();
        Fresh->Call = std::move(Call);
        // Has to be read before the move on the next line, which empties WeakShared and would make
        // expired() true. The default argument is an empty weak pointer, so bindings without a
        // shared owner get false.
        Fresh->bHasShared = !WeakShared.expired();
        Fresh->WeakShared = std::move(WeakShared);
        Fresh->UserObject = UserObject;
        // Replacing the pointer rather than editing the old FBinding leaves other copies of this
        // delegate bound as they were.
        Binding = std::move(Fresh);
    }

    std::shared_ptr<FBinding> Binding;  // shared so that copies of a delegate are cheap
};

template <typename Signature>
class TMulticastDelegate;

template <typename... Args>
class TMulticastDelegate<void(Args...)>
{
public:
    using FDelegate = TDelegate<void(Args...)>;

    TMulticastDelegate() = default;
    // Copies get their own entries, so that removing from one leaves the other alone.
    TMulticastDelegate(const TMulticastDelegate& Other) { CopyFrom(Other); }
    TMulticastDelegate& operator=(const TMulticastDelegate& Other)
    {
        // Without this test, assigning a list to itself would clear the entries it is about to
        // copy.
        if (this != &Other)
        {
            Entries.clear();
            CopyFrom(Other);
        }
        return *this;
    }

    // Duplicates are kept: a delegate added twice fires twice and has two handles. An unbound
    // delegate gets a handle too, but the next effective Compact drops its entry.
    FDelegateHandle Add(const FDelegate& Delegate)
    {
        auto Entry = std::make_shared<FEntry>();
        Entry->Delegate = Delegate;
        Entry->Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
        Entries.push_back(Entry);
        return Entry->Handle;
    }
    template <typename F>
    FDelegateHandle AddLambda(F&& Functor)
    {
        return Add(FDelegate::CreateLambda(std::forward<F>(Functor)));
    }
    template <typename F, typename... Payload>
    FDelegateHandle AddStatic(F Function, Payload... Vars)
    {
        return Add(FDelegate::CreateStatic(Function, std::move(Vars)...));
    }
    template <typename UserClass, typename Method, typename... Payload>
    FDelegateHandle AddRaw(UserClass* Object, Method Function, Payload... Vars)
    {
        return Add(FDelegate::CreateRaw(Object, Function, std::move(Vars)...));
    }
    template <typename UserClass, typename Method, typename... Payload>
    FDelegateHandle AddSP(const std::shared_ptr<UserClass>& Object, Method Function, Payload... Vars)
    {
        return Add(FDelegate::CreateSP(Object, Function, std::move(Vars)...));
    }
    template <typename UserClass, typename Method, typename... Payload>
    FDelegateHandle AddUObject(UserClass* Object, Method Function, Payload... Vars)
    {
        return Add(FDelegate::CreateUObject(Object, Function, std::move(Vars)...));
    }
    template <typename F>
    FDelegateHandle AddWeakLambda(const UObject* Object, F&& Functor)
    {
        return Add(FDelegate::CreateWeakLambda(Object, std::forward<F>(Functor)));
    }

    /** Removes the binding; false when the handle names none. */
    bool Remove(FDelegateHandle Handle)
    {
        for (const std::shared_ptr<FEntry>& Entry : Entries)
        {
            if (!Entry->bRemoved && Entry->Handle == Handle)
            {
                Entry->bRemoved = true;
                // Compact may erase from the vector this loop walks, so the function has to return
                // straight after it.
                Compact();
                return true;
            }
        }
        return false;
    }
    /** Removes every binding to that object; returns how many. */
    int32 RemoveAll(const void* UserObject)
    {
        int32 Count = 0;
        for (const std::shared_ptr<FEntry>& Entry : Entries)
        {
            // Plain lambdas and static functions record no object and do not match, and a null
            // UserObject matches nothing. Liveness is ignored, so an expired binding to the object
            // is counted too.
            if (!Entry->bRemoved && Entry->Delegate.IsBoundToObject(UserObject))
            {
                Entry->bRemoved = true;
                ++Count;
            }
        }
        Compact();
        return Count;
    }
    // Marks instead of emptying the vector, since a broadcast may be indexing it; that broadcast
    // then skips the remaining entries.
    void Clear()
    {
        for (const std::shared_ptr<FEntry>& Entry : Entries)
        {
            Entry->bRemoved = true;
        }
        Compact();
    }

    /** At least one live binding. */
    bool IsBound() const
    {
        for (const std::shared_ptr<FEntry>& Entry : Entries)
        {
            if (!Entry->bRemoved && Entry->Delegate.IsBound())
            {
                return true;
            }
        }
        return false;
    }
    bool IsBoundToObject(const void* UserObject) const
    {
        for (const std::shared_ptr<FEntry>& Entry : Entries)
        {
            if (!Entry->bRemoved && Entry->Delegate.IsBoundToObject(UserObject))
            {
                return true;
            }
        }
        return false;
    }

    /** Calls every live binding in the order they were added. */
    void Broadcast(Args... Arguments) const
    {
        ++BroadcastDepth;
        // Fixing the count here leaves out entries added by callbacks. With three entries Count is
        // 3; if the second removes the third and adds a fourth, the third is skipped as marked,
        // the fourth at index 3 is not reached, and Compact erases the third afterwards.
        const size_t Count = Entries.size();
        for (size_t Index = 0; Index < Count; ++Index)
        {
            // A copy of the shared pointer, not a reference, because an Add inside the call may
            // reallocate the vector.
            const std::shared_ptr<FEntry> Entry = Entries[Index];
            if (!Entry->bRemoved)
            {
                // Passed as lvalues, not forwarded, because a move for one binding would leave
                // nothing for the next.
                Entry->Delegate.ExecuteIfBound(Arguments...);
            }
        }
        // Has to precede Compact, which does nothing at a depth above 0. A nested broadcast only
        // brings the depth down to 1, so the cleanup waits for the outermost one.
        --BroadcastDepth;
        const_cast<TMulticastDelegate*>(this)->Compact();
    }

private:
    struct FEntry
    {
        FDelegate Delegate;
        FDelegateHandle Handle;
        bool bRemoved = false;
    };

    void CopyFrom(const TMulticastDelegate& Other)
    {
        for (const std::shared_ptr<FEntry>& Entry : Other.Entries)
        {
            if (!Entry->bRemoved)
            {
                // The new entry keeps the old handle, so a handle obtained from the source list
                // also removes the binding from the copy.
                Entries.push_back(std::make_shared<FEntry>(*Entry));
            }
        }
    }

    // Entries leave the list only outside broadcasts, so that a broadcast's indices stay valid.
    void Compact()
    {
        if (BroadcastDepth == 0)
        {
            std::erase_if(Entries, [](const std::shared_ptr<FEntry>& Entry) {
                // Bindings whose object is gone are dropped here too, so removals and broadcasts
                // also clear out expired entries.
                return Entry->bRemoved || !Entry->Delegate.IsBound();
            });
        }
    }

    std::vector<std::shared_ptr<FEntry>> Entries;
    // Rises above 1 when a callback broadcasts the same list again. Copying leaves it out, so a
    // copy constructed during a broadcast starts at 0.
    mutable int32 BroadcastDepth = 0;
};

using FSimpleDelegate = TDelegate<void()>;
using FSimpleMulticastDelegate = TMulticastDelegate<void()>;

// These macros expand to aliases, so two names declared with the same parameters are one and the
// same type.
#define DECLARE_DELEGATE(Name) using Name = TDelegate<void()>
#define DECLARE_DELEGATE_OneParam(Name, T1) using Name = TDelegate<void(T1)>
#define DECLARE_DELEGATE_TwoParams(Name, T1, T2) using Name = TDelegate<void(T1, T2)>
#define DECLARE_DELEGATE_ThreeParams(Name, T1, T2, T3) using Name = TDelegate<void(T1, T2, T3)>
#define DECLARE_DELEGATE_FourParams(Name, T1, T2, T3, T4) using Name = TDelegate<void(T1, T2, T3, T4)>
#define DECLARE_DELEGATE_FiveParams(Name, T1, T2, T3, T4, T5) using Name = TDelegate<void(T1, T2, T3, T4, T5)>
// Delegates with a result have no ExecuteIfBound, so test IsBound before Execute.
#define DECLARE_DELEGATE_RetVal(R, Name) using Name = TDelegate<R()>
#define DECLARE_DELEGATE_RetVal_OneParam(R, Name, T1) using Name = TDelegate<R(T1)>
#define DECLARE_DELEGATE_RetVal_TwoParams(R, Name, T1, T2) using Name = TDelegate<R(T1, T2)>
#define DECLARE_DELEGATE_RetVal_ThreeParams(R, Name, T1, T2, T3) using Name = TDelegate<R(T1, T2, T3)>
#define DECLARE_MULTICAST_DELEGATE(Name) using Name = TMulticastDelegate<void()>
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, T1) using Name = TMulticastDelegate<void(T1)>
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, T1, T2) using Name = TMulticastDelegate<void(T1, T2)>
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, T1, T2, T3) using Name = TMulticastDelegate<void(T1, T2, T3)>
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, T1, T2, T3, T4) using Name = TMulticastDelegate<void(T1, T2, T3, T4)>
#define DECLARE_MULTICAST_DELEGATE_FiveParams(Name, T1, T2, T3, T4, T5) \
    using Name = TMulticastDelegate<void(T1, T2, T3, T4, T5)>
// Owner is not used in the expansion: an event is an ordinary multicast delegate that code outside
// the owner can broadcast too.
#define DECLARE_EVENT(Owner, Name) using Name = TMulticastDelegate<void()>
#define DECLARE_EVENT_OneParam(Owner, Name, T1) using Name = TMulticastDelegate<void(T1)>
#define DECLARE_EVENT_TwoParams(Owner, Name, T1, T2) using Name = TMulticastDelegate<void(T1, T2)>
#define DECLARE_EVENT_ThreeParams(Owner, Name, T1, T2, T3) using Name = TMulticastDelegate<void(T1, T2, T3)>
