/*
 * Registers the base classes for object, dynamic mesh and static mesh processors, whose events
 * have empty native defaults, so a subclass that overrides nothing leaves its input unchanged.
 */
#include "ParametricAssets/ZVObjectProcessor.h"

#include "ParametricAssets/ZVObjectUIBuilder.h"
#include "UDynamicMesh.h"
#include "Engine/StaticMesh.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVObjectProcessor, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_Abstract)
    OBJECT_FUNCTION(OnRegisterPropertyWidgets)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVDynamicMeshProcessor, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_EditInlineNew)
    OBJECT_FUNCTION(OnProcessDynamicMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVStaticMeshProcessor, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_EditInlineNew)
    OBJECT_FUNCTION(OnProcessStaticMesh)
END_OBJECT_CLASS()

void UZVObjectProcessor::OnRegisterPropertyWidgets_Implementation(const TScriptInterface<IZVObjectUIBuilder>&) {}

// Listeners receive the processor itself, so one handler can serve several processors and tell
// them apart.
void UZVObjectProcessor::BroadcastProcessorModified()
{
    OnProcessorModified.Broadcast(this);
}

void UZVDynamicMeshProcessor::OnProcessDynamicMesh_Implementation(UDynamicMesh*) {}

void UZVStaticMeshProcessor::OnProcessStaticMesh_Implementation(UStaticMesh*) {}
