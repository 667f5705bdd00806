// The static-mesh-component variant: one transient asset, rebuilt from the mesh after every edit.
#include "DynamicSMCActor.h"

#include "ComponentMeshWriters.h"
#include "Materials/MaterialRegistry.h"
#include "UObject/Package.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(ADynamicSMCActor, "RuntimeGeometryUtils")
    OBJECT_PROPERTY(MeshComponent, CPF_Edit | CPF_EditConst | CPF_Instanced)
    OBJECT_PROPERTY(StaticMesh, CPF_Transient)
END_OBJECT_CLASS()

ADynamicSMCActor::ADynamicSMCActor()
{
    MeshComponent = CreateDefaultSubobject<UStaticMeshComponent>(FName("Mesh"));
    SetRootComponent(MeshComponent.Get());
}

void ADynamicSMCActor::PostLoad()
{
    // Loading, creation and the start of play each drop the asset, so the next refresh builds one
    // for this actor alone. A pointer carried over from another instance would have two actors
    // rewriting the same mesh.
    StaticMesh = nullptr;
    Super::PostLoad();
}

void ADynamicSMCActor::PostActorCreated()
{
    StaticMesh = nullptr;
    Super::PostActorCreated();
}

void ADynamicSMCActor::BeginPlay()
{
    StaticMesh = nullptr;
    Super::BeginPlay();
}

void ADynamicSMCActor::NotifyMeshEdited()
{
    RefreshComponentMesh();
    Super::NotifyMeshEdited();
}

void ADynamicSMCActor::RefreshComponentMesh()
{
    // Made on the first refresh and reused after that: later edits rewrite the same asset, so the
    // component is given it just once, here.
    if (!StaticMesh)
    {
        StaticMesh = NewObject<UStaticMesh>(GetTransientPackage());
        if (MeshComponent)
        {
            MeshComponent->SetStaticMesh(StaticMesh.Get());
        }
        // One empty slot, so that the asset has a material slot 0 for the SetMaterial call below
        // to address.
        StaticMesh->GetStaticMaterials().emplace_back();
    }
    if (!MeshComponent)
    {
        return;
    }
    RTGUtils::WriteMeshToStaticMesh(StaticMesh.Get(), GetCurrentMesh());
    MeshComponent->SetMaterial(0, Material ? Material.Get() : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
}
