#pragma once

// Explicit registration of reflected classes, structures, enumerations and functions. Next to a
// class's definition (in its .cpp):
//
//     BEGIN_OBJECT_CLASS(UZVSceneSettings, "RuntimeToolsSystem")
//         CLASS_FLAGS(CLASS_Config)
//         CLASS_CONFIG(ZorvaneSceneSettings)
//         OBJECT_PROPERTY(bFlatShading, CPF_Config | CPF_Edit)
//         OBJECT_FUNCTION(SetShowGrid)
//     END_OBJECT_CLASS()
//
// with OBJECT_BODY(UZVSceneSettings, UDeveloperSettings) in the class body. Properties are listed
// in declaration order. Structures use STRUCT_BODY / BEGIN_STRUCT ... END_STRUCT with the same
// OBJECT_PROPERTY lines; enumerations DECLARE_ENUM in the header and IMPLEMENT_ENUM(E, "Module",
// A, B, C) in a .cpp, both in the enumeration's namespace.

#include "UObject/ObjectGlobals.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/WeakObjectPtr.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** The reflected enumeration of E (declared with DECLARE_ENUM). */
template <typename E>
UEnum* StaticEnum()
{
    return StaticEnumOf(static_cast<E*>(nullptr));
}

namespace ObjectReflection
{
// ---------------------------------------------------------------------------------------------
// Registration entry points (defined in the object registry).

UClass* CreateClassObject(const char* CppName, const char* PackageName, UClass* Super, EClassFlags Flags,
                          UClass::FFactory Factory);
void FinishClass(UClass* Class);
UScriptStruct* CreateStructObject(const char* CppName, const char* PackageName, UScriptStruct* Super, int32 Size);
UEnum* CreateEnumObject(const char* CppName, const char* PackageName, const char* EntryList, std::vector<int64> Values,
                        int32 UnderlyingSize);
UFunction* CreateFunctionObject(UClass* Owner, const char* Name);

// ---------------------------------------------------------------------------------------------
// Type traits of member types.

template <typename T>
concept CReflectedEnum = std::is_enum_v<T> && requires { StaticEnumOf(static_cast<T*>(nullptr)); };
template <typename T>
concept CReflectedStruct = requires {
    { T::StaticStruct() } -> std::convertible_to<UScriptStruct*>;
};

template <typename T>
struct TObjectPointee
{
    using Type = void;
};
template <typename U>
struct TObjectPointee<U*>
{
    using Type = std::conditional_t<std::is_base_of_v<UObject, U>, U, void>;
};
template <typename U>
struct TObjectPointee<TObjectPtr<U>>
{
    using Type = U;
};

template <typename T>
struct TTemplateArg;
template <template <typename...> class Tmpl, typename Arg, typename... Rest>
struct TTemplateArg<Tmpl<Arg, Rest...>>
{
    using Type = Arg;
};

template <typename T>
struct TIsVector : std::false_type {};
template <typename E, typename A>
struct TIsVector<std::vector<E, A>> : std::true_type {};
template <typename T>
struct TIsSet : std::false_type {};
template <typename E, typename... R>
struct TIsSet<std::set<E, R...>> : std::true_type {};
template <typename E, typename... R>
struct TIsSet<std::unordered_set<E, R...>> : std::true_type {};
template <typename T>
struct TIsMap : std::false_type {};
template <typename K, typename V, typename... R>
struct TIsMap<std::map<K, V, R...>> : std::true_type {};
template <typename K, typename V, typename... R>
struct TIsMap<std::unordered_map<K, V, R...>> : std::true_type {};
template <typename T>
struct TIsWeak : std::false_type {};
template <typename U>
struct TIsWeak<TWeakObjectPtr<U>> : std::true_type {};
template <typename T>
struct TIsSubclassOf : std::false_type {};
template <typename U>
struct TIsSubclassOf<TSubclassOf<U>> : std::true_type {};
template <typename T>
struct TIsSoft : std::false_type {};
template <typename U>
struct TIsSoft<TSoftObjectPtr<U>> : std::true_type {};

template <typename T>
bool ValuesEqual(const T& A, const T& B)
{
    if constexpr (requires { { A == B } -> std::convertible_to<bool>; })
    {
        return A == B;
    }
    else
    {
        return false;
    }
}

bool ParseBool(std::string_view Text, bool& Out);
FString TrimmedText(std::string_view Text);
/** Exports an object reference as its path or "None"; imports it through StaticLoadObject. */
FString ExportObjectPath(const UObject* Object);
bool ImportObjectPath(std::string_view Text, UClass* Class, UObject*& Out);

// ---------------------------------------------------------------------------------------------
// Property implementations.

template <typename T>
class TValueProperty : public FProperty
{
public:
    TValueProperty(FName Name, EPropertyKind Kind, EPropertyFlags Flags, FAccessor Accessor)
        : FProperty(Name, Kind, Flags, Accessor)
    {
    }
    void CopyCompleteValue(void* Dest, const void* Source) const override
    {
        *static_cast<T*>(Dest) = *static_cast<const T*>(Source);
    }
    bool Identical(const void* A, const void* B) const override
    {
        return ValuesEqual(*static_cast<const T*>(A), *static_cast<const T*>(B));
    }
};

template <typename T>
constexpr EPropertyKind NumericKind()
{
    if constexpr (std::is_same_v<T, bool>) return EPropertyKind::Bool;
    else if constexpr (std::is_same_v<T, float>) return EPropertyKind::Float;
    else if constexpr (std::is_same_v<T, double>) return EPropertyKind::Double;
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 1 ? EPropertyKind::Int8 : sizeof(T) == 2 ? EPropertyKind::Int16 : sizeof(T) == 4 ? EPropertyKind::Int32 : EPropertyKind::Int64;
    else
        return sizeof(T) == 1 ? EPropertyKind::UInt8 : sizeof(T) == 2 ? EPropertyKind::UInt16 : sizeof(T) == 4 ? EPropertyKind::UInt32 : EPropertyKind::UInt64;
}

template <typename T>
class TNumericProperty : public TValueProperty<T>
{
public:
    TNumericProperty(FName Name, EPropertyFlags Flags, FProperty::FAccessor Accessor)
        : TValueProperty<T>(Name, NumericKind<T>(), Flags, Accessor)
    {
    }
    bool ExportText(FString& Out, const void* Value) const override
    {
        const T& V = *static_cast<const T*>(Value);
        if constexpr (std::is_same_v<T, bool>) Out = V ? "True" : "False";
        else if constexpr (std::is_floating_point_v<T>) Out = FString::SanitizeFloat(static_cast<double>(V));
        else Out = std::to_string(V);
        return true;
    }
    bool ImportText(std::string_view Text, void* Value) const override
    {
        const FString Trimmed = TrimmedText(Text);
        T Parsed{};
        if constexpr (std::is_same_v<T, bool>)
        {
            if (!ParseBool(Trimmed, Parsed)) return false;
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            char* End = nullptr;
            const double D = std::strtod(Trimmed.c_str(), &End);
            if (Trimmed.empty() || End != Trimmed.c_str() + Trimmed.size() || !std::isfinite(D)) return false;
            if constexpr (std::is_same_v<T, float>)
            {
                if (std::fabs(D) > 3.4028234663852886e38) return false;
            }
            Parsed = static_cast<T>(D);
        }
        else
        {
            const char* First = Trimmed.data();
            const char* Last = First + Trimmed.size();
            if (First != Last && *First == '+') ++First;
            const auto [Ptr, Error] = std::from_chars(First, Last, Parsed);
            if (Error != std::errc() || Ptr != Last || First == Last) return false;
        }
        *static_cast<T*>(Value) = Parsed;
        return true;
    }
};

template <typename T>
class TTextualProperty : public TValueProperty<T>
{
public:
    TTextualProperty(FName Name, EPropertyKind Kind, EPropertyFlags Flags, FProperty::FAccessor Accessor)
        : TValueProperty<T>(Name, Kind, Flags, Accessor)
    {
    }
    bool ExportText(FString& Out, const void* Value) const override
    {
        const T& V = *static_cast<const T*>(Value);
        if constexpr (std::is_same_v<T, FString>) Out = V;
        else if constexpr (std::is_same_v<T, FName>) Out = V.ToString();
        else if constexpr (std::is_same_v<T, FText>) Out = V.ToString();
        else Out = V.ToString();  // soft paths
        return true;
    }
    bool ImportText(std::string_view Text, void* Value) const override
    {
        T& V = *static_cast<T*>(Value);
        if constexpr (std::is_same_v<T, FString>) V = FString(Text);
        else if constexpr (std::is_same_v<T, FName>) V = FName(Text);
        else if constexpr (std::is_same_v<T, FText>) V = FText::FromString(FString(Text));
        else if constexpr (std::is_same_v<T, FSoftObjectPath>) V = FSoftObjectPath(FString(Text));
        else V = T(FSoftObjectPath(FString(Text)));
        return true;
    }
    bool Identical(const void* A, const void* B) const override
    {
        if constexpr (std::is_same_v<T, FText>)
            return static_cast<const FText*>(A)->EqualTo(*static_cast<const FText*>(B));
        else
            return ValuesEqual(*static_cast<const T*>(A), *static_cast<const T*>(B));
    }
};

template <typename E>
class TEnumProperty : public TValueProperty<E>
{
public:
    TEnumProperty(FName Name, EPropertyFlags Flags, FProperty::FAccessor Accessor)
        : TValueProperty<E>(Name, EPropertyKind::Enum, Flags, Accessor)
    {
    }
    UEnum* GetEnum() const override { return StaticEnum<E>(); }
    bool ExportText(FString& Out, const void* Value) const override
    {
        const int64 Number = static_cast<int64>(*static_cast<const E*>(Value));
        Out = GetEnum()->GetNameStringByValue(Number);
        if (Out.empty()) Out = std::to_string(Number);
        return true;
    }
    bool ImportText(std::string_view Text, void* Value) const override
    {
        const FString Trimmed = TrimmedText(Text);
        int64 Number = GetEnum()->GetValueByNameString(Trimmed);
        if (Number == INDEX_NONE && GetEnum()->GetIndexByName(Trimmed) == INDEX_NONE)
        {
            const auto [Ptr, Error] = std::from_chars(Trimmed.data(), Trimmed.data() + Trimmed.size(), Number);
            if (Error != std::errc() || Ptr != Trimmed.data() + Trimmed.size() || !GetEnum()->IsValidEnumValue(Number))
                return false;
        }
        *static_cast<E*>(Value) = static_cast<E>(Number);
        return true;
    }
};

/** Strong pointers (TObjectPtr<U> or U*), weak pointers and class references. */
template <typename T, typename U>
class TObjectProperty : public TValueProperty<T>
{
public:
    TObjectProperty(FName Name, EPropertyKind Kind, EPropertyFlags Flags, FProperty::FAccessor Accessor)
        : TValueProperty<T>(Name, Kind, Flags, Accessor)
    {
    }
    UClass* GetPropertyClass() const override { return U::StaticClass(); }
    UObject* GetObjectPropertyValue(const void* Value) const override
    {
        const T& V = *static_cast<const T*>(Value);
        if constexpr (TIsSubclassOf<T>::value) return V.Get();
        else if constexpr (TIsWeak<T>::value) return V.Get();
        else if constexpr (std::is_pointer_v<T>) return V;
        else return V.GetObject();
    }
    bool SetObjectPropertyValue(void* Value, UObject* Object) const override
    {
        T& V = *static_cast<T*>(Value);
        if constexpr (TIsSubclassOf<T>::value)
        {
            UClass* Class = Cast<UClass>(Object);
            if (Object && !(Class && Class->IsChildOf(U::StaticClass()))) return false;
            V = Class;
        }
        else
        {
            if (Object && !Object->IsA(U::StaticClass())) return false;
            V = static_cast<U*>(Object);
        }
        return true;
    }
    bool ExportText(FString& Out, const void* Value) const override
    {
        Out = ExportObjectPath(GetObjectPropertyValue(Value));
        return true;
    }
    bool ImportText(std::string_view Text, void* Value) const override
    {
        UObject* Object = nullptr;
        UClass* Wanted = TIsSubclassOf<T>::value ? UClass::StaticClass() : U::StaticClass();
        return ImportObjectPath(Text, Wanted, Object) && SetObjectPropertyValue(Value, Object);
    }
};

template <typename T>
class TStructProperty : public TValueProperty<T>
{
public:
    TStructProperty(FName Name, EPropertyFlags Flags, FProperty::FAccessor Accessor)
        : TValueProperty<T>(Name, EPropertyKind::Struct, Flags, Accessor)
    {
    }
    UScriptStruct* GetStruct() const override { return T::StaticStruct(); }
};

template <typename T>
std::unique_ptr<FProperty> MakeProperty(FName Name, EPropertyFlags Flags, FProperty::FAccessor Accessor);

/** std::vector, std::set / std::unordered_set and std::map / std::unordered_map. */
template <typename T>
class TContainerProperty : public TValueProperty<T>
{
public:
    TContainerProperty(FName Name, EPropertyKind Kind, EPropertyFlags Flags, FProperty::FAccessor Accessor)
        : TValueProperty<T>(Name, Kind, Flags, Accessor)
    {
        if constexpr (TIsMap<T>::value)
        {
            Inner = MakeProperty<typename T::key_type>(Name, Flags, nullptr);
            ValueProperty = MakeProperty<typename T::mapped_type>(Name, Flags, nullptr);
        }
        else
        {
            Inner = MakeProperty<typename T::value_type>(Name, Flags, nullptr);
        }
    }
    const FProperty* GetInner() const override { return Inner.get(); }
    const FProperty* GetValueProperty() const override { return ValueProperty.get(); }
    int32 GetNum(const void* Value) const override { return static_cast<int32>(static_cast<const T*>(Value)->size()); }
    void ForEachElement(const void* Value, const std::function<void(const void*, const void*)>& Visit) const override
    {
        for (const auto& Element : *static_cast<const T*>(Value))
        {
            if constexpr (TIsMap<T>::value)
            {
                Visit(&Element.first, &Element.second);
            }
            else
            {
                const typename T::value_type Copy = Element;  // vector<bool> hands out proxies
                Visit(&Copy, nullptr);
            }
        }
    }
    bool ImportElements(const std::vector<FString>& Texts, void* Value) const override
    {
        if constexpr (TIsMap<T>::value)
        {
            return false;
        }
        else
        {
            T Fresh;
            for (const FString& Text : Texts)
            {
                typename T::value_type Element{};
                if (!Inner->ImportText(Text, &Element))
                {
                    return false;
                }
                if constexpr (TIsVector<T>::value) Fresh.push_back(std::move(Element));
                else Fresh.insert(std::move(Element));
            }
            *static_cast<T*>(Value) = std::move(Fresh);
            return true;
        }
    }

private:
    std::unique_ptr<FProperty> Inner;
    std::unique_ptr<FProperty> ValueProperty;
};

template <typename T>
std::unique_ptr<FProperty> MakeProperty(FName Name, EPropertyFlags Flags, FProperty::FAccessor Accessor)
{
    using Pointee = typename TObjectPointee<T>::Type;
    if constexpr (std::is_arithmetic_v<T>)
        return std::make_unique<TNumericProperty<T>>(Name, Flags, Accessor);
    else if constexpr (CReflectedEnum<T>)
        return std::make_unique<TEnumProperty<T>>(Name, Flags, Accessor);
    else if constexpr (std::is_same_v<T, FString>)
        return std::make_unique<TTextualProperty<T>>(Name, EPropertyKind::String, Flags, Accessor);
    else if constexpr (std::is_same_v<T, FName>)
        return std::make_unique<TTextualProperty<T>>(Name, EPropertyKind::Name, Flags, Accessor);
    else if constexpr (std::is_same_v<T, FText>)
        return std::make_unique<TTextualProperty<T>>(Name, EPropertyKind::Text, Flags, Accessor);
    else if constexpr (std::is_same_v<T, FSoftObjectPath> || TIsSoft<T>::value)
        return std::make_unique<TTextualProperty<T>>(Name, EPropertyKind::SoftObject, Flags, Accessor);
    else if constexpr (!std::is_void_v<Pointee>)
        return std::make_unique<TObjectProperty<T, Pointee>>(Name, EPropertyKind::Object, Flags, Accessor);
    else if constexpr (TIsWeak<T>::value)
        return std::make_unique<TObjectProperty<T, typename TTemplateArg<T>::Type>>(Name, EPropertyKind::WeakObject, Flags, Accessor);
    else if constexpr (TIsSubclassOf<T>::value)
        return std::make_unique<TObjectProperty<T, typename TTemplateArg<T>::Type>>(Name, EPropertyKind::Class, Flags, Accessor);
    else if constexpr (CReflectedStruct<T>)
        return std::make_unique<TStructProperty<T>>(Name, Flags, Accessor);
    else if constexpr (TIsVector<T>::value)
        return std::make_unique<TContainerProperty<T>>(Name, EPropertyKind::Array, Flags, Accessor);
    else if constexpr (TIsSet<T>::value)
        return std::make_unique<TContainerProperty<T>>(Name, EPropertyKind::Set, Flags, Accessor);
    else if constexpr (TIsMap<T>::value)
        return std::make_unique<TContainerProperty<T>>(Name, EPropertyKind::Map, Flags, Accessor);
    else
    {
        static_assert(std::is_copy_assignable_v<T>, "a reflected property must be copyable");
        return std::make_unique<TValueProperty<T>>(Name, EPropertyKind::Opaque, Flags, Accessor);
    }
}

template <typename Owner, auto Member>
void* AccessMember(void* Container)
{
    if constexpr (std::is_base_of_v<UObject, Owner>)
        return &(static_cast<Owner*>(static_cast<UObject*>(Container))->*Member);
    else
        return &(static_cast<Owner*>(Container)->*Member);
}

template <typename C, typename M>
M MemberTypeOf(M C::*);

// ---------------------------------------------------------------------------------------------
// Function invokers.

/** Calls Call with the argument tuple's values and stores what it returns (when there is a result
    and a place for it). */
template <typename R, typename TupleType, typename CallType>
void InvokeWithArguments(TupleType& Arguments, void* Result, CallType&& Call)
{
    if constexpr (std::is_void_v<R>)
    {
        (void)Result;
        std::apply([&](auto&... Values) { Call(Values...); }, Arguments);
    }
    else
    {
        R Value = std::apply([&](auto&... Values) { return Call(Values...); }, Arguments);
        if (Result) *static_cast<std::decay_t<R>*>(Result) = std::move(Value);
    }
}

template <typename Owner, typename R, typename... Args>
struct TFunctionBinder
{
    using FSignature = R(std::decay_t<Args>...);

