#pragma once

// Object processors: reflected objects that scripts and assets subclass to edit a dynamic mesh or a
// static mesh, and that may ask a UI builder for gizmos bound to their own properties. Every event
// Foo calls the overridable Foo_Implementation, whose native default is stated with it.

#include "UObject/Object.h"
#include "UObject/ScriptInterface.h"
#include "Delegates/Delegate.h"

class IZVObjectUIBuilder;
class UDynamicMesh;
class UStaticMesh;

class UZVObjectProcessor : public UObject
{
    OBJECT_BODY(UZVObjectProcessor, UObject)

public:
    /** Lets the processor add gizmos for its properties through UIBuilder. */
    void OnRegisterPropertyWidgets(const TScriptInterface<IZVObjectUIBuilder>& UIBuilder) { OnRegisterPropertyWidgets_Implementation(UIBuilder); }
    /** Native default: nothing. */
    virtual void OnRegisterPropertyWidgets_Implementation(const TScriptInterface<IZVObjectUIBuilder>& UIBuilder);

    /** Announced by BroadcastProcessorModified with the processor itself. */
    TMulticastDelegate<void(UZVObjectProcessor*)> OnProcessorModified;
    virtual void BroadcastProcessorModified();
};

class UZVDynamicMeshProcessor : public UZVObjectProcessor
{
    OBJECT_BODY(UZVDynamicMeshProcessor, UZVObjectProcessor)

public:
    /** Generates into or modifies DynamicMesh. */
    void OnProcessDynamicMesh(UDynamicMesh* DynamicMesh) { OnProcessDynamicMesh_Implementation(DynamicMesh); }
    /** Native default: nothing. */
    virtual void OnProcessDynamicMesh_Implementation(UDynamicMesh* DynamicMesh);
};

class UZVStaticMeshProcessor : public UZVObjectProcessor
{
    OBJECT_BODY(UZVStaticMeshProcessor, UZVObjectProcessor)

public:
    void OnProcessStaticMesh(UStaticMesh* StaticMesh) { OnProcessStaticMesh_Implementation(StaticMesh); }
    /** Native default: nothing. */
    virtual void OnProcessStaticMesh_Implementation(UStaticMesh* StaticMesh);
};
