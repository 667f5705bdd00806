/*
 * Puts gizmos on FVector and FTransform properties of an object and writes gizmo moves back to
 * them. A request looks the property up by name, places a gizmo at its value taken from base space
 * to world space, and records a binding. Each later move goes through the gizmo's proxy to
 * OnGizmoMoved, which undoes the base transform, stores the value and calls the modification
 * callback. The tools context must be set before gizmos are added and still be set when Shutdown
 * runs, since its manager creates and destroys them.
 */
#include "ParametricAssets/ZVObjectUIBuilder.h"

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "BaseGizmos/TransformGizmoUtil.h"
#include "BaseGizmos/TransformProxy.h"
#include "InteractiveToolsContext.h"
#include "Logging/Log.h"
#include "UObject/Reflection.h"

#include <cmath>

BEGIN_OBJECT_CLASS(UZVObjectUIBuilder, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_Interface | CLASS_Abstract)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVObjectUIBuilder_ITF, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_Transient)
    CLASS_INTERFACE(UZVObjectUIBuilder)
    OBJECT_PROPERTY(ToolsContext)
    OBJECT_PROPERTY(GizmoKeepalive)
    OBJECT_FUNCTION(AddTransformGizmo)
    OBJECT_FUNCTION(AddVector3Gizmo)
END_OBJECT_CLASS()

namespace
{
using FBuilderRef = TScriptInterface<IZVObjectUIBuilder>;
using FGizmoFunctionSignature = void(UObject*, FString, FBuilderRef);

// Scripts call the builder functions on the interface, whatever object implements it.
void RegisterInterfaceFunction(const char* Name, void (IZVObjectUIBuilder::*Method)(UObject*, const FString&, FBuilderRef&))
{
    // The function object lives on the interface class, not on an implementing class. Its
    // signature type and the argument tuple must list the same types in the same order, because
    // the void pointer is cast without a check.
    UFunction* Function = ObjectReflection::CreateFunctionObject(UZVObjectUIBuilder::StaticClass(), Name);
    Function->Initialize(std::type_index(typeid(FGizmoFunctionSignature)), [Method](UObject* Target, void* Arguments, void*) {
        // The names are references into the caller's tuple, so what the method assigns to
        // UIBuilder is there for the caller to read afterwards.
        auto& [SourceObject, PropertyName, UIBuilder] = *static_cast<std::tuple<UObject*, FString, FBuilderRef>*>(Arguments);
        // A target that does not implement the interface is ignored, and UIBuilder stays as passed
        // in.
        if (IZVObjectUIBuilder* Builder = dynamic_cast<IZVObjectUIBuilder*>(Target)) (Builder->*Method)(SourceObject, PropertyName, UIBuilder);
    });
}
const ObjectReflection::FAutoRegister InterfaceFunctions([] {
    RegisterInterfaceFunction("AddTransformGizmo", &IZVObjectUIBuilder::AddTransformGizmo);
    RegisterInterfaceFunction("AddVector3Gizmo", &IZVObjectUIBuilder::AddVector3Gizmo);
});

// The C++ type name a property reports, as scripts spell it.
FString PropertyTypeName(const FProperty& Property)
{
    if (Property.GetKind() == EPropertyKind::Struct && Property.GetStruct()) return Property.GetStruct()->GetName();
    // Opaque values have no case in the switch and would end up as "struct", so the known math
    // types are told apart by their C++ value type first.
    if (dynamic_cast<const ObjectReflection::TValueProperty<FTransform>*>(&Property)) return "FTransform";
    if (dynamic_cast<const ObjectReflection::TValueProperty<FVector>*>(&Property)) return "FVector";
    if (dynamic_cast<const ObjectReflection::TValueProperty<FRotator>*>(&Property)) return "FRotator";
    if (dynamic_cast<const ObjectReflection::TValueProperty<FQuat>*>(&Property)) return "FQuat";
    switch (Property.GetKind())
    {
    case EPropertyKind::Bool: return "bool";
    case EPropertyKind::Int8: return "int8";
    case EPropertyKind::Int16: return "int16";
    case EPropertyKind::Int32: return "int32";
    case EPropertyKind::Int64: return "int64";
    case EPropertyKind::UInt8: return "uint8";
    case EPropertyKind::UInt16: return "uint16";
    case EPropertyKind::UInt32: return "uint32";
    case EPropertyKind::UInt64: return "uint64";
    case EPropertyKind::Float: return "float";
    case EPropertyKind::Double: return "double";
    case EPropertyKind::Enum: return Property.GetEnum() ? Property.GetEnum()->GetName() : FString("enum");
    case EPropertyKind::String: return "FString";
    case EPropertyKind::Name: return "FName";
    case EPropertyKind::Text: return "FText";
    case EPropertyKind::Array: return "TArray";
    case EPropertyKind::Set: return "TSet";
    case EPropertyKind::Map: return "TMap";
    default: break;
    }
    UClass* Class = Property.GetPropertyClass();
    return Class ? Class->GetName() + "*" : FString("struct");
}

bool IsStructProperty(const FProperty& Property)
{
    // Opaque counts as a struct so that math types held as plain values pass the check in
    // FindStructProperty.
    return Property.GetKind() == EPropertyKind::Struct || Property.GetKind() == EPropertyKind::Opaque;
}

// B's translation, rotation and scale undone from a world position; a vanishing scale component gives 0.
FVector ToBaseSpace(const FTransform& Base, const FVector& WorldPosition)
{
    // The forward transform scales, rotates, then translates, so the steps are undone in reverse:
    // translation first, scale last.
    const FVector Local = Base.GetRotation().UnrotateVector(WorldPosition - Base.GetTranslation());
    const FVector Scale = Base.GetScale3D();
    const auto Divide = [](double V, double S) { return std::abs(S) <= 1e-8 ? 0.0 : V / S; };
    return FVector(Divide(Local.X, Scale.X), Divide(Local.Y, Scale.Y), Divide(Local.Z, Scale.Z));
}
} // namespace

