/*
 * Lets modeling tools read and edit a dynamic mesh component, either as a mesh description or as a
 * dynamic mesh, and read or replace its materials. The factory accepts only live components and
 * wraps each in a target. Mesh descriptions are converted on demand and cached; a commit applies
 * the edit, records it for undo through the global transaction functions and drops the cache.
 * Material commits prefer the scene object's material set and fall back to the component's own
 * slots.
 */
#include "RuntimeToolsFramework/RuntimeDynamicMeshComponentToolTarget.h"

#include "Changes/MeshReplacementChange.h"
#include "Components/DynamicMeshComponent.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "RuntimeToolsFramework/SceneMaterialLookup.h"
#include "UObject/Reflection.h"

#define LOCTEXT_NAMESPACE "URuntimeDynamicMeshComponentToolTarget"

// The factory matches a tool's requirements against this class, so a tool that needs an interface
// missing from this list gets no target.
BEGIN_OBJECT_CLASS(URuntimeDynamicMeshComponentToolTarget, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
    CLASS_INTERFACE(UMeshDescriptionCommitter)
    CLASS_INTERFACE(UMeshDescriptionProvider)
    CLASS_INTERFACE(UDynamicMeshProvider)
    CLASS_INTERFACE(UDynamicMeshCommitter)
    CLASS_INTERFACE(UMaterialProvider)
    CLASS_INTERFACE(UPersistentDynamicMeshSource)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(URuntimeDynamicMeshComponentToolTargetFactory, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Used both when a target is built and each time it is validated, so the two agree on what a
// usable component is. Null is accepted and gives false.
bool IsLiveMeshComponent(const UDynamicMeshComponent* Component)
{
    return Component && !Component->IsUnreachable() && !Component->IsBeingDestroyed() && Component->GetDynamicMesh();
}
}

// Can return null, so callers either check the result or call IsValid first.
UDynamicMeshComponent* URuntimeDynamicMeshComponentToolTarget::GetComponent() const
{
    return Cast<UDynamicMeshComponent>(Component.Get());
}

bool URuntimeDynamicMeshComponentToolTarget::IsValid() const
{
    return UPrimitiveComponentToolTarget::IsValid() && IsLiveMeshComponent(GetComponent());
}

// ---- Mesh descriptions ---------------------------------------------------------------------------

const FMeshDescription* URuntimeDynamicMeshComponentToolTarget::GetMeshDescription(const FGetMeshParameters&)
{
    // Converts only on the first request after construction or a commit. The target owns the
    // result, and a commit destroys it, so callers must not keep the pointer past one.
    if (!bHaveMeshDescription)
    {
        CachedMeshDescription = std::make_unique<FMeshDescription>();
        // Registered before the conversion, so that even a target without a mesh returns a
        // description with the standard attributes.
        FStaticMeshAttributes(*CachedMeshDescription).Register();
        if (UDynamicMeshComponent* MeshComponent = GetComponent(); MeshComponent && MeshComponent->GetDynamicMesh())
        {
            FDynamicMeshToMeshDescription().Convert(MeshComponent->GetDynamicMesh()->GetMeshRef(), *CachedMeshDescription);
        }
        bHaveMeshDescription = true;
    }
    return CachedMeshDescription.get();
}

FMeshDescription URuntimeDynamicMeshComponentToolTarget::GetMeshDescriptionCopy(const FGetMeshParameters& GetMeshParams)
{
    return *GetMeshDescription(GetMeshParams);
}

FMeshDescription URuntimeDynamicMeshComponentToolTarget::GetEmptyMeshDescription()
{
    FMeshDescription Empty;
    FStaticMeshAttributes(Empty).Register();
    return Empty;
}

std::vector<EMeshLODIdentifier> URuntimeDynamicMeshComponentToolTarget::GetAvailableLODs(bool) const
{
    return {EMeshLODIdentifier::Default};
}

// Runs the committer on a copy of the current description, converts the result back, replaces the
// component's mesh and records both states for undo. An invalid target is left alone and the
// committer is not called.
void URuntimeDynamicMeshComponentToolTarget::CommitMeshDescription(const FCommitter& Committer)
{
    if (!IsValid())
    {
        return;
    }
    UDynamicMesh* Container = GetComponent()->GetDynamicMesh();
    // Copied before the edit, since the container's mesh is overwritten below and undo needs the
    // old state.
    auto Before = std::make_shared<FDynamicMesh3>(Container->GetMeshRef());
    // A copy keeps the committer's edits out of the cached description.
    FMeshDescription Edited = *GetMeshDescription();
    FCommitterParams Params;
    Params.MeshDescriptionOut = &Edited;
    Committer(Params);

    auto After = std::make_shared<FDynamicMesh3>();
    FMeshDescriptionToDynamicMesh().Convert(&Edited, *After, true);
    // Assigns a copy, because After itself is handed to the undo change next.
    Container->EditMesh([&](FDynamicMesh3& Mesh) { Mesh = *After; }, EDynamicMeshChangeType::GeneralEdit,
                        EDynamicMeshAttributeChangeFlags::Unknown, false);
    CommitDynamicMeshChange(std::make_unique<FMeshReplacementChange>(std::move(Before), std::move(After)),
                            LOCTEXT("RuntimeDynamicMeshChange", "MeshChange"));
}

// ---- Dynamic meshes ------------------------------------------------------------------------------

FDynamicMesh3 URuntimeDynamicMeshComponentToolTarget::GetDynamicMesh()
{
    UDynamicMeshComponent* MeshComponent = GetComponent();
    // Returns a copy, so edits to it reach the component only through a commit. Without a mesh the
    // result is empty.
    return (MeshComponent && MeshComponent->GetDynamicMesh()) ? MeshComponent->GetDynamicMesh()->GetMeshRef() : FDynamicMesh3();
}

void URuntimeDynamicMeshComponentToolTarget::CommitDynamicMesh(const FDynamicMesh3& Mesh, const FDynamicMeshCommitInfo&)
{
    UE::ToolTarget::CommitDynamicMeshUpdate(*this, Mesh);
}

UDynamicMesh* URuntimeDynamicMeshComponentToolTarget::GetDynamicMeshContainer()
{
    UDynamicMeshComponent* MeshComponent = GetComponent();
    return MeshComponent ? MeshComponent->GetDynamicMesh() : nullptr;
}

UDynamicMeshComponent* URuntimeDynamicMeshComponentToolTarget::GetDynamicMeshComponent()
{
    return GetComponent();
}

// Only records the change: the mesh must already hold the new state when this is called. The
// caller's description is ignored.
void URuntimeDynamicMeshComponentToolTarget::CommitDynamicMeshChange(std::unique_ptr<FToolCommandChange> Change, const FText&)
{
    // Tools name their edits in many ways; the history shows every mesh commit the same way.
    AppendUndoChange(GetComponent(), std::move(Change), LOCTEXT("UpdateMeshChange", "Update Mesh"), true);
    // The cached description shows the mesh before the commit, so the next request has to convert
    // again. Both the pointer and the flag must be reset, as the flag alone decides whether to
    // convert.
    CachedMeshDescription.reset();
    bHaveMeshDescription = false;
}

// ---- Materials -----------------------------------------------------------------------------------

int32 URuntimeDynamicMeshComponentToolTarget::GetNumMaterials() const
{
    const UDynamicMeshComponent* MeshComponent = GetComponent();
    return MeshComponent ? MeshComponent->GetNumMaterials() : 0;
}

UMaterialInterface* URuntimeDynamicMeshComponentToolTarget::GetMaterial(int32 MaterialIndex) const
{
    const UDynamicMeshComponent* MeshComponent = GetComponent();
    return MeshComponent ? MeshComponent->GetMaterial(MaterialIndex) : nullptr;
}

void URuntimeDynamicMeshComponentToolTarget::GetMaterialSet(FComponentMaterialSet& MaterialSetOut, bool) const
{
    const int32 NumMaterials = GetNumMaterials();
    // Sized first so that entries keep their slot numbers: with 3 materials, slots 0 to 2 are
    // filled, and a null material stays as a null entry.
    MaterialSetOut.Materials.resize(static_cast<size_t>(NumMaterials));
    for (int32 i = 0; i < NumMaterials; ++i)
    {
        MaterialSetOut.Materials[static_cast<size_t>(i)] = GetMaterial(i);
    }
}

bool URuntimeDynamicMeshComponentToolTarget::CommitMaterialSetUpdate(const FComponentMaterialSet& MaterialSet, bool)
{
    UDynamicMeshComponent* MeshComponent = GetComponent();
    if (!MeshComponent)
    {
        return true;
    }
    // A scene object keeps (and saves) the scene materials behind what its component shows: when the
    // given materials are scene materials it takes them as its set, in one undoable step, and shows them.
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    auto* Object = Scene ? Cast<UDynamicMeshSO>(Scene->FindSceneObjectByActor(MeshComponent->GetOwner())) : nullptr;
    // Without a scene, a scene object for the owner or a matching set, this is null and the
    // component's slots are set directly below.
    if (UZVMaterialSet* Found = Object ? FindSceneMaterialsShowing(*Scene, MaterialSet.Materials, Object) : nullptr)
    {
        // Read before the new set goes in, as the undo change needs both the old and the new one.
        UZVMaterialSet* Previous = Object->GetMaterialSet();
        Object->SetMaterialSet(Found);
        AppendUndoChange(Object, std::make_unique<FDynamicMeshSOMaterialSetChange>(Previous, Found),
                         LOCTEXT("UpdateMaterialsChange", "Update Materials"), true);
        return true;
    }
    // Slots past the end of the given list keep their material: 2 entries on a component with 3
    // slots change slots 0 and 1 and leave slot 2.
    for (size_t i = 0; i < MaterialSet.Materials.size(); ++i)
    {
        MeshComponent->SetMaterial(static_cast<int32>(i), MaterialSet.Materials[i]);
    }
    return true;
}

// ---- Factory -------------------------------------------------------------------------------------

bool URuntimeDynamicMeshComponentToolTargetFactory::CanBuildTarget(UObject* SourceObject,
                                                                   const FToolTargetTypeRequirements& TargetTypeInfo) const
{
    // A null or differently typed source casts to null and is refused here, before the type
    // requirements are looked at.
    return IsLiveMeshComponent(Cast<UDynamicMeshComponent>(SourceObject)) &&
           TargetTypeInfo.AreSatisfiedBy(URuntimeDynamicMeshComponentToolTarget::StaticClass());
}

// Does not repeat the checks of CanBuildTarget, so callers should ask that first; a source of
// another type would leave the target without a component.
UToolTarget* URuntimeDynamicMeshComponentToolTargetFactory::BuildTarget(UObject* SourceObject, const FToolTargetTypeRequirements&)
{
    auto* Target = NewObject<URuntimeDynamicMeshComponentToolTarget>(GetTransientPackage());
    Target->InitializeComponent(Cast<UDynamicMeshComponent>(SourceObject));
    return Target;
}

#undef LOCTEXT_NAMESPACE
