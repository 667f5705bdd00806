/*
 * Ties a call to an engine object and a function name, found either by a lookup among the class's
 * functions or through a method pointer. Both ways store a Call that is handed the target afresh,
 * from the weak pointer, each time it runs. The object and name together identify a binding, and
 * the multicast list uses that pair to detect duplicates and to remove. Unlike TMulticastDelegate
 * it gives out no handles, and its broadcasts pass over entries whose object is gone without
 * erasing them.
 */
#pragma once

// Dynamic delegates: bindings to an engine object and one of its functions, known by name, so
// that script-facing code can bind by name (BindUFunction, with the function registered through
// OBJECT_FUNCTION) or through AddDynamic / BindDynamic. They hold their object weakly.

#include "Delegates/Delegate.h"
#include "UObject/Class.h"

#include <tuple>

namespace DynamicDelegateDetail
{
/** "&UFoo::Bar" -> "Bar". */
FName FunctionNameFromText(const char* Text);
}

template <typename Signature>
class TScriptDelegate;

template <typename R, typename... Args>
class TScriptDelegate<R(Args...)>
{
public:
    /** Binds to a registered function of the object; false (unbound) when it has no function of that name
        and signature. */
    bool BindUFunction(UObject* Object, FName FunctionName)
    {
        // Unbinding first means that a failed bind leaves the delegate empty instead of keeping
        // its earlier target.
        Unbind();
        UFunction* Function = Object ? Object->GetClass()->FindFunctionByName(FunctionName) : nullptr;
        // Invoke gets the arguments through a pointer to a tuple, so the types have to be matched
        // before binding. They are compared in decayed form: void(const FString&, int32) is looked
        // for as void(FString, int32).
        if (!Function || !Function->template HasSignature<R(std::decay_t<Args>...)>())
        {
            return false;
        }
        WeakObject = Object;
        Name = FunctionName;
        Call = [Function](UObject* Target, Args... Arguments) -> R {
            // The tuple holds copies and nothing is copied back, so changes the function makes to
            // a reference argument do not reach the caller.
            std::tuple<std::decay_t<Args>...> Packed(Arguments...);
            if constexpr (std::is_void_v<R>)
            {
                Function->Invoke(Target, &Packed, nullptr);
            }
            else
            {
                R Result{};
                Function->Invoke(Target, &Packed, &Result);
                return Result;
            }
        };
        return true;
    }
    // Calls the method pointer directly, without a function lookup; the name only identifies the
    // binding. Target comes from the UserClass object stored here, which is what makes the
    // downcast valid.
    template <typename UserClass, typename Method>
    void Internal_BindDynamic(UserClass* Object, Method Function, FName FunctionName)
    {
        WeakObject = static_cast<UObject*>(Object);
        Name = FunctionName;
        Call = [Function](UObject* Target, Args... Arguments) -> R {
            return std::invoke(Function, static_cast<UserClass*>(Target), std::forward<Args>(Arguments)...);
        };
    }
    void Unbind()
    {
        WeakObject.Reset();
        Name = FName();
        Call = nullptr;
    }

    bool IsBound() const { return Call && WeakObject.IsValid(); }
    UObject* GetUObject() const { return WeakObject.Get(); }
    FName GetFunctionName() const { return Name; }
    bool IsBoundTo(const UObject* Object, FName FunctionName) const
    {
        return WeakObject.Get() == Object && Name == FunctionName;
    }

    R Execute(Args... Arguments) const
    {
        checkf(IsBound(), "Executing an unbound dynamic delegate");
        return Call(WeakObject.Get(), std::forward<Args>(Arguments)...);
    }
    bool ExecuteIfBound(Args... Arguments) const
        requires std::is_void_v<R>
    {
        if (!IsBound())
        {
            return false;
        }
        Call(WeakObject.Get(), std::forward<Args>(Arguments)...);
        return true;
    }

private:
    TWeakObjectPtr<UObject> WeakObject;
    FName Name;
    // Takes the target as a parameter instead of capturing it, so the delegate's own hold on the
    // object is only the weak one.
    std::function<R(UObject*, Args...)> Call;
};

template <typename Signature>
class TScriptMulticastDelegate;

template <typename... Args>
class TScriptMulticastDelegate<void(Args...)>
{
public:
    using FDelegate = TScriptDelegate<void(Args...)>;

