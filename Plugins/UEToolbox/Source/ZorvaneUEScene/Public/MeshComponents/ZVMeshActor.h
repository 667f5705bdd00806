#pragma once

// AZVMeshActor: an actor whose root is a UZVMeshComponent drawing one dense mesh; movable, without overlap
// events, blocking everything.

#include "GameFramework/Actor.h"
#include "MeshComponents/ZVMeshComponent.h"

class AZVMeshActor : public AActor
{
    OBJECT_BODY(AZVMeshActor, AActor)

public:
    AZVMeshActor();

    UZVMeshComponent* GetMeshComponent() const { return MeshComponent; }

    TObjectPtr<UZVMeshComponent> MeshComponent;
};
