/*
 * Tracks an object through a counted control block instead of the object itself. Handles to one
 * object share its block and read its Object field, so they answer null together once that field
 * is null, while the block stays until its last reference is released. FWeakObjectPtr does the
 * counting; TWeakObjectPtr adds the type and forwards to it. Equality and hashing between handles
 * use the block's address, so neither changes when the object goes.
 */
#pragma once

// TWeakObjectPtr: a reference that does not keep its object alive and answers null once the
// object is marked as garbage or destroyed. Safe to copy and test from any thread.

#include "UObject/Object.h"

#include <functional>
#include <type_traits>
#include <utility>

class FWeakObjectPtr
{
public:
    FWeakObjectPtr() = default;
    FWeakObjectPtr(std::nullptr_t) {}
    // Adds no reference of its own, so the block must arrive already counted; the destructor gives
    // that count back.
    FWeakObjectPtr(const UObject* Object) : Control(Object ? Object->AcquireWeakControl() : nullptr) {}
    FWeakObjectPtr(const FWeakObjectPtr& Other) : Control(Other.Control) { AddRef(); }
    FWeakObjectPtr(FWeakObjectPtr&& Other) noexcept : Control(std::exchange(Other.Control, nullptr)) {}
    ~FWeakObjectPtr() { ReleaseControl(); }

    FWeakObjectPtr& operator=(const FWeakObjectPtr& Other)
    {
        // Taking the new reference before dropping the old one keeps self-assignment from freeing
        // the block; Copy releases the old one on leaving.
        FWeakObjectPtr Copy(Other);
        std::swap(Control, Copy.Control);
        return *this;
    }
    FWeakObjectPtr& operator=(FWeakObjectPtr&& Other) noexcept
    {
        FWeakObjectPtr Moved(std::move(Other));
        std::swap(Control, Moved.Control);
        return *this;
    }

    /** The object while it is alive and not garbage, else null. */
    UObject* Get() const { return Control ? Control->Object.load(std::memory_order_acquire) : nullptr; }
    bool IsValid() const { return Get() != nullptr; }
    /** True when it once pointed at an object that is gone now. */
    bool IsStale() const { return Control && !Get(); }
    void Reset() { ReleaseControl(); }

    /** Same object (or both never set). */
    bool HasSameObject(const FWeakObjectPtr& Other) const { return Control == Other.Control; }
    const void* GetControl() const { return Control; }

private:
    void AddRef() const
    {
        if (Control)
        {
            // Relaxed order is enough, since the handle being copied already holds a count and the
            // block cannot be freed meanwhile.
            Control->References.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void ReleaseControl()
    {
        if (FWeakObjectControl* Old = std::exchange(Control, nullptr))
        {
            // fetch_sub returns the count before the subtraction, so 1 means this was the last
            // reference.
            if (Old->References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                delete Old;
            }
        }
    }

    FWeakObjectControl* Control = nullptr;
};

template <typename T>
class TWeakObjectPtr
{
public:
    using ElementType = T;

    TWeakObjectPtr() = default;
    TWeakObjectPtr(std::nullptr_t) {}
    TWeakObjectPtr(const T* Object) : Weak(Object ? static_cast<const UObject*>(Object) : nullptr) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeak())
    {
    }

    TWeakObjectPtr& operator=(const T* Object)
    {
        Weak = FWeakObjectPtr(Object ? static_cast<const UObject*>(Object) : nullptr);
        return *this;
    }

    T* Get() const { return static_cast<T*>(Weak.Get()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsValid() const { return Weak.IsValid(); }
    bool IsStale() const { return Weak.IsStale(); }
    explicit operator bool() const { return IsValid(); }
    void Reset() { Weak.Reset(); }
    const FWeakObjectPtr& GetWeak() const { return Weak; }

    friend bool operator==(const TWeakObjectPtr& A, const TWeakObjectPtr& B) { return A.Weak.HasSameObject(B.Weak); }
    // Compares the live object, so a stale pointer equals a null T*, though it differs from a
    // never set TWeakObjectPtr.
    friend bool operator==(const TWeakObjectPtr& A, const T* B) { return A.Get() == B; }

private:
    FWeakObjectPtr Weak;
};

template <typename T>
struct std::hash<TWeakObjectPtr<T>>
{
    size_t operator()(const TWeakObjectPtr<T>& Ptr) const noexcept
    {
        return std::hash<const void*>()(Ptr.GetWeak().GetControl());
    }
};
