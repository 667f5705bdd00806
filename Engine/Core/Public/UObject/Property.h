#pragma once

// Reflected properties: the name, kind and flags of one member of a class or structure, with
// type-erased operations on its value (copy, compare, text form for config files, object and
// container access). Properties are made by the registration builders of UObject/Reflection.h.

#include "Internationalization/Text.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Name.h"

#include <functional>
#include <memory>
#include <string_view>

class UClass;
class UEnum;
class UObject;
class UScriptStruct;

enum class EPropertyKind : uint8
{
    Bool,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Float,
    Double,
    Enum,
    String,
    Name,
    Text,
    Object,
    WeakObject,
    SoftObject,
    Class,
    Struct,
    Array,
    Set,
    Map,
    /** A value type without reflection of its own (math types, for instance): copied and compared only. */
    Opaque,
};

class FProperty
{
public:
    using FAccessor = void* (*)(void* Container);

    FProperty(FName InName, EPropertyKind InKind, EPropertyFlags InFlags, FAccessor InAccessor)
        : Name(InName), Kind(InKind), PropertyFlags(InFlags), Accessor(InAccessor)
    {
    }
    virtual ~FProperty() = default;

    FName GetFName() const { return Name; }
    FString GetName() const { return Name.ToString(); }
    EPropertyKind GetKind() const { return Kind; }
    EPropertyFlags GetPropertyFlags() const { return PropertyFlags; }
    bool HasAnyPropertyFlags(EPropertyFlags Test) const { return (PropertyFlags & Test) != 0; }
    bool HasAllPropertyFlags(EPropertyFlags Test) const { return (PropertyFlags & Test) == Test; }

    /** The member inside its container: an object (pass the UObject) or a structure. Null for the
        element properties of containers, which have no container of their own. */
    void* ContainerPtrToValuePtr(void* Container) const { return Accessor ? Accessor(Container) : nullptr; }
    const void* ContainerPtrToValuePtr(const void* Container) const
    {
        return Accessor ? Accessor(const_cast<void*>(Container)) : nullptr;
    }
    /** Objects are passed as UObject so that the member is found from the object's base. */
    void* ContainerPtrToValuePtr(UObject* Object) const { return ContainerPtrToValuePtr(static_cast<void*>(Object)); }
    const void* ContainerPtrToValuePtr(const UObject* Object) const
    {
        return ContainerPtrToValuePtr(static_cast<const void*>(Object));
    }
    template <typename ValueType>
    ValueType* ContainerPtrToValuePtr(UObject* Object) const
    {
        return static_cast<ValueType*>(ContainerPtrToValuePtr(Object));
    }
    template <typename ValueType>
    const ValueType* ContainerPtrToValuePtr(const UObject* Object) const
    {
        return static_cast<const ValueType*>(ContainerPtrToValuePtr(Object));
    }
    template <typename ValueType>
    ValueType* ContainerPtrToValuePtr(void* Container) const
    {
        return static_cast<ValueType*>(ContainerPtrToValuePtr(Container));
    }
    template <typename ValueType>
    const ValueType* ContainerPtrToValuePtr(const void* Container) const
    {
        return static_cast<const ValueType*>(ContainerPtrToValuePtr(Container));
    }
    /** Copies this member from one container to another of the same type. */
    void CopyCompleteValue_InContainer(void* Dest, const void* Source) const
    {
        CopyCompleteValue(ContainerPtrToValuePtr(Dest), ContainerPtrToValuePtr(Source));
    }
    void CopyCompleteValue_InContainer(UObject* Dest, const UObject* Source) const
    {
        CopyCompleteValue(ContainerPtrToValuePtr(Dest), ContainerPtrToValuePtr(Source));
    }

    // Operations on a value (a pointer to the member itself).
    virtual void CopyCompleteValue(void* Dest, const void* Source) const = 0;
    /** True when both values are equal (values without an equality test are never identical). */
    virtual bool Identical(const void* A, const void* B) const = 0;
    /** The config-file text of a scalar, string, name, text, enum or object path; false for other kinds. */
    virtual bool ExportText(FString& Out, const void* Value) const { (void)Out; (void)Value; return false; }
    /** Parses what ExportText writes; false (value unchanged) when the text does not parse. */
    virtual bool ImportText(std::string_view Text, void* Value) const { (void)Text; (void)Value; return false; }

    /** Object, weak-object and class properties: the referenced object. */
    virtual UObject* GetObjectPropertyValue(const void* Value) const { (void)Value; return nullptr; }
    /** False when the object is not of the property's class. */
    virtual bool SetObjectPropertyValue(void* Value, UObject* Object) const { (void)Value; (void)Object; return false; }
    /** Object kinds: the class a referenced object must be; class properties: the meta class. */
    virtual UClass* GetPropertyClass() const { return nullptr; }
    virtual UEnum* GetEnum() const { return nullptr; }
    virtual UScriptStruct* GetStruct() const { return nullptr; }

    /** Arrays and sets: the element property; maps: the key property. */
    virtual const FProperty* GetInner() const { return nullptr; }
    virtual const FProperty* GetKeyProperty() const { return GetInner(); }
    /** Maps: the value property. */
    virtual const FProperty* GetValueProperty() const { return nullptr; }
    /** Containers: the number of elements. */
    virtual int32 GetNum(const void* Value) const { (void)Value; return 0; }
    /** Containers: calls Visit for each element in container order; maps pass (key, value), arrays and sets
        (element, null). */
    virtual void ForEachElement(const void* Value, const std::function<void(const void*, const void*)>& Visit) const
    {
        (void)Value;
        (void)Visit;
    }
    /** Arrays and sets: replaces the contents by elements parsed from texts; false, contents unchanged,
        when an element does not parse. */
    virtual bool ImportElements(const std::vector<FString>& Texts, void* Value) const
    {
        (void)Texts;
        (void)Value;
        return false;
    }

private:
    FName Name;
    EPropertyKind Kind;
    EPropertyFlags PropertyFlags;
    FAccessor Accessor;
};
