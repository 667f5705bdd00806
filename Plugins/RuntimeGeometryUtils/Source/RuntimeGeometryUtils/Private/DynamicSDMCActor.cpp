// The dynamic-mesh-component variant: the component gets a full copy of the mesh after every edit,
// and its collision follows the actor's collision mode.
#include "DynamicSDMCActor.h"

#include "CollisionHull.h"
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
    // Runs before Super, so the component already holds the edited mesh when the base class
    // reacts.
    RefreshComponentMesh();
    Super::NotifyMeshEdited();
}

void ADynamicSDMCActor::RefreshComponentMesh()
{
    if (!MeshComponent)
        return;
    MeshComponent->SetMesh(GetCurrentMesh());
    // The two complex modes are handled alike here; the asynchronous one gets no separate
    // treatment.
    if (CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimple || CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimpleAsync)
    {
        // The triangles themselves are the collision shape.
        MeshComponent->SetComplexAsSimpleCollisionEnabled(true, true);
    }
    else if (CollisionMode == EDynamicMeshActorCollisionMode::SimpleConvexHull)
    {
        UE::Geometry::FSimpleShapeSet3d Shapes;
        // The hull is built straight into the set's first convex entry. If that fails, the local
        // set is dropped unused and the component keeps the collision it had.
        if (RTGUtils::ComputeCollisionHull(GetCurrentMesh(), MaxHullTriangles, Shapes.Convexes.emplace_back().Mesh))
        {
            MeshComponent->SetComplexAsSimpleCollisionEnabled(false, true);
            MeshComponent->SetSimpleCollisionShapes(Shapes, true);
        }
    }
    // Sent after both the mesh and its collision are in place, so the component is not told of a
    // half-finished update.
    MeshComponent->NotifyMeshUpdated();
    // An unset Material falls back to the default surface material.
    MeshComponent->SetMaterial(0, Material ? Material.Get() : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
}
