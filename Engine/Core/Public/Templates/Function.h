/*
 * Each wrapper hides the callable's type behind a fixed signature. TUniqueFunction dispatches
 * through a virtual call on a heap-allocated holder, while TFunctionRef pairs the callable's
 * address with a function pointer that knows how to cast it back.
 */
#pragma once

// Two callable wrappers that std::function does not provide: TUniqueFunction owns a callable
// that may be move-only (a lambda holding a std::unique_ptr), TFunctionRef refers to a callable
// without owning or allocating (for loop bodies and visitors; it must not outlive the callable).

#include "CoreTypes.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <typename Signature>
class TUniqueFunction;

template <typename R, typename... Args>
class TUniqueFunction<R(Args...)>
{
public:
    TUniqueFunction() = default;
    TUniqueFunction(std::nullptr_t) {}
    // The callable is stored decayed and called as an lvalue, so that is the form the constraint
    // tests. Excluding the wrapper's own type stops it from nesting inside itself.
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, TUniqueFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    TUniqueFunction(F&& Callable) : Holder(std::make_unique<THolder<std::decay_t<F>>>(std::forward<F>(Callable)))
    {
    }
    TUniqueFunction(TUniqueFunction&&) noexcept = default;
    TUniqueFunction& operator=(TUniqueFunction&&) noexcept = default;

    // Requires IsSet: an empty wrapper has no holder to call. Although const, this may change the
    // callable's state, so mutable lambdas work.
    R operator()(Args... Arguments) const { return Holder->Call(std::forward<Args>(Arguments)...); }
    explicit operator bool() const { return Holder != nullptr; }
    bool IsSet() const { return Holder != nullptr; }
    void Reset() { Holder.reset(); }

private:
    struct IHolder
    {
        virtual ~IHolder() = default;
        virtual R Call(Args... Arguments) = 0;
    };
    template <typename F>
    struct THolder final : IHolder
    {
        explicit THolder(F&& In) : Callable(std::move(In)) {}
        // Instantiated only when an lvalue is passed, so move-only callables still compile.
        explicit THolder(const F& In) : Callable(In) {}
        R Call(Args... Arguments) override { return std::invoke(Callable, std::forward<Args>(Arguments)...); }
        F Callable;
    };
    std::unique_ptr<IHolder> Holder;
};

template <typename Signature>
class TFunctionRef;

template <typename R, typename... Args>
class TFunctionRef<R(Args...)>
{
public:
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, TFunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
    TFunctionRef(F&& Callable)
        : Object(const_cast<void*>(static_cast<const void*>(std::addressof(Callable)))),
          Thunk([](void* Target, Args... Arguments) -> R {
              // For a named const lambda of type L, F is const L&; the cast then yields const L*,
              // restoring the const removed for storage.
              return std::invoke(*static_cast<std::remove_reference_t<F>*>(Target), std::forward<Args>(Arguments)...);
          })
    {
    }

    R operator()(Args... Arguments) const { return Thunk(Object, std::forward<Args>(Arguments)...); }

private:
    void* Object;
    R (*Thunk)(void*, Args...);
};
