/*
 * Implements the objects that describe classes, structures, enums and functions, and the
 * ObjectReflection helpers that create them and convert values to and from text. Lookups by name
 * walk from the most derived type to its parents, so the nearest match wins. The creation helpers
 * fill in a new object and hand it to FObjectRegistry under its package or owner. Classes take two
 * steps: CreateClassObject, then FinishClass, which inherits settings from the parent and
 * registers the class.
 */
#include "UObject/Class.h"

#include "ObjectRegistry.h"
#include "UObject/Reflection.h"

#include <mutex>

BEGIN_OBJECT_CLASS(UStruct, "CoreUObject")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UScriptStruct, "CoreUObject")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UEnum, "CoreUObject")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UFunction, "CoreUObject")
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UClass, "CoreUObject")
END_OBJECT_CLASS()

namespace
{
// Engine-visible names drop the C++ prefix of classes (U, A) and structures (F).
FName VisibleName(const char* CppName, const char* Prefixes)
{
    // A prefix is dropped only before another capital: with "UA", "UObject" becomes "Object" while
    // "Unit" stays whole.
    const std::string_view Name(CppName);
    if (Name.size() > 1 && std::string_view(Prefixes).find(Name[0]) != std::string_view::npos && Name[1] >= 'A' &&
        Name[1] <= 'Z')
    {
        return FName(Name.substr(1));
    }
    return FName(Name);
}

// Recursive, because constructing one default object may ask for another on the same thread.
std::recursive_mutex& DefaultObjectMutex()
{
    static std::recursive_mutex Mutex;
    return Mutex;
}
}

bool UStruct::IsChildOf(const UStruct* Other) const
{
    // The walk starts at this, so a structure counts as its own child; a null Other gives false.
    for (const UStruct* Walk = this; Walk; Walk = Walk->SuperStruct)
    {
        if (Walk == Other)
        {
            return true;
        }
    }
    return false;
}

const std::vector<const FProperty*>& UStruct::GetProperties() const
{
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the finished list. The second test, under the lock, stops two threads from building it
    // twice.
    if (!bAllPropertiesBuilt.load(std::memory_order_acquire))
    {
        std::lock_guard Lock(FObjectRegistry::Get().GetMutex());
        if (!bAllPropertiesBuilt.load(std::memory_order_relaxed))
        {
            AllProperties.clear();
            if (SuperStruct)
            {
                // Inherited properties come first: with two in the parent, this structure's own
                // start at index 2. The call may take the registry mutex again, so that mutex has
                // to allow re-entry.
                AllProperties = SuperStruct->GetProperties();
            }
            for (const auto& Property : OwnProperties)
            {
                AllProperties.push_back(Property.get());
            }
            bAllPropertiesBuilt.store(true, std::memory_order_release);
        }
    }
    return AllProperties;
}

const FProperty* UStruct::FindPropertyByName(FName PropertyName) const
{
    // Reading each level's own list avoids building the merged one, and a property here hides a
    // parent's property of the same name.
    for (const UStruct* Walk = this; Walk; Walk = Walk->SuperStruct)
    {
        for (const auto& Property : Walk->OwnProperties)
        {
            if (Property->GetFName() == PropertyName)
            {
                return Property.get();
            }
        }
    }
    return nullptr;
}

void UStruct::AddProperty(std::unique_ptr<FProperty> Property)
{
    std::lock_guard Lock(FObjectRegistry::Get().GetMutex());
    OwnProperties.push_back(std::move(Property));
    // Only this structure's merged list is marked stale. A derived one that is already built keeps
    // its copy, so properties should be added before derived lists are requested.
    bAllPropertiesBuilt.store(false, std::memory_order_release);
}

FName UEnum::GetNameByIndex(int32 Index) const
{
    return (Index >= 0 && Index < NumEnums()) ? Names[static_cast<size_t>(Index)] : FName();
}

int64 UEnum::GetValueByIndex(int32 Index) const
{
    return (Index >= 0 && Index < NumEnums()) ? Values[static_cast<size_t>(Index)] : INDEX_NONE;
}

