#pragma once

// ADynamicMeshActor: an actor whose root is a UDynamicMeshComponent.

#include "Components/DynamicMeshComponent.h"
#include "GameFramework/Actor.h"

class ADynamicMeshActor : public AActor
{
    OBJECT_BODY(ADynamicMeshActor, AActor)

    ADynamicMeshActor();

    UDynamicMeshComponent* GetDynamicMeshComponent() const { return DynamicMeshComponent; }

    TObjectPtr<UDynamicMeshComponent> DynamicMeshComponent;
};
