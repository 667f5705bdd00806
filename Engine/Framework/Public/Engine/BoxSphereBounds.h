#pragma once

// FBoxSphereBounds: a box and a sphere around the same origin, the bounds of a component.

#include "CoreMinimal.h"

struct FBoxSphereBounds
{
    FVector Origin = FVector(0, 0, 0);
    FVector BoxExtent = FVector(0, 0, 0);
    double SphereRadius = 0.0;

    FBoxSphereBounds() = default;
    FBoxSphereBounds(const FVector& InOrigin, const FVector& InExtent, double InRadius)
        : Origin(InOrigin), BoxExtent(InExtent), SphereRadius(InRadius)
    {
    }
    /** Around a valid box: its centre and half size, radius half its diagonal; all zero for an invalid box. */
    explicit FBoxSphereBounds(const FBox& Box);

    FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
    /** The bounds of the box's corners after the transform. */
    FBoxSphereBounds TransformBy(const FTransform& Transform) const;
};
