/*
 * Runs a generator and a stack of modifiers to build a mesh for a static mesh asset.
 * OnProcessStaticMeshAsset creates a temporary mesh and passes it first to OnRunMeshGeneration,
 * which by default calls RunStandardMeshGeneration, then to OnCopyResultToStaticMesh, whose
 * default only logs a warning. Functions ending in _Implementation hold the native defaults of the
 * events.
 */
#include "ParametricAssets/ZVAssetProcessorUserData.h"

#include "Engine/StaticMesh.h"
#include "Logging/Log.h"
#include "UDynamicMesh.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVAssetProcessorUserData, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_Abstract | CLASS_EditInlineNew | CLASS_DefaultToInstanced)
    OBJECT_FUNCTION(OnCollectChildParameterObjects)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVStaticMeshAssetProcessor, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_EditInlineNew | CLASS_DefaultToInstanced)
    OBJECT_FUNCTION(OnProcessStaticMeshAsset)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVStaticMeshAssetGeneratorStack, "ZorvaneUECore")
    CLASS_FLAGS(CLASS_EditInlineNew | CLASS_DefaultToInstanced)
    OBJECT_PROPERTY(MeshGenerator, CPF_Edit | CPF_BlueprintVisible | CPF_Instanced)
    OBJECT_PROPERTY(ModifierStack, CPF_Edit | CPF_BlueprintVisible | CPF_Instanced)
    OBJECT_FUNCTION(OnCopyResultToStaticMesh)
    OBJECT_FUNCTION(OnRunMeshGeneration)
    OBJECT_FUNCTION(RunStandardMeshGeneration)
END_OBJECT_CLASS()

void UZVAssetProcessorUserData::OnCollectChildParameterObjects_Implementation(std::vector<UObject*>&) {}

void UZVAssetProcessorUserData::BroadcastProcessorModified()
{
    OnProcessorModified.Broadcast(this);
}

void UZVStaticMeshAssetProcessor::OnProcessStaticMeshAsset_Implementation(UStaticMesh*) {}

// Adds the generator first, then the modifiers in stack order, without clearing what the caller
// already collected. Null or garbage entries are left out.
void UZVStaticMeshAssetGeneratorStack::OnCollectChildParameterObjects_Implementation(std::vector<UObject*>& ChildObjectsInOut)
{
    if (IsValid(MeshGenerator.Get())) ChildObjectsInOut.push_back(MeshGenerator.Get());
    for (const TObjectPtr<UZVDynamicMeshProcessor>& Modifier : ModifierStack)
    {
        if (IsValid(Modifier.Get())) ChildObjectsInOut.push_back(Modifier.Get());
    }
}

void UZVStaticMeshAssetGeneratorStack::RunStandardMeshGeneration(UDynamicMesh* TargetMesh)
{
    // Without a valid generator the modifiers still run, on the mesh as it was passed in.
    if (IsValid(MeshGenerator.Get())) MeshGenerator->OnProcessDynamicMesh(TargetMesh);
    // A modifier may edit the stack it belongs to; walk a snapshot.
    const std::vector<TObjectPtr<UZVDynamicMeshProcessor>> Modifiers = ModifierStack;
    for (const TObjectPtr<UZVDynamicMeshProcessor>& Modifier : Modifiers)
    {
        // Checked at its turn, because an earlier modifier may have destroyed this one.
        if (IsValid(Modifier.Get())) Modifier->OnProcessDynamicMesh(TargetMesh);
    }
}

void UZVStaticMeshAssetGeneratorStack::OnRunMeshGeneration_Implementation(UDynamicMesh* TargetMesh)
{
    RunStandardMeshGeneration(TargetMesh);
}

void UZVStaticMeshAssetGeneratorStack::OnCopyResultToStaticMesh_Implementation(UDynamicMesh*, UStaticMesh*)
{
    UE_LOG(LogTemp, Warning, "UZVStaticMeshAssetGeneratorStack::OnCopyResultToStaticMesh - copying a mesh into a static mesh asset is not supported at run time");
}

void UZVStaticMeshAssetGeneratorStack::OnProcessStaticMeshAsset_Implementation(UStaticMesh* StaticMesh)
{
    UDynamicMesh* TemporaryMesh = NewObject<UDynamicMesh>(GetTransientPackage());
    // Only a local pointer refers to the mesh here, so it is rooted to keep a garbage collection
    // during the events from freeing it.
    TemporaryMesh->AddToRoot();
    OnRunMeshGeneration(TemporaryMesh);
    OnCopyResultToStaticMesh(TemporaryMesh, StaticMesh);
    // The mesh is emptied and unrooted before it is marked; a handler must not keep a pointer to
    // it past this call.
    TemporaryMesh->Reset();
    TemporaryMesh->RemoveFromRoot();
    TemporaryMesh->MarkAsGarbage();
}