    template <typename MethodType>
    static UFunction::FInvoker MakeInvoker(MethodType Method)
    {
        return [Method](UObject* Target, void* Arguments, void* Result) {
            auto& Tuple = *static_cast<std::tuple<std::decay_t<Args>...>*>(Arguments);
            Owner* Self = static_cast<Owner*>(Target);
            InvokeWithArguments<R>(Tuple, Result, [&](auto&... Values) -> decltype(auto) { return (Self->*Method)(Values...); });
        };
    }
};

/** A static function of a class (a script function library's): the target object is ignored. */
template <typename R, typename... Args>
struct TStaticFunctionBinder
{
    using FSignature = R(std::decay_t<Args>...);

    static UFunction::FInvoker MakeInvoker(R (*Function)(Args...))
    {
        return [Function](UObject*, void* Arguments, void* Result) {
            auto& Tuple = *static_cast<std::tuple<std::decay_t<Args>...>*>(Arguments);
            InvokeWithArguments<R>(Tuple, Result, [&](auto&... Values) -> decltype(auto) { return Function(Values...); });
        };
    }
};

template <typename R, typename... Args>
TStaticFunctionBinder<R, Args...> StaticBinderOf(R (*)(Args...));

template <typename Owner, typename R, typename... Args>
TFunctionBinder<Owner, R, Args...> BinderOf(R (Owner::*)(Args...));
template <typename Owner, typename R, typename... Args>
TFunctionBinder<Owner, R, Args...> BinderOf(R (Owner::*)(Args...) const);

// ---------------------------------------------------------------------------------------------
// Builders.

template <typename T>
class TClassBuilder
{
public:
    explicit TClassBuilder(UClass* InClass) : Class(InClass) {}

