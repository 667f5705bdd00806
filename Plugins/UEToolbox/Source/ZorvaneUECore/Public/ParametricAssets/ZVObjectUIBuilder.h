#pragma once

// The UI builder through which a parametric object asks for interactive gizmos bound to its own
// FTransform and FVector properties: moving a gizmo writes the property (relative to a base transform)
// and reports the change. UZVObjectUIBuilder_ITF builds the gizmos with the interactive tools framework.

#include "Math/Transform.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"
#include "UObject/ScriptInterface.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>
#include <vector>

class FProperty;
class UInteractiveGizmo;
class UInteractiveToolsContext;
class UTransformProxy;

class UZVObjectUIBuilder : public UInterface
{
    OBJECT_BODY(UZVObjectUIBuilder, UInterface)
};

class IZVObjectUIBuilder
{
public:
    virtual ~IZVObjectUIBuilder() = default;
    /** The object that implements the builder. */
    virtual UObject* GetBuilderObject() = 0;
    /** Binds a translation gizmo to SourceObject's FVector property PropertyName; UIBuilder receives the
        builder to chain calls. Default: UIBuilder becomes empty. */
    virtual void AddVector3Gizmo(UObject* SourceObject, const FString& PropertyName, TScriptInterface<IZVObjectUIBuilder>& UIBuilder);
    /** The same for an FTransform property, with translate and rotate handles. */
    virtual void AddTransformGizmo(UObject* SourceObject, const FString& PropertyName, TScriptInterface<IZVObjectUIBuilder>& UIBuilder);
};

class UZVObjectUIBuilder_ITF : public UObject, public IZVObjectUIBuilder
{
    OBJECT_BODY(UZVObjectUIBuilder_ITF, UObject)

public:
    UObject* GetBuilderObject() override { return this; }
    /** Needs a tools context whose gizmo manager has the transform-gizmo support registered; without
        one (or without the property) nothing is created. The gizmo's instance identifier is
        "<object name>.<PropertyName>". */
    void AddVector3Gizmo(UObject* SourceObject, const FString& PropertyName, TScriptInterface<IZVObjectUIBuilder>& UIBuilder) override;
    void AddTransformGizmo(UObject* SourceObject, const FString& PropertyName, TScriptInterface<IZVObjectUIBuilder>& UIBuilder) override;

    virtual void SetToolsContext(UInteractiveToolsContext* Context);
    /** The base transform that property values are relative to (identity by default). */
    virtual void SetTransformSource(std::function<FTransform()> Source);
    /** Called with the object and property name after a gizmo wrote a property. */
    virtual void SetOnPropertyModified(std::function<void(UObject*, const FString&)> Callback);
    /** Destroys every gizmo the builder made and forgets the bindings. */
    virtual void Shutdown();

    /** Finds SourceObject's struct property named PropertyName (any letter case) of CppType, searching
        the class's own properties first, then its bases'; logs a warning to LogTemp and returns null
        when there is none. */
    static const FProperty* FindStructProperty(UObject* SourceObject, const FString& PropertyName, const char* CppType);

protected:
    TObjectPtr<UInteractiveToolsContext> ToolsContext;
    std::vector<TObjectPtr<UInteractiveGizmo>> GizmoKeepalive;

private:
    enum class EBindingKind : int32
    {
        Vector = 0,
        Transform = 1,
    };
    struct FBinding
    {
        TWeakObjectPtr<UObject> SourceObject;
        FString PropertyName;
        const FProperty* Property = nullptr;
        EBindingKind Kind = EBindingKind::Vector;
        TWeakObjectPtr<UInteractiveGizmo> Gizmo;
        TWeakObjectPtr<UTransformProxy> TransformProxy;
    };

    void AddGizmo(UObject* SourceObject, const FString& PropertyName, EBindingKind Kind);
    void OnGizmoMoved(UObject* SourceObject, const FString& PropertyName, const FProperty* Property, EBindingKind Kind, const FTransform& GizmoTransform);
    FTransform GetBaseTransform() const { return TransformSource ? TransformSource() : FTransform::Identity; }

    std::function<FTransform()> TransformSource = [] { return FTransform::Identity; };
    std::function<void(UObject*, const FString&)> OnPropertyModified;
    std::vector<FBinding> Bindings;
};
