/*
 * Supplies the shared behaviour of scene objects: a process-wide ID counter, name display, and
 * transform and visibility passed on to the object's actor. Each object draws its ID on
 * construction; the scene subsystem may replace it when the object is added. Without an actor the
 * setters do nothing and the getters fall back to identity and visible.
 */
#include "MeshScene/ZVSceneObject.h"

#include "GameFramework/Actor.h"
#include "UObject/Reflection.h"

#include <atomic>

BEGIN_STRUCT(FZVHitResult, "RuntimeToolsSystem")
    OBJECT_PROPERTY(WorldRay)
    OBJECT_PROPERTY(bIsHit)
    OBJECT_PROPERTY(HitElementID)
    OBJECT_PROPERTY(HitDistance)
    OBJECT_PROPERTY(HitPoint)
    OBJECT_PROPERTY(HitNormal)
    OBJECT_PROPERTY(bIsLocalSpace)
    OBJECT_PROPERTY(HitBaryCoords)
END_STRUCT()

BEGIN_OBJECT_CLASS(UZVSceneObject, "RuntimeToolsSystem")
    OBJECT_FUNCTION(GetObjectID)
    OBJECT_FUNCTION(GetTransform)
    OBJECT_FUNCTION(SetTransform)
    OBJECT_FUNCTION(GetActor)
    OBJECT_FUNCTION(GetMeshComponent)
    OBJECT_FUNCTION(SetVisible)
    OBJECT_FUNCTION(IsVisible)
    OBJECT_FUNCTION(SetAllMaterials)
    OBJECT_FUNCTION(SetToHighlightMaterial)
    OBJECT_FUNCTION(ClearHighlightMaterial)
    OBJECT_FUNCTION(GetBounds)
    OBJECT_FUNCTION(IntersectRay)
END_OBJECT_CLASS()

namespace
{
std::atomic<int32> GNextSceneObjectID{1};
}

int32 TakeNextSceneObjectID()
{
    return GNextSceneObjectID.fetch_add(1);
}

void ResetSceneObjectIDCounter()
{
    // Living objects keep their IDs, so later draws can repeat one; AssignObjectID steps past
    // those in the scene.
    GNextSceneObjectID.exchange(1);
}

FString FZVSceneObjectName::GetDisplayText() const
{
    // Suffixes of 0 and below stay hidden: "Part" with 2 shows "Part2", with 0 or -1 just "Part".
    return Suffix > 0 ? BaseName + FString(std::to_string(Suffix)) : BaseName;
}

UZVSceneObject::UZVSceneObject() : ObjectID(TakeNextSceneObjectID())
{
}

void UZVSceneObject::SetTransform(const FTransform& Transform)
{
    if (AActor* Actor = GetActor())
    {
        Actor->SetActorTransform(Transform);
    }
}

FTransform UZVSceneObject::GetTransform() const
{
    const AActor* Actor = GetActor();
    const USceneComponent* Root = Actor ? Actor->GetRootComponent() : nullptr;
    return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

void UZVSceneObject::SetVisible(bool bVisible)
{
    if (AActor* Actor = GetActor())
    {
        Actor->SetActorHiddenInGame(!bVisible);
    }
}

bool UZVSceneObject::IsVisible() const
{
    const AActor* Actor = GetActor();
    return !Actor || !Actor->IsHidden();
}

FBox UZVSceneObject::GetBounds() const
{
    return FBox(FVector(-50, -50, -50), FVector(50, 50, 50));
}

bool UZVSceneObject::IntersectRay(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance)
{
    (void)WorldRay;
    (void)OutHit;
    (void)MaxDistance;
    // OutHit stays untouched, and FindNearestHitObject skips an object that answers this way.
    return false;
}