    // No duplicate check: the same binding added twice fires twice, and a single Remove takes out
    // both.
    void Add(const FDelegate& Delegate) { Invocations.push_back(Delegate); }
    /** Adds unless the same object and function are bound already. */
    void AddUnique(const FDelegate& Delegate)
    {
        if (!Contains(Delegate.GetUObject(), Delegate.GetFunctionName()))
        {
            Add(Delegate);
        }
    }
    bool Contains(const UObject* Object, FName FunctionName) const
    {
        for (const FDelegate& Delegate : Invocations)
        {
            if (Delegate.IsBoundTo(Object, FunctionName))
            {
                return true;
            }
        }
        return false;
    }
    void Remove(const UObject* Object, FName FunctionName)
    {
        std::erase_if(Invocations, [&](const FDelegate& Delegate) { return Delegate.IsBoundTo(Object, FunctionName); });
    }
    void RemoveAll(const UObject* Object)
    {
        std::erase_if(Invocations, [&](const FDelegate& Delegate) { return Delegate.GetUObject() == Object; });
    }
    void Clear() { Invocations.clear(); }
    bool IsBound() const
    {
        for (const FDelegate& Delegate : Invocations)
        {
            if (Delegate.IsBound())
            {
                return true;
            }
        }
        return false;
    }

    // Goes through AddUnique, so repeating the call adds nothing. The method pointer is not
    // compared: &UBase::OnHit and &UDerived::OnHit on one object share the name OnHit, and the
    // second is ignored.
    template <typename UserClass, typename Method>
    void Internal_AddDynamic(UserClass* Object, Method Function, FName FunctionName)
    {
        FDelegate Delegate;
        Delegate.Internal_BindDynamic(Object, Function, FunctionName);
        AddUnique(Delegate);
    }
    // The method pointer is unused, since the object and the name are enough to find the binding.
    template <typename UserClass, typename Method>
    void Internal_RemoveDynamic(UserClass* Object, Method, FName FunctionName)
    {
        Remove(static_cast<const UObject*>(Object), FunctionName);
    }

    /** Calls each live binding; a snapshot is taken first, so changes during the broadcast apply next time. */
    void Broadcast(Args... Arguments) const
    {
        // A binding removed by an earlier callback still fires in this round, unlike in
        // TMulticastDelegate. One whose object has since gone does not, because ExecuteIfBound
        // tests it again.
        const std::vector<FDelegate> Snapshot = Invocations;
        for (const FDelegate& Delegate : Snapshot)
        {
            Delegate.ExecuteIfBound(Arguments...);
        }
    }

private:
    std::vector<FDelegate> Invocations;
};

// #Function passes on the argument's source text, so write the method out as &UFoo::Bar; a
// variable holding the pointer would supply the variable's own name instead.
#define BindDynamic(UserObject, Function) \
    Internal_BindDynamic(UserObject, Function, DynamicDelegateDetail::FunctionNameFromText(#Function))
#define AddDynamic(UserObject, Function) \
    Internal_AddDynamic(UserObject, Function, DynamicDelegateDetail::FunctionNameFromText(#Function))
#define RemoveDynamic(UserObject, Function) \
    Internal_RemoveDynamic(UserObject, Function, DynamicDelegateDetail::FunctionNameFromText(#Function))

// The parameter names N1, N2 and N3 are dropped in the expansion, so only the types tell one
// declared delegate from another.
#define DECLARE_DYNAMIC_DELEGATE(Name) using Name = TScriptDelegate<void()>
#define DECLARE_DYNAMIC_DELEGATE_OneParam(Name, T1, N1) using Name = TScriptDelegate<void(T1)>
#define DECLARE_DYNAMIC_DELEGATE_TwoParams(Name, T1, N1, T2, N2) using Name = TScriptDelegate<void(T1, T2)>
#define DECLARE_DYNAMIC_DELEGATE_RetVal(R, Name) using Name = TScriptDelegate<R()>
#define DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(R, Name, T1, N1) using Name = TScriptDelegate<R(T1)>
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name) using Name = TScriptMulticastDelegate<void()>
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1) using Name = TScriptMulticastDelegate<void(T1)>
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2) \
    using Name = TScriptMulticastDelegate<void(T1, T2)>
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(Name, T1, N1, T2, N2, T3, N3) \
    using Name = TScriptMulticastDelegate<void(T1, T2, T3)>
