// ADynamicPMCActor: the dynamic-mesh actor shown through a procedural-mesh component, which gets the
// mesh flattened into one section after every edit, with collision as the actor's collision mode says.
#pragma once

#include "Components/ProceduralMeshComponent.h"
#include "DynamicMeshBaseActor.h"

UCLASS()
class ADynamicPMCActor : public ADynamicMeshBaseActor
{
    OBJECT_BODY(ADynamicPMCActor, ADynamicMeshBaseActor)

public:
    /** Creates "Mesh" as the root. */
    ADynamicPMCActor();

    TObjectPtr<UProceduralMeshComponent> MeshComponent;

    /** Writes the mesh into section 0, sets the collision and the material. */
    virtual void RefreshComponentMesh();
    void NotifyMeshEdited() override;
};
