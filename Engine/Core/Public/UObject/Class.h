#pragma once

// Reflection metadata: structures and classes with their properties, reflected enumerations
// with their name tables, and functions that can be called by name.

#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Property.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class UFunction;

/** A reflected structure or class: a parent and properties in declaration order. */
class UStruct : public UObject
{
    OBJECT_BODY(UStruct, UObject)

    UStruct* GetSuperStruct() const { return SuperStruct; }
    bool IsChildOf(const UStruct* Other) const;

    /** Properties declared by this type itself, in declaration order. */
    const std::vector<std::unique_ptr<FProperty>>& GetOwnProperties() const { return OwnProperties; }
    /** All properties, the parents' first, each type's in declaration order. */
    const std::vector<const FProperty*>& GetProperties() const;
    /** The property of that name here or in a parent, or null. */
    const FProperty* FindPropertyByName(FName PropertyName) const;

    /** Used by the registration builders. */
    void AddProperty(std::unique_ptr<FProperty> Property);
    void SetSuperStruct(UStruct* Super) { SuperStruct = Super; }

private:
    UStruct* SuperStruct = nullptr;
    std::vector<std::unique_ptr<FProperty>> OwnProperties;
    mutable std::vector<const FProperty*> AllProperties;
    mutable std::atomic<bool> bAllPropertiesBuilt{false};
};

/** A reflected plain structure. */
class UScriptStruct : public UStruct
{
    OBJECT_BODY(UScriptStruct, UStruct)

    int32 GetStructureSize() const { return StructureSize; }
    void SetStructureSize(int32 Size) { StructureSize = Size; }

private:
    int32 StructureSize = 0;
};

/** A reflected enumeration: its C++ name and its entries' names and values. */
class UEnum : public UObject
{
    OBJECT_BODY(UEnum, UObject)

    int32 NumEnums() const { return static_cast<int32>(Names.size()); }
    /** Entry name without the type ("Local"). */
    FName GetNameByIndex(int32 Index) const;
    int64 GetValueByIndex(int32 Index) const;
    int32 GetIndexByValue(int64 Value) const;
    /** INDEX_NONE when no entry has that name; "Type::Entry" is accepted too. Case-insensitive. */
    int32 GetIndexByName(std::string_view Name) const;
    /** Empty when no entry has that value. */
    FString GetNameStringByValue(int64 Value) const;
    /** INDEX_NONE when no entry has that name. */
    int64 GetValueByNameString(std::string_view Name) const;
    bool IsValidEnumValue(int64 Value) const { return GetIndexByValue(Value) != INDEX_NONE; }
    /** Size in bytes of the enumeration's storage. */
    int32 GetUnderlyingSize() const { return UnderlyingSize; }

    void SetEntries(std::vector<FName> InNames, std::vector<int64> InValues, int32 InUnderlyingSize);

private:
    std::vector<FName> Names;
    std::vector<int64> Values;
    int32 UnderlyingSize = 1;
};

/** A function of a class that can be called by name with arguments of a fixed signature. */
class UFunction : public UObject
{
    OBJECT_BODY(UFunction, UObject)

    using FInvoker = std::function<void(UObject* Target, void* Arguments, void* Result)>;

    /** The C++ signature, as typeid(R(Args...)). */
    std::type_index GetSignature() const { return Signature; }
    template <typename SignatureType>
    bool HasSignature() const
    {
        return Signature == std::type_index(typeid(SignatureType));
    }
    /** Arguments points to a std::tuple of the arguments, Result to the result (null for void). */
    void Invoke(UObject* Target, void* Arguments, void* Result) const { Invoker(Target, Arguments, Result); }

    void Initialize(std::type_index InSignature, FInvoker InInvoker)
    {
        Signature = InSignature;
        Invoker = std::move(InInvoker);
    }

private:
    std::type_index Signature = std::type_index(typeid(void));
    FInvoker Invoker;
};

/** A reflected class: name, package, parent, flags, factory, config name and default object. */
class UClass : public UStruct
{
    OBJECT_BODY(UClass, UStruct)

    using FFactory = UObject* (*)();

    UClass* GetSuperClass() const { return static_cast<UClass*>(GetSuperStruct()); }
    template <typename T>
    bool IsChildOf() const
    {
        return UStruct::IsChildOf(T::StaticClass());
    }
    using UStruct::IsChildOf;

    EClassFlags GetClassFlags() const { return ClassFlags; }
    bool HasAnyClassFlags(EClassFlags Test) const { return (ClassFlags & Test) != 0; }
    bool HasAllClassFlags(EClassFlags Test) const { return (ClassFlags & Test) == Test; }

    /** The config file name ("Game", "ZorvaneSceneSettings"); none when the class stores no config. */
    FName GetConfigName() const { return ConfigName; }

    /** The class default object, made (and given its config) on first use; null for abstract classes when
        bCreateIfNeeded is false and it was never made. */
    UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
    template <typename T>
    T* GetDefaultObject() const
    {
        return static_cast<T*>(GetDefaultObject(true));
    }

    /** Reflected functions of this class and its parents. */
    UFunction* FindFunctionByName(FName FunctionName) const;
    /** Interfaces this class (or a parent) declares. */
    bool ImplementsInterface(const UClass* InterfaceClass) const;

    /** Makes a new instance object; null for abstract classes (only NewObject calls this). */
    UObject* CreateInstance() const { return Factory ? Factory() : nullptr; }
    bool CanCreateInstances() const { return Factory != nullptr; }

    // Set by the registration builders.
    void SetClassFlags(EClassFlags Flags) { ClassFlags = Flags; }
    void SetConfigName(FName Name) { ConfigName = Name; }
    void SetFactory(FFactory InFactory) { Factory = InFactory; }
    void AddFunction(UFunction* Function);
    void AddInterface(UClass* InterfaceClass) { Interfaces.push_back(InterfaceClass); }

private:
    EClassFlags ClassFlags = CLASS_None;
    FName ConfigName;
    FFactory Factory = nullptr;
    mutable TObjectPtr<UObject> DefaultObject;
    std::unordered_map<FName, TObjectPtr<UFunction>> Functions;
    std::vector<UClass*> Interfaces;
};

/** The base of interface classes (UINTERFACE); their native side is a plain C++ class. */
class UInterface : public UObject
{
    OBJECT_BODY(UInterface, UObject)
};

/** TSubclassOf<T>: a class that is T or derived from it. */
template <typename T>
class TSubclassOf
{
public:
    TSubclassOf() = default;
    TSubclassOf(std::nullptr_t) {}
    TSubclassOf(UClass* InClass) : Class(InClass && InClass->IsChildOf(T::StaticClass()) ? InClass : nullptr) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    TSubclassOf(const TSubclassOf<U>& Other) : Class(Other.Get())
    {
    }

    UClass* Get() const { return Class; }
    operator UClass*() const { return Class; }
    UClass* operator->() const { return Class; }
    T* GetDefaultObject() const { return Class ? Class->GetDefaultObject<T>() : nullptr; }
    bool operator==(const TSubclassOf& Other) const = default;

private:
    UClass* Class = nullptr;
};