    TClassBuilder& Flags(EClassFlags Added)
    {
        Class->SetClassFlags(Class->GetClassFlags() | Added);
        return *this;
    }
    TClassBuilder& Config(const char* ConfigName)
    {
        Class->SetConfigName(FName(ConfigName));
        return Flags(CLASS_Config);
    }
    TClassBuilder& Interface(UClass* InterfaceClass)
    {
        Class->AddInterface(InterfaceClass);
        return *this;
    }
    template <auto Member>
    TClassBuilder& Property(const char* Name, EPropertyFlags PropertyFlags = CPF_None)
    {
        using MemberType = decltype(MemberTypeOf(Member));
        Class->AddProperty(MakeProperty<MemberType>(FName(Name), PropertyFlags, &AccessMember<T, Member>));
        return *this;
    }
    template <auto Method>
    TClassBuilder& Function(const char* Name)
    {
        using Binder = decltype(BinderOf(Method));
        UFunction* Function = CreateFunctionObject(Class, Name);
        Function->Initialize(std::type_index(typeid(typename Binder::FSignature)), Binder::MakeInvoker(Method));
        return *this;
    }

    template <auto StaticMethod>
    TClassBuilder& StaticFunction(const char* Name)
    {
        using Binder = decltype(StaticBinderOf(StaticMethod));
        UFunction* Function = CreateFunctionObject(Class, Name);
        Function->Initialize(std::type_index(typeid(typename Binder::FSignature)), Binder::MakeInvoker(StaticMethod));
        return *this;
    }

private:
    UClass* Class;
};

template <typename T>
class TStructBuilder
{
public:
    explicit TStructBuilder(UScriptStruct* InStruct) : Struct(InStruct) {}

