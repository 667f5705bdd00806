/*
 * A bare actor whose root scene component gives preview geometry something to attach to and move
 * with.
 */
#include "Drawing/PreviewGeometryActor.h"

#include "Components/SceneComponent.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(APreviewGeometryActor, "ModelingComponents")
END_OBJECT_CLASS()

APreviewGeometryActor::APreviewGeometryActor()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("RootComponent")));
}
