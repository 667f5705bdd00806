#pragma once

// Asset user data that regenerates a static-mesh asset: a generator and a stack of modifiers run on
// a temporary dynamic mesh, whose result is copied into the asset. Every event Foo calls the
// overridable Foo_Implementation, whose native default is stated with it.

#include "Engine/AssetUserData.h"
#include "ParametricAssets/ZVObjectProcessor.h"
#include "UObject/ObjectPtr.h"

#include <vector>

class UZVAssetProcessorUserData : public UAssetUserData
{
    OBJECT_BODY(UZVAssetProcessorUserData, UAssetUserData)

public:
    /** Appends the objects whose parameters belong to this one. */
    void OnCollectChildParameterObjects(std::vector<UObject*>& ChildObjectsInOut) { OnCollectChildParameterObjects_Implementation(ChildObjectsInOut); }
    /** Native default: nothing. */
    virtual void OnCollectChildParameterObjects_Implementation(std::vector<UObject*>& ChildObjectsInOut);

    /** Announced by BroadcastProcessorModified with the user data itself. */
    TMulticastDelegate<void(UZVAssetProcessorUserData*)> OnProcessorModified;
    virtual void BroadcastProcessorModified();
};

class UZVStaticMeshAssetProcessor : public UZVAssetProcessorUserData
{
    OBJECT_BODY(UZVStaticMeshAssetProcessor, UZVAssetProcessorUserData)

public:
    void OnProcessStaticMeshAsset(UStaticMesh* StaticMesh) { OnProcessStaticMeshAsset_Implementation(StaticMesh); }
    /** Native default: nothing. */
    virtual void OnProcessStaticMeshAsset_Implementation(UStaticMesh* StaticMesh);
};

class UZVStaticMeshAssetGeneratorStack : public UZVStaticMeshAssetProcessor
{
    OBJECT_BODY(UZVStaticMeshAssetGeneratorStack, UZVStaticMeshAssetProcessor)

public:
    TObjectPtr<UZVDynamicMeshProcessor> MeshGenerator;
    std::vector<TObjectPtr<UZVDynamicMeshProcessor>> ModifierStack;

    /** The live generator, then every live modifier in order. */
    void OnCollectChildParameterObjects_Implementation(std::vector<UObject*>& ChildObjectsInOut) override;

    /** Runs the generator (when live) on TargetMesh, then every live modifier, first to last. */
    void RunStandardMeshGeneration(UDynamicMesh* TargetMesh);

    void OnRunMeshGeneration(UDynamicMesh* TargetMesh) { OnRunMeshGeneration_Implementation(TargetMesh); }
    /** Native default: RunStandardMeshGeneration. */
    virtual void OnRunMeshGeneration_Implementation(UDynamicMesh* TargetMesh);

    void OnCopyResultToStaticMesh(UDynamicMesh* GeneratedMesh, UStaticMesh* StaticMesh) { OnCopyResultToStaticMesh_Implementation(GeneratedMesh, StaticMesh); }
    /** Native default: copying into a static-mesh asset needs the editor's asset build, so at run time
        it only logs (LogTemp, warning) that this is not supported. */
    virtual void OnCopyResultToStaticMesh_Implementation(UDynamicMesh* GeneratedMesh, UStaticMesh* StaticMesh);

    /** Runs OnRunMeshGeneration on a temporary mesh (rooted while it lives), copies the result with
        OnCopyResultToStaticMesh, then empties the temporary mesh and lets it go. */
    void OnProcessStaticMeshAsset_Implementation(UStaticMesh* StaticMesh) override;
};
