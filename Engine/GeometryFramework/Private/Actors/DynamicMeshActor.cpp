/*
 * An actor whose constructor creates a dynamic mesh component and makes it the root, so the
 * actor's transform places the mesh.
 */
#include "Actors/DynamicMeshActor.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(ADynamicMeshActor, "GeometryFramework")
    OBJECT_PROPERTY(DynamicMeshComponent)
END_OBJECT_CLASS()

ADynamicMeshActor::ADynamicMeshActor()
{
    DynamicMeshComponent = CreateDefaultSubobject<UDynamicMeshComponent>(FName("DynamicMeshComponent"));
    SetRootComponent(DynamicMeshComponent);
}