int32 UEnum::GetIndexByValue(int64 Value) const
{
    for (size_t Index = 0; Index < Values.size(); ++Index)
    {
        // When several entries share a value, the first one is found.
        if (Values[Index] == Value)
        {
            return static_cast<int32>(Index);
        }
    }
    return INDEX_NONE;
}

int32 UEnum::GetIndexByName(std::string_view Name) const
{
    // A qualified name is cut after its last scope: "EColor::Red" is looked up as "Red".
    const size_t Scope = Name.rfind("::");
    if (Scope != std::string_view::npos)
    {
        Name = Name.substr(Scope + 2);
    }
    for (size_t Index = 0; Index < Names.size(); ++Index)
    {
        if (Names[Index] == Name)
        {
            return static_cast<int32>(Index);
        }
    }
    return INDEX_NONE;
}

FString UEnum::GetNameStringByValue(int64 Value) const
{
    const int32 Index = GetIndexByValue(Value);
    return Index == INDEX_NONE ? FString() : Names[static_cast<size_t>(Index)].ToString();
}

int64 UEnum::GetValueByNameString(std::string_view Name) const
{
    // An unknown name gives index INDEX_NONE, which GetValueByIndex rejects and answers with
    // INDEX_NONE. An entry that really has that value looks the same to the caller.
    return GetValueByIndex(GetIndexByName(Name));
}

// Names and values are matched by position, so both lists must have the same length.
void UEnum::SetEntries(std::vector<FName> InNames, std::vector<int64> InValues, int32 InUnderlyingSize)
{
    Names = std::move(InNames);
    Values = std::move(InValues);
    UnderlyingSize = InUnderlyingSize;
}

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
    std::lock_guard Lock(DefaultObjectMutex());
    // The object is made on first request and then reused. A class without a factory gets none, so
    // callers must expect null.
    if (!DefaultObject && bCreateIfNeeded && Factory)
    {
        const FName Name(FString("Default__") + GetName());
        DefaultObject = StaticConstructObject(const_cast<UClass*>(this), GetOuter(), Name,
                                              RF_ClassDefaultObject | RF_Public);
    }
    return DefaultObject.Get();
}

UFunction* UClass::FindFunctionByName(FName FunctionName) const
{
    for (const UClass* Walk = this; Walk; Walk = Walk->GetSuperClass())
    {
        const auto Found = Walk->Functions.find(FunctionName);
        if (Found != Walk->Functions.end())
        {
            return Found->second.Get();
        }
    }
    return nullptr;
}

bool UClass::ImplementsInterface(const UClass* InterfaceClass) const
{
    for (const UClass* Walk = this; Walk; Walk = Walk->GetSuperClass())
    {
        for (const UClass* Declared : Walk->Interfaces)
        {
            // An interface derived from the requested one counts as well, and parents' interfaces
            // are inherited.
            if (Declared->IsChildOf(InterfaceClass))
            {
                return true;
            }
        }
    }
    return false;
}

void UClass::AddFunction(UFunction* Function)
{
    // A second function of the same name replaces the first in the lookup.
    Functions[Function->GetFName()] = Function;
}