void IZVObjectUIBuilder::AddVector3Gizmo(UObject*, const FString&, TScriptInterface<IZVObjectUIBuilder>& UIBuilder)
{
    // An implementer that does not override this hands back an empty interface, so the caller gets
    // no builder to chain on.
    UIBuilder = TScriptInterface<IZVObjectUIBuilder>();
}

void IZVObjectUIBuilder::AddTransformGizmo(UObject*, const FString&, TScriptInterface<IZVObjectUIBuilder>& UIBuilder)
{
    UIBuilder = TScriptInterface<IZVObjectUIBuilder>();
}

// Searches the object's class and then its parents for a property of the given name and type, and
// logs a warning for each way of failing. The returned pointer is owned by the class description,
// so callers must not delete it.
const FProperty* UZVObjectUIBuilder_ITF::FindStructProperty(UObject* SourceObject, const FString& PropertyName, const char* CppType)
{
    if (!SourceObject)
    {
        UE_LOG(LogTemp, Warning, "Object for property %s is null", PropertyName.c_str());
        return nullptr;
    }
    const FName WantedName(PropertyName);
    for (const UStruct* Type = SourceObject->GetClass(); Type; Type = Type->GetSuperStruct())
    {
        for (const std::unique_ptr<FProperty>& Property : Type->GetOwnProperties())
        {
            if (Property->GetFName() != WantedName) continue;
            const FString TypeName = PropertyTypeName(*Property);
            // A non-struct property of this name ends the search, while a struct of another type
            // lets it go on into the parent classes.
            if (!IsStructProperty(*Property))
            {
                UE_LOG(LogTemp, Warning, "Property %s is not a StructProperty with CppType %s (is %s)", PropertyName.c_str(), CppType, TypeName.c_str());
                return nullptr;
            }
            if (FName(TypeName) == FName(CppType)) return Property.get();
        }
    }
    UE_LOG(LogTemp, Warning, "Could not find a Property named %s of CppType %s", PropertyName.c_str(), CppType);
    return nullptr;
}

void UZVObjectUIBuilder_ITF::AddVector3Gizmo(UObject* SourceObject, const FString& PropertyName, TScriptInterface<IZVObjectUIBuilder>& UIBuilder)
{
    // Set before the gizmo is tried, so a script can chain calls even when the property is not
    // found.
    UIBuilder = TScriptInterface<IZVObjectUIBuilder>(this);
    AddGizmo(SourceObject, PropertyName, EBindingKind::Vector);
}

void UZVObjectUIBuilder_ITF::AddTransformGizmo(UObject* SourceObject, const FString& PropertyName, TScriptInterface<IZVObjectUIBuilder>& UIBuilder)
{
    UIBuilder = TScriptInterface<IZVObjectUIBuilder>(this);
    AddGizmo(SourceObject, PropertyName, EBindingKind::Transform);
}

