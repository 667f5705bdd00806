#pragma once

// TScriptInterface<I>: an object together with its native interface I, as scripts pass interface
// values around. It holds the object strongly; the interface pointer is the object's I side, or
// null when the object does not implement I.

#include "UObject/ObjectPtr.h"

template <typename InterfaceType>
class TScriptInterface
{
public:
    TScriptInterface() = default;
    TScriptInterface(std::nullptr_t) {}
    /** Takes the object and looks up its I side. */
    template <typename ObjectType>
    TScriptInterface(ObjectType* Object) : ObjectPointer(Object), InterfacePointer(dynamic_cast<InterfaceType*>(Object))
    {
    }

    UObject* GetObject() const { return ObjectPointer.Get(); }
    InterfaceType* GetInterface() const { return InterfacePointer; }
    InterfaceType* operator->() const { return InterfacePointer; }
    InterfaceType& operator*() const { return *InterfacePointer; }
    explicit operator bool() const { return InterfacePointer != nullptr; }

    void SetObject(UObject* Object) { ObjectPointer = Object; }
    void SetInterface(InterfaceType* Interface) { InterfacePointer = Interface; }

    bool operator==(const TScriptInterface& Other) const { return GetObject() == Other.GetObject() && InterfacePointer == Other.InterfacePointer; }

private:
    TObjectPtr<UObject> ObjectPointer;
    InterfaceType* InterfacePointer = nullptr;
};
