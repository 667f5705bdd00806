// ADynamicSDMCActor: the dynamic-mesh actor shown through a dynamic-mesh component, which receives a
// full copy of the mesh after every edit; its collision is the mesh itself (complex as simple) or one
// convex hull of the mesh's vertices, as the actor's collision mode says.
#pragma once

#include "Components/DynamicMeshComponent.h"
#include "DynamicMeshBaseActor.h"

UCLASS()
class ADynamicSDMCActor : public ADynamicMeshBaseActor
{
    OBJECT_BODY(ADynamicSDMCActor, ADynamicMeshBaseActor)

public:
    /** Creates "MeshComponent" as the root. */
    ADynamicSDMCActor();

    TObjectPtr<UDynamicMeshComponent> MeshComponent;

    /** Copies the mesh into the component, sets its collision and material. */
    virtual void RefreshComponentMesh();
    void NotifyMeshEdited() override;
};
