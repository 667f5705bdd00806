#pragma once

// Soft references: an object path that resolves to the object while it is loaded.

#include "UObject/ObjectGlobals.h"

class FSoftObjectPath
{
public:
    FSoftObjectPath() = default;
    FSoftObjectPath(FString InPath) : Path(std::move(InPath)) {}
    FSoftObjectPath(const char* InPath) : Path(InPath) {}
    FSoftObjectPath(const UObject* Object) : Path(Object ? Object->GetPathName() : FString()) {}

    const FString& ToString() const { return Path; }
    bool IsNull() const { return Path.empty(); }
    bool IsValid() const { return !Path.empty(); }
    /** The live object at the path (core redirects followed), without loading anything. */
    UObject* ResolveObject() const { return Path.empty() ? nullptr : StaticFindObject(nullptr, nullptr, Path); }
    /** The object at the path, asking the object loaders when it is not live. */
    UObject* TryLoad() const { return Path.empty() ? nullptr : StaticLoadObject(UObject::StaticClass(), nullptr, Path); }
    void Reset() { Path.clear(); }

    bool operator==(const FSoftObjectPath& Other) const { return Path.Equals(Other.Path, ESearchCase::IgnoreCase); }

private:
    FString Path;
};

template <typename T>
class TSoftObjectPtr
{
public:
    TSoftObjectPtr() = default;
    TSoftObjectPtr(const FSoftObjectPath& InPath) : SoftPath(InPath) {}
    TSoftObjectPtr(const T* Object) : SoftPath(static_cast<const UObject*>(Object)) {}

    /** The live object when it is of class T. */
    T* Get() const { return Cast<T>(SoftPath.ResolveObject()); }
    T* LoadSynchronous() const { return Cast<T>(SoftPath.TryLoad()); }
    const FSoftObjectPath& ToSoftObjectPath() const { return SoftPath; }
    FString ToString() const { return SoftPath.ToString(); }
    bool IsNull() const { return SoftPath.IsNull(); }
    bool IsValid() const { return Get() != nullptr; }
    void Reset() { SoftPath.Reset(); }
    bool operator==(const TSoftObjectPtr& Other) const { return SoftPath == Other.SoftPath; }

private:
    FSoftObjectPath SoftPath;
};
