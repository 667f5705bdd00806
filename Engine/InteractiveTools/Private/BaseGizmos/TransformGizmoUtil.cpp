/*
 * Makes the combined transform gizmo available in a tools context. Registration creates a context
 * object, which registers its builder with the gizmo manager under one fixed identifier, and puts
 * that object in the context store. Creating a gizmo looks the object up in the store, sets the
 * wanted elements on its builder and asks the manager to build, so registration has to come first.
 * Deregistration undoes this and destroys the gizmos of that type still alive.
 */
#include "BaseGizmos/TransformGizmoUtil.h"

#include "BaseGizmos/GizmoViewContext.h"
#include "InteractiveToolsContext.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UCombinedTransformGizmoContextObject, "InteractiveToolsFramework")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(CustomGizmoBuilder)
END_OBJECT_CLASS()

const FString& UCombinedTransformGizmoContextObject::CustomGizmoBuilderIdentifier()
{
    static const FString Identifier("CombinedTransformGizmo_Custom");
    return Identifier;
}

bool UCombinedTransformGizmoContextObject::RegisterGizmosWithManager(UInteractiveGizmoManager* GizmoManager)
{
    // An identifier that is already taken counts as failure, so a second context object cannot
    // replace the first one's builder.
    if (!GizmoManager || GizmoManager->IsGizmoTypeRegistered(CustomGizmoBuilderIdentifier()))
    {
        return false;
    }
    // The builder is kept after deregistration, so registering this object again reuses it.
    if (!CustomGizmoBuilder)
    {
        CustomGizmoBuilder = NewObject<UCombinedTransformGizmoBuilder>(this);
    }
    return GizmoManager->RegisterGizmoType(CustomGizmoBuilderIdentifier(), CustomGizmoBuilder);
}

void UCombinedTransformGizmoContextObject::DeregisterGizmosWithManager(UInteractiveGizmoManager* GizmoManager)
{
    if (GizmoManager)
    {
        // Live gizmos are destroyed while their type is still registered, so none outlasts the
        // registration.
        GizmoManager->DestroyAllGizmosOfType(CustomGizmoBuilderIdentifier());
        GizmoManager->DeregisterGizmoType(CustomGizmoBuilderIdentifier());
    }
}

namespace UE::TransformGizmoUtil
{
// Returns false when support is already registered, not just when something is missing. A repeated
// call therefore changes nothing.
bool RegisterTransformGizmoContextObject(UInteractiveToolsContext* ToolsContext)
{
    if (!ToolsContext || !ToolsContext->ContextObjectStore || !ToolsContext->GizmoManager ||
        ToolsContext->ContextObjectStore->FindContext<UCombinedTransformGizmoContextObject>())
    {
        return false;
    }
    UCombinedTransformGizmoContextObject* ContextObject = NewObject<UCombinedTransformGizmoContextObject>(ToolsContext);
    // The manager comes before the store: if it refuses, the store has not been touched and only
    // the new object has to be discarded.
    if (!ContextObject->RegisterGizmosWithManager(ToolsContext->GizmoManager))
    {
        ContextObject->MarkAsGarbage();
        return false;
    }
    // Gizmos hit-test against the view the application refreshes here each frame.
    if (!ToolsContext->ContextObjectStore->FindContext<UGizmoViewContext>())
    {
        ToolsContext->ContextObjectStore->AddContextObject(NewObject<UGizmoViewContext>(ToolsContext));
    }
    return ToolsContext->ContextObjectStore->AddContextObject(ContextObject);
}

bool DeregisterTransformGizmoContextObject(UInteractiveToolsContext* ToolsContext)
{
    if (!ToolsContext || !ToolsContext->ContextObjectStore)
    {
        return false;
    }
    UCombinedTransformGizmoContextObject* ContextObject =
        ToolsContext->ContextObjectStore->FindContext<UCombinedTransformGizmoContextObject>();
    if (!ContextObject)
    {
        return false;
    }
    // Tears down in reverse order, so the context object is still in the store while its gizmos
    // are destroyed. The view context stays in the store, and a later registration finds it
    // instead of adding a second one.
    ContextObject->DeregisterGizmosWithManager(ToolsContext->GizmoManager);
    ToolsContext->ContextObjectStore->RemoveContextObject(ContextObject);
    ContextObject->MarkAsGarbage();
    return true;
}

UCombinedTransformGizmo* CreateCustomTransformGizmo(UInteractiveGizmoManager* GizmoManager,
                                                    ETransformGizmoSubElements Elements, void* Owner,
                                                    const FString& InstanceIdentifier)
{
    UContextObjectStore* Store = GizmoManager ? GizmoManager->GetContextObjectStore() : nullptr;
    UCombinedTransformGizmoContextObject* ContextObject =
        Store ? Store->FindContext<UCombinedTransformGizmoContextObject>() : nullptr;
    if (!ContextObject || !ContextObject->CustomGizmoBuilder)
    {
        UE_LOG(LogTemp, Warning, "UE::TransformGizmoUtil::CreateCustomTransformGizmo - transform gizmo support is not "
               "registered with this tools context");
        return nullptr;
    }
    // The builder is shared by all calls, so the elements must be set right before CreateGizmo
    // reads them; each call overwrites the previous choice.
    ContextObject->CustomGizmoBuilder->SubElements = Elements;
    return Cast<UCombinedTransformGizmo>(GizmoManager->CreateGizmo(
        UCombinedTransformGizmoContextObject::CustomGizmoBuilderIdentifier(), InstanceIdentifier, Owner));
}

UCombinedTransformGizmo* CreateCustomTransformGizmo(UInteractiveToolManager* ToolManager,
                                                    ETransformGizmoSubElements Elements, void* Owner,
                                                    const FString& InstanceIdentifier)
{
    // A null tool manager gives null without the warning that the other overload logs.
    return ToolManager ? CreateCustomTransformGizmo(ToolManager->GetPairedGizmoManager(), Elements, Owner,
                                                    InstanceIdentifier)
                       : nullptr;
}
} // namespace UE::TransformGizmoUtil