    template <auto Member>
    TStructBuilder& Property(const char* Name, EPropertyFlags PropertyFlags = CPF_None)
    {
        using MemberType = decltype(MemberTypeOf(Member));
        Struct->AddProperty(MakeProperty<MemberType>(FName(Name), PropertyFlags, &AccessMember<T, Member>));
        return *this;
    }

private:
    UScriptStruct* Struct;
};

template <typename T>
UObject* ConstructInstance()
{
    if constexpr (std::is_constructible_v<T, const FObjectInitializer&>)
        return new T(FObjectInitializer::Get());
    else
        return new T();
}

template <typename T>
UClass* RegisterObjectClass(const char* CppName, const char* PackageName, void (*Describe)(TClassBuilder<T>&))
{
    UClass* Super = nullptr;
    if constexpr (!std::is_same_v<T, UObject>)
    {
        Super = T::Super::StaticClass();
    }
    EClassFlags Flags = CLASS_None;
    UClass::FFactory Factory = nullptr;
    if constexpr (std::is_abstract_v<T>)
        Flags = CLASS_Abstract;
    else if constexpr (std::is_default_constructible_v<T> || std::is_constructible_v<T, const FObjectInitializer&>)
        Factory = &ConstructInstance<T>;
    UClass* Class = CreateClassObject(CppName, PackageName, Super, Flags, Factory);
    TClassBuilder<T> Builder(Class);
    Describe(Builder);
    FinishClass(Class);
    return Class;
}

template <typename T>
UScriptStruct* RegisterStruct(const char* CppName, const char* PackageName, void (*Describe)(TStructBuilder<T>&))
{
    UScriptStruct* Struct = CreateStructObject(CppName, PackageName, nullptr, static_cast<int32>(sizeof(T)));
    TStructBuilder<T> Builder(Struct);
    Describe(Builder);
    return Struct;
}

/** Registers a type during static initialisation so that class lists see it before first use. */
struct FAutoRegister
{
    template <typename F>
    explicit FAutoRegister(F&& Register)
    {
        Register();
    }
};
}

