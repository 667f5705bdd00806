#pragma once

// Flags of objects, classes and properties, the annotation macros that engine-style headers are
// written with (they mark declarations and expand to nothing: registration is explicit, see
// UObject/Reflection.h), and the in-class macros that give a class its static class.

#include "CoreTypes.h"

// Annotations only: what they would say is registered next to the class.
#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UINTERFACE(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UMETA(...)
#define UPARAM(...)
#define GENERATED_BODY(...)
#define GENERATED_UCLASS_BODY(...)
#define GENERATED_USTRUCT_BODY(...)
#define GENERATED_IINTERFACE_BODY(...)

enum EObjectFlags : uint32
{
    RF_NoFlags = 0,
    RF_Public = 1u << 0,
    RF_Standalone = 1u << 1,
    RF_Transactional = 1u << 2,
    RF_ClassDefaultObject = 1u << 3,
    RF_ArchetypeObject = 1u << 4,
    RF_Transient = 1u << 5,
    RF_DefaultSubObject = 1u << 6,
    RF_MarkAsRootSet = 1u << 7,
};
constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) | uint32(B)); }
constexpr EObjectFlags operator&(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) & uint32(B)); }
constexpr EObjectFlags operator~(EObjectFlags A) { return EObjectFlags(~uint32(A)); }

enum EClassFlags : uint32
{
    CLASS_None = 0,
    CLASS_Abstract = 1u << 0,
    CLASS_Config = 1u << 1,
    CLASS_Transient = 1u << 2,
    CLASS_Interface = 1u << 3,
    CLASS_Hidden = 1u << 4,
    CLASS_NotPlaceable = 1u << 5,
    CLASS_DefaultToInstanced = 1u << 6,
    CLASS_EditInlineNew = 1u << 7,
    CLASS_DefaultConfig = 1u << 8,
    CLASS_Deprecated = 1u << 9,
    CLASS_HasInstancedReference = 1u << 10,
};
constexpr EClassFlags operator|(EClassFlags A, EClassFlags B) { return EClassFlags(uint32(A) | uint32(B)); }
constexpr EClassFlags operator&(EClassFlags A, EClassFlags B) { return EClassFlags(uint32(A) & uint32(B)); }

/** Property flags (a 64-bit mask so that callers can combine them freely). */
using EPropertyFlags = uint64;
inline constexpr EPropertyFlags CPF_None = 0;
inline constexpr EPropertyFlags CPF_Edit = 1ull << 0;
inline constexpr EPropertyFlags CPF_EditConst = 1ull << 1;
inline constexpr EPropertyFlags CPF_BlueprintVisible = 1ull << 2;
inline constexpr EPropertyFlags CPF_BlueprintReadOnly = 1ull << 3;
inline constexpr EPropertyFlags CPF_Config = 1ull << 4;
inline constexpr EPropertyFlags CPF_GlobalConfig = 1ull << 5;
inline constexpr EPropertyFlags CPF_Transient = 1ull << 6;
inline constexpr EPropertyFlags CPF_Instanced = 1ull << 7;
inline constexpr EPropertyFlags CPF_SaveGame = 1ull << 8;

/** Inside a class body: names the class and its parent and declares its static class. */
#define OBJECT_BODY(TClass, TSuperClass)                              \
public:                                                               \
    using ThisClass = TClass;                                         \
    using Super = TSuperClass;                                        \
    static UClass* StaticClass();                                     \
                                                                      \
protected:                                                            \
    UClass* GetStaticClassOfInstance() const override { return StaticClass(); } \
                                                                      \
public:

/** Inside a reflected structure's body: declares its static structure. */
#define STRUCT_BODY(TStruct)                                          \
public:                                                               \
    using ThisStruct = TStruct;                                       \
    static UScriptStruct* StaticStruct();

/** After a reflected enumeration, in its namespace: declares its static enumeration. */
#define DECLARE_ENUM(TEnum) UEnum* StaticEnumOf(TEnum*)
