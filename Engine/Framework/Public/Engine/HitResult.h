#pragma once

// FHitResult: what a ray query against the world's components reports: whether and where it hit,
// the distance along the ray, the surface normal there, the hit triangle of the component's
// collision mesh, and the component and actor hit (weak: the hit may outlive them).

#include "Math/Vector.h"
#include "UObject/WeakObjectPtr.h"

class AActor;
class UPrimitiveComponent;

struct FHitResult
{
    bool bBlockingHit = false;
    /** Along the query ray, in world units. */
    double Distance = 0.0;
    /** World point of the hit; Location and ImpactPoint agree for a ray. */
    FVector Location = FVector(0, 0, 0);
    FVector ImpactPoint = FVector(0, 0, 0);
    /** Unit world normal of the surface hit, facing the side the ray came from or not, as the surface is. */
    FVector Normal = FVector(0, 0, 0);
    FVector ImpactNormal = FVector(0, 0, 0);
    /** The triangle of the component's collision mesh, or -1. */
    int32 FaceIndex = -1;
    TWeakObjectPtr<UPrimitiveComponent> Component;
    TWeakObjectPtr<AActor> HitActor;
};
