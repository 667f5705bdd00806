/*
 * Holds shared objects that are looked up by class. A lookup goes through this store's own objects
 * in the order they were added, then on to the parent store; adding and removing touch only this
 * store.
 */
#include "ContextObjectStore.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UContextObjectStore, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ContextObjects)
    OBJECT_PROPERTY(ParentStore)
END_OBJECT_CLASS()

UObject* UContextObjectStore::FindContextByClass(UClass* Class) const
{
    for (const TObjectPtr<UObject>& Object : ContextObjects)
    {
        // Objects marked as garbage are passed over even while still listed. A subclass also
        // matches, so the earliest added match wins.
        if (IsValid(Object) && Object->IsA(Class))
        {
            return Object;
        }
    }
    return ParentStore ? ParentStore->FindContextByClass(Class) : nullptr;
}

bool UContextObjectStore::AddContextObject(UObject* Object)
{
    if (!Object)
    {
        return false;
    }
    if (std::find(ContextObjects.begin(), ContextObjects.end(), Object) == ContextObjects.end())
    {
        ContextObjects.emplace_back(Object);
    }
    // Also true when the object was already present, which keeps a single entry.
    return true;
}

bool UContextObjectStore::RemoveContextObject(UObject* Object)
{
    return std::erase(ContextObjects, TObjectPtr<UObject>(Object)) > 0;
}

bool UContextObjectStore::RemoveContextObjectsOfType(UClass* Class)
{
    return std::erase_if(ContextObjects, [Class](const TObjectPtr<UObject>& Object) {
               return Object && Object->IsA(Class);
           }) > 0;
}