#define QELMARK_CONCAT_INNER(A, B) A##B
#define QELMARK_CONCAT(A, B) QELMARK_CONCAT_INNER(A, B)

#define BEGIN_OBJECT_CLASS(TClass, ModuleName)                                                              \
    static const ::ObjectReflection::FAutoRegister QELMARK_CONCAT(ClassRegistrant_, __COUNTER__)(          \
        [] { TClass::StaticClass(); });                                                                     \
    UClass* TClass::StaticClass()                                                                           \
    {                                                                                                       \
        static UClass* const RegisteredClass = ::ObjectReflection::RegisterObjectClass<TClass>(             \
            #TClass, "/Script/" ModuleName, [](::ObjectReflection::TClassBuilder<TClass>& Builder) {        \
                using ThisType [[maybe_unused]] = TClass;                                                   \
                (void)Builder;

#define END_OBJECT_CLASS()                                                                                  \
            });                                                                                             \
        return RegisteredClass;                                                                             \
    }

#define CLASS_FLAGS(ClassFlags) Builder.Flags(ClassFlags);
#define CLASS_CONFIG(ConfigName) Builder.Config(#ConfigName);
#define CLASS_INTERFACE(UInterfaceClass) Builder.Interface(UInterfaceClass::StaticClass());
#define OBJECT_PROPERTY(Member, ...) Builder.template Property<&ThisType::Member>(#Member __VA_OPT__(, ) __VA_ARGS__);
#define OBJECT_FUNCTION(Method) Builder.template Function<&ThisType::Method>(#Method);
#define OBJECT_STATIC_FUNCTION(Method) Builder.template StaticFunction<&ThisType::Method>(#Method);