namespace ObjectReflection
{
UClass* CreateClassObject(const char* CppName, const char* PackageName, UClass* Super, EClassFlags Flags,
                          UClass::FFactory Factory)
{
    UClass* Class = new UClass();
    Class->SetSuperStruct(Super);
    Class->SetClassFlags(Flags);
    Class->SetFactory(Factory);
    FObjectRegistry& Registry = FObjectRegistry::Get();
    Registry.AdoptInternalObject(Class, Registry.FindOrCreatePackage(PackageName, true), VisibleName(CppName, "UA"),
                                 RF_Public);
    // Rooting keeps the class from being garbage collected.
    Class->AddToRoot();
    return Class;
}

void FinishClass(UClass* Class)
{
    const UClass* Super = Class->GetSuperClass();
    // A config name is inherited only when the class set none itself, and the config flag comes
    // with it. The parent must be finished first, since only its own current values are read here.
    if (Class->GetConfigName().IsNone() && Super && !Super->GetConfigName().IsNone())
    {
        Class->SetConfigName(Super->GetConfigName());
        Class->SetClassFlags(Class->GetClassFlags() | CLASS_Config);
    }
    // Unlike the config name, the transient flag is always passed down.
    if (Super && Super->HasAnyClassFlags(CLASS_Transient))
    {
        Class->SetClassFlags(Class->GetClassFlags() | CLASS_Transient);
    }
    FObjectRegistry::Get().AddClass(Class);
}

UScriptStruct* CreateStructObject(const char* CppName, const char* PackageName, UScriptStruct* Super, int32 Size)
{
    UScriptStruct* Struct = new UScriptStruct();
    Struct->SetSuperStruct(Super);
    Struct->SetStructureSize(Size);
    FObjectRegistry& Registry = FObjectRegistry::Get();
    Registry.AdoptInternalObject(Struct, Registry.FindOrCreatePackage(PackageName, true), VisibleName(CppName, "F"),
                                 RF_Public);
    Struct->AddToRoot();
    return Struct;
}

UEnum* CreateEnumObject(const char* CppName, const char* PackageName, const char* EntryList, std::vector<int64> Values,
                        int32 UnderlyingSize)
{
    std::vector<FString> Pieces;
    FString(EntryList).ParseIntoArray(Pieces, ",", true);
    std::vector<FName> Names;
    for (const FString& Piece : Pieces)
    {
        const FString Trimmed = Piece.TrimStartAndEnd();
        // Blank pieces are skipped, so a trailing comma adds no entry: "A, B," gives two names.
        // The rest of each piece is used as the name unchanged.
        if (!Trimmed.empty())
        {
            Names.emplace_back(Trimmed);
        }
    }
    // Names come from text and values from a separate list, so a differing count would pair them
    // wrongly.
    check(Names.size() == Values.size());
    UEnum* Enum = new UEnum();
    Enum->SetEntries(std::move(Names), std::move(Values), UnderlyingSize);
    FObjectRegistry& Registry = FObjectRegistry::Get();
    const std::string_view Qualified(CppName);
    // Scopes are dropped, so "Game::EColor" is registered as "EColor"; the leading E stays, unlike
    // the prefixes of classes and structures.
    const size_t Scope = Qualified.rfind("::");
    const FString ShortName(Scope == std::string_view::npos ? Qualified : Qualified.substr(Scope + 2));
    Registry.AdoptInternalObject(Enum, Registry.FindOrCreatePackage(PackageName, true), FName(ShortName), RF_Public);
    Enum->AddToRoot();
    return Enum;
}

// Owner serves as the function's outer and also holds it in its lookup table, so it must not be
// null.
UFunction* CreateFunctionObject(UClass* Owner, const char* Name)
{
    UFunction* Function = new UFunction();
    FObjectRegistry::Get().AdoptInternalObject(Function, Owner, FName(Name), RF_Public);
    Owner->AddFunction(Function);
    return Function;
}

// Accepts a few whole words in any letter case. Other text returns false and leaves Out unchanged,
// so a caller can keep its default.
bool ParseBool(std::string_view Text, bool& Out)
{
    static constexpr std::string_view TrueWords[] = {"true", "1", "yes", "on"};
    static constexpr std::string_view FalseWords[] = {"false", "0", "no", "off"};
    for (std::string_view Word : TrueWords)
    {
        if (StringUtil::EqualsIgnoreCase(Text, Word))
        {
            Out = true;
            return true;
        }
    }
    for (std::string_view Word : FalseWords)
    {
        if (StringUtil::EqualsIgnoreCase(Text, Word))
        {
            Out = false;
            return true;
        }
    }
    return false;
}

FString TrimmedText(std::string_view Text)
{
    return FString(Text).TrimStartAndEnd();
}

FString ExportObjectPath(const UObject* Object)
{
    return Object ? Object->GetPathName() : FString("None");
}

bool ImportObjectPath(std::string_view Text, UClass* Class, UObject*& Out)
{
    const FString Path = TrimmedText(Text);
    // Empty text and "None" are a valid null reference, matching what ExportObjectPath writes for
    // null.
    if (Path.empty() || Path.Equals("None", ESearchCase::IgnoreCase))
    {
        Out = nullptr;
        return true;
    }
    Out = StaticLoadObject(Class, nullptr, Path);
    // A null result here means the load failed, which the return value tells apart from an
    // intended null.
    return Out != nullptr;
}
}
