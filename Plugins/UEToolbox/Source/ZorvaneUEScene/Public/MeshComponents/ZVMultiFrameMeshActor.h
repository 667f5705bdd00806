#pragma once

// AZVMultiFrameMeshActor: an actor whose root is a UZVMultiFrameMeshComponent drawing a sequence of dense-mesh frames; movable, without overlap
// events, blocking everything.

#include "GameFramework/Actor.h"
#include "MeshComponents/ZVMultiFrameMeshComponent.h"

class AZVMultiFrameMeshActor : public AActor
{
    OBJECT_BODY(AZVMultiFrameMeshActor, AActor)

public:
    AZVMultiFrameMeshActor();

    UZVMultiFrameMeshComponent* GetMeshComponent() const { return MeshComponent; }

    TObjectPtr<UZVMultiFrameMeshComponent> MeshComponent;
};
