// The procedural-mesh-component variant: section 0 holds the mesh, three vertices per triangle; the
// collision is the section's triangles or one convex hull, as the collision mode says.
#include "DynamicPMCActor.h"

#include "CollisionHull.h"
#include "ComponentMeshWriters.h"
#include "Materials/MaterialRegistry.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(ADynamicPMCActor, "RuntimeGeometryUtils")
    OBJECT_PROPERTY(MeshComponent, CPF_Edit | CPF_EditConst | CPF_Instanced)
END_OBJECT_CLASS()

ADynamicPMCActor::ADynamicPMCActor()
{
    MeshComponent = CreateDefaultSubobject<UProceduralMeshComponent>(FName("Mesh"));
    SetRootComponent(MeshComponent.Get());
}

void ADynamicPMCActor::NotifyMeshEdited()
{
    // The component is refreshed before the base class runs, so whatever Super does finds the new
    // geometry in place.
    RefreshComponentMesh();
    Super::NotifyMeshEdited();
}

void ADynamicPMCActor::RefreshComponentMesh()
{
    if (!MeshComponent)
    {
        return;
    }
    const bool bComplexAsSimple =
        CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimple || CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimpleAsync;
    // Both flags are set before the section is written, because writing a section with collision
    // is what starts the cooking that reads them.
    if (bComplexAsSimple)
    {
        MeshComponent->bUseAsyncCooking = CollisionMode == EDynamicMeshActorCollisionMode::ComplexAsSimpleAsync;
        MeshComponent->bUseComplexAsSimpleCollision = true;
    }
    RTGUtils::WriteMeshToProceduralComponent(MeshComponent.Get(), GetCurrentMesh(), NormalsMode == EDynamicMeshActorNormalsMode::FaceNormals,
                                             true, false, bComplexAsSimple);
    // Set again on each refresh, so a changed Material shows up with the next edit; null falls
    // back to the default surface material.
    MeshComponent->SetMaterial(0, Material ? Material.Get() : FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
    if (CollisionMode != EDynamicMeshActorCollisionMode::SimpleConvexHull)
    {
        return;
    }
    UE::Geometry::FDynamicMesh3 Hull;
    // If no hull can be computed, the component's previous convex collision is left as it was.
    if (RTGUtils::ComputeCollisionHull(GetCurrentMesh(), MaxHullTriangles, Hull))
    {
        MeshComponent->bUseComplexAsSimpleCollision = false;
        // Adding a hull does not replace earlier ones, so without this each edit would pile
        // another onto the last.
        MeshComponent->ClearCollisionConvexMeshes();
        std::vector<FVector> HullVertices;
        HullVertices.reserve(size_t(Hull.VertexCount()));
        // Walks the valid vertex IDs, which may have gaps, so counting from 0 to VertexCount could
        // miss some. Only the points are passed on, which is enough to describe a convex shape.
        for (const int32 VertexID : Hull.VertexIndicesItr())
        {
            HullVertices.push_back(Hull.GetVertex(VertexID));
        }
        MeshComponent->AddCollisionConvexMesh(std::move(HullVertices));
    }
}
