// ADynamicSMCActor: the dynamic-mesh actor shown through a static-mesh component. The mesh is baked
// into one transient static mesh asset, rebuilt in place after every edit; the asset is made anew by
// the first refresh after loading, spawning or the start of play. Collision settings do not apply.
#pragma once

#include "Components/StaticMeshComponent.h"
#include "DynamicMeshBaseActor.h"
#include "Engine/StaticMesh.h"

UCLASS()
class ADynamicSMCActor : public ADynamicMeshBaseActor
{
    OBJECT_BODY(ADynamicSMCActor, ADynamicMeshBaseActor)

public:
    /** Creates "Mesh" as the root. */
    ADynamicSMCActor();

    TObjectPtr<UStaticMeshComponent> MeshComponent;
    TObjectPtr<UStaticMesh> StaticMesh;

    void PostLoad() override;
    void PostActorCreated() override;
    void BeginPlay() override;

    /** Makes the asset when there is none, rebuilds it from the mesh and sets the material. */
    virtual void RefreshComponentMesh();
    void NotifyMeshEdited() override;
};