#define BEGIN_STRUCT(TStruct, ModuleName)                                                                   \
    static const ::ObjectReflection::FAutoRegister QELMARK_CONCAT(StructRegistrant_, __COUNTER__)(         \
        [] { TStruct::StaticStruct(); });                                                                   \
    UScriptStruct* TStruct::StaticStruct()                                                                  \
    {                                                                                                       \
        static UScriptStruct* const RegisteredStruct = ::ObjectReflection::RegisterStruct<TStruct>(         \
            #TStruct, "/Script/" ModuleName, [](::ObjectReflection::TStructBuilder<TStruct>& Builder) {     \
                using ThisType [[maybe_unused]] = TStruct;                                                  \
                (void)Builder;

#define END_STRUCT()                                                                                        \
            });                                                                                             \
        return RegisteredStruct;                                                                            \
    }

#define IMPLEMENT_ENUM(TEnum, ModuleName, ...)                                                              \
    UEnum* StaticEnumOf(TEnum*)                                                                             \
    {                                                                                                       \
        static UEnum* const RegisteredEnum = ::ObjectReflection::CreateEnumObject(                          \
            #TEnum, "/Script/" ModuleName, #__VA_ARGS__,                                                    \
            [] {                                                                                            \
                using enum TEnum;                                                                           \
                std::vector<int64> Values;                                                                  \
                for (TEnum Value : {__VA_ARGS__})                                                           \
                    Values.push_back(static_cast<int64>(Value));                                            \
                return Values;                                                                              \
            }(),                                                                                            \
            static_cast<int32>(sizeof(TEnum)));                                                             \
        return RegisteredEnum;                                                                              \
    }                                                                                                       \
    static const ::ObjectReflection::FAutoRegister QELMARK_CONCAT(EnumRegistrant_, __COUNTER__)(           \
        [] { StaticEnumOf(static_cast<TEnum*>(nullptr)); });