void UZVObjectUIBuilder_ITF::AddGizmo(UObject* SourceObject, const FString& PropertyName, EBindingKind Kind)
{
    const bool bTransform = Kind == EBindingKind::Transform;
    const FProperty* Property = FindStructProperty(SourceObject, PropertyName, bTransform ? "FTransform" : "FVector");
    // The lookup comes first, so a wrong name is logged even without a tools context; a missing
    // context or manager returns silently.
    if (!Property || !ToolsContext || !ToolsContext->GizmoManager) return;

    const FTransform Base = GetBaseTransform();
    FTransform Start;
    if (bTransform)
    {
        const FTransform* Value = Property->ContainerPtrToValuePtr<FTransform>(SourceObject);
        const FTransform Local = Value ? *Value : FTransform::Identity;
        // Takes the stored value to world space: with an unrotated base at (100, 0, 0) and scale
        // 2, a local (3, 0, 0) puts the gizmo at (106, 0, 0). On a move ToBaseSpace goes back:
        // (106 - 100) / 2 = 3.
        Start = FTransform(Base.GetRotation() * Local.GetRotation(), Base.TransformPosition(Local.GetTranslation()), Local.GetScale3D() * Base.GetScale3D());
    }
    else
    {
        const FVector* Value = Property->ContainerPtrToValuePtr<FVector>(SourceObject);
        Start = FTransform(Base.GetRotation(), Base.TransformPosition(Value ? *Value : FVector::ZeroVector));
    }

    const ETransformGizmoSubElements Elements = bTransform ? ETransformGizmoSubElements::StandardTranslateRotate
                                                           : ETransformGizmoSubElements::TranslateAllAxes | ETransformGizmoSubElements::TranslateAllPlanes;
    const FString Identifier = SourceObject->GetName() + "." + PropertyName;
    UCombinedTransformGizmo* Gizmo = UE::TransformGizmoUtil::CreateCustomTransformGizmo(ToolsContext->GizmoManager, Elements, this, Identifier);
    if (!Gizmo) return;
    Gizmo->bUseContextCoordinateSystem = true;

    UTransformProxy* Proxy = NewObject<UTransformProxy>(this);
    Proxy->SetTransform(Start);
    Gizmo->SetActiveTarget(Proxy, ToolsContext->GizmoManager);
    TWeakObjectPtr<UObject> WeakSource(SourceObject);
    // Added after the start transform is set, so placing the gizmo does not write to the property.
    // The builder and the source are both held weakly: a move after either is gone does nothing.
    Proxy->OnTransformChanged.AddWeakLambda(this, [this, Property, WeakSource, PropertyName, Kind](UTransformProxy*, FTransform NewTransform) {
        if (UObject* Source = WeakSource.Get()) OnGizmoMoved(Source, PropertyName, Property, Kind, NewTransform);
    });
    // The binding holds the gizmo weakly; this list is registered as a property, so garbage
    // collection sees the reference it holds.
    GizmoKeepalive.push_back(Gizmo);
    Bindings.push_back(FBinding{WeakSource, PropertyName, Property, Kind, TWeakObjectPtr<UInteractiveGizmo>(Gizmo), TWeakObjectPtr<UTransformProxy>(Proxy)});
}

void UZVObjectUIBuilder_ITF::OnGizmoMoved(UObject* SourceObject, const FString& PropertyName, const FProperty* Property, EBindingKind Kind,
                                          const FTransform& GizmoTransform)
{
    // The base is read again on each move instead of being kept from AddGizmo, so a base that has
    // changed since then is taken into account.
    const FTransform Base = GetBaseTransform();
    const FVector Position = ToBaseSpace(Base, GizmoTransform.GetTranslation());
    if (Kind == EBindingKind::Transform)
    {
        if (FTransform* Value = Property->ContainerPtrToValuePtr<FTransform>(SourceObject))
        {
            *Value = FTransform(Base.GetRotation().Inverse() * GizmoTransform.GetRotation(), Position, FVector(1, 1, 1));
        }
    }
    else if (FVector* Value = Property->ContainerPtrToValuePtr<FVector>(SourceObject))
    {
        *Value = Position;
    }
    // Called after the write, so the listener can read the new value from the object.
    if (OnPropertyModified) OnPropertyModified(SourceObject, PropertyName);
}

void UZVObjectUIBuilder_ITF::SetToolsContext(UInteractiveToolsContext* Context)
{
    // Shutdown takes the gizmo manager from this pointer, so run it before switching to another
    // context; otherwise the existing gizmos would be looked for in the wrong manager.
    ToolsContext = Context;
}

void UZVObjectUIBuilder_ITF::SetTransformSource(std::function<FTransform()> Source)
{
    TransformSource = std::move(Source);
}

void UZVObjectUIBuilder_ITF::SetOnPropertyModified(std::function<void(UObject*, const FString&)> Callback)
{
    OnPropertyModified = std::move(Callback);
}

void UZVObjectUIBuilder_ITF::Shutdown()
{
    // Without a context or manager no gizmo is destroyed here, but the proxies are still
    // disconnected and the lists emptied.
    UInteractiveGizmoManager* Manager = ToolsContext ? ToolsContext->GizmoManager.Get() : nullptr;
    if (Manager)
    {
        for (const FBinding& Binding : Bindings)
        {
            if (UInteractiveGizmo* Gizmo = Binding.Gizmo.Get()) Manager->DestroyGizmo(Gizmo);
        }
        // Works by the owner given in AddGizmo, so it does not depend on the list of bindings.
        Manager->DestroyAllGizmosByOwner(this);
    }
    // The proxies belong to this builder: they go with their gizmos, and no late move reaches it.
    for (const FBinding& Binding : Bindings)
    {
        if (UTransformProxy* Proxy = Binding.TransformProxy.Get())
        {
            Proxy->OnTransformChanged.Clear();
            Proxy->MarkAsGarbage();
        }
    }
    // With both lists empty a second call has no bindings to work on, and the builder can take new
    // gizmos.
    Bindings.clear();
    GizmoKeepalive.clear();
}
