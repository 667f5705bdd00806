#pragma once

// TObjectPtr: a strong reference to an engine object. It works with forward-declared classes
// as long as the pointer is only copied or destroyed where the class is incomplete.

#include "UObject/Object.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

template <typename T>
class TObjectPtr
{
public:
    using ElementType = T;

    TObjectPtr() = default;
    TObjectPtr(std::nullptr_t) {}
    TObjectPtr(T* Object) : Handle(ToObject(Object)) { AddRef(); }
    TObjectPtr(const TObjectPtr& Other) : Handle(Other.Handle) { AddRef(); }
    TObjectPtr(TObjectPtr&& Other) noexcept : Handle(std::exchange(Other.Handle, nullptr)) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    TObjectPtr(const TObjectPtr<U>& Other) : Handle(ToObject(static_cast<T*>(Other.Get())))
    {
        AddRef();
    }
    ~TObjectPtr() { ReleaseHandle(); }

    TObjectPtr& operator=(const TObjectPtr& Other)
    {
        TObjectPtr Copy(Other);
        Swap(Copy);
        return *this;
    }
    TObjectPtr& operator=(TObjectPtr&& Other) noexcept
    {
        TObjectPtr Moved(std::move(Other));
        Swap(Moved);
        return *this;
    }
    TObjectPtr& operator=(T* Object)
    {
        TObjectPtr Copy(Object);
        Swap(Copy);
        return *this;
    }
    TObjectPtr& operator=(std::nullptr_t)
    {
        ReleaseHandle();
        return *this;
    }

    T* Get() const { return Handle ? static_cast<T*>(Handle) : nullptr; }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Handle != nullptr; }
    /** The object as UObject without needing T to be complete. */
    UObject* GetObject() const { return Handle; }

    void Reset() { ReleaseHandle(); }
    void Swap(TObjectPtr& Other) noexcept { std::swap(Handle, Other.Handle); }

    friend bool operator==(const TObjectPtr& A, const TObjectPtr& B) { return A.Handle == B.Handle; }
    friend bool operator==(const TObjectPtr& A, std::nullptr_t) { return A.Handle == nullptr; }
    friend bool operator==(const TObjectPtr& A, const T* B) { return A.Get() == B; }
    // An exact match for a plain pointer, so that no compiler weighs it against the conversion to T*.
    friend bool operator==(const TObjectPtr& A, T* B) { return A.Get() == B; }

private:
    static UObject* ToObject(T* Object) { return Object ? static_cast<UObject*>(Object) : nullptr; }
    void AddRef() const
    {
        if (Handle)
        {
            Handle->AddRef();
        }
    }
    void ReleaseHandle()
    {
        if (UObject* Old = std::exchange(Handle, nullptr))
        {
            Old->Release();
        }
    }

    UObject* Handle = nullptr;
};

template <typename T>
struct std::hash<TObjectPtr<T>>
{
    size_t operator()(const TObjectPtr<T>& Ptr) const noexcept { return std::hash<const void*>()(Ptr.GetObject()); }
};

/** The raw pointer of a TObjectPtr (or of a raw pointer). */
template <typename T>
T* ToRawPtr(const TObjectPtr<T>& Ptr)
{
    return Ptr.Get();
}
template <typename T>
T* ToRawPtr(T* Ptr)
{
    return Ptr;
}
