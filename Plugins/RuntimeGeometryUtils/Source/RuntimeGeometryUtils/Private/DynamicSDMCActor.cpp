#include "DynamicSDMCActor.h"

#include "Materials/MaterialRegistry.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(ADynamicSDMCActor, "RuntimeGeometryUtils")
    OBJECT_PROPERTY(MeshComponent, CPF_Edit | CPF_EditConst | CPF_Instanced)
END_OBJECT_CLASS()

ADynamicSDMCActor::ADynamicSDMCActor()
{
    MeshComponent = CreateDefaultSubobject<UDynamicMeshComponent>(FName("MeshComponent"));
    SetRootComponent(MeshComponent.Get());
}

void ADynamicSDMCActor::NotifyMeshEdited()
{
    RefreshComponentMesh();
    Super::NotifyMeshEdited();
}

void ADynamicSDMCActor::RefreshComponentMesh()
{
    if (!MeshComponent)
        return;
    MeshComponent->SetMesh(GetCurrentMesh());
    if (CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimple || CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimpleAsync)
    {
        // The engine's complex-as-simple switch: the triangles themselves are the collision shape.
        MeshComponent->CollisionType = CTF_UseComplexAsSimple;
        MeshComponent->bEnableComplexCollision = true;
        MeshComponent->UpdateCollision(false);
    }
    MeshComponent->NotifyMeshUpdated();
    MeshComponent->SetMaterial(0, Material ? Material.Get() : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
}
