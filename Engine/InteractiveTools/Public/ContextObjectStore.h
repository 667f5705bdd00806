#pragma once

// UContextObjectStore: objects that tools and gizmos look up by class (the object-creation
// interface, the gizmo view context, ...). A store may have a parent store that is searched when
// it holds nothing of the class itself.

#include "UObject/ObjectGlobals.h"

#include <vector>

class UContextObjectStore : public UObject
{
    OBJECT_BODY(UContextObjectStore, UObject)

    /** The first object of the class (or a subclass) here, else in the parent store; null when none. */
    UObject* FindContextByClass(UClass* Class) const;
    template <typename T>
    T* FindContext() const
    {
        return static_cast<T*>(FindContextByClass(T::StaticClass()));
    }
    /** Holds the object strongly; adding it again does nothing. False for null. */
    bool AddContextObject(UObject* Object);
    bool RemoveContextObject(UObject* Object);
    /** Removes the objects of the class (or a subclass) held here (not in the parent); returns whether any. */
    bool RemoveContextObjectsOfType(UClass* Class);
    template <typename T>
    bool RemoveContextObjectsOfType()
    {
        return RemoveContextObjectsOfType(T::StaticClass());
    }
    void Shutdown() { ContextObjects.clear(); }

    void SetParentStore(UContextObjectStore* Parent) { ParentStore = Parent; }
    UContextObjectStore* GetParentStore() const { return ParentStore; }

private:
    std::vector<TObjectPtr<UObject>> ContextObjects;
    TObjectPtr<UContextObjectStore> ParentStore;
};
