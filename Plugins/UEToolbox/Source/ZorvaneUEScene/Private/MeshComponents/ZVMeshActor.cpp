/*
 * Registers an actor class, hidden and not placeable, whose constructor makes a movable mesh
 * component, turns off its overlap events, sets the "BlockAll" collision profile and installs it
 * as the root.
 */
#include "MeshComponents/ZVMeshActor.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(AZVMeshActor, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_NotPlaceable | CLASS_Hidden)
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(MeshComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    OBJECT_FUNCTION(GetMeshComponent)
END_OBJECT_CLASS()

AZVMeshActor::AZVMeshActor()
{
    MeshComponent = CreateDefaultSubobject<UZVMeshComponent>(FName("MeshComponent"));
    MeshComponent->SetMobility(EComponentMobility::Movable);
    MeshComponent->SetGenerateOverlapEvents(false);
    MeshComponent->SetCollisionProfileName(FName("BlockAll"));
    SetRootComponent(MeshComponent);
}
