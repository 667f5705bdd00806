/*
 * Builds bounds from a box and carries them through a transform.
 */
#include "Engine/BoxSphereBounds.h"

#include <cmath>

FBoxSphereBounds::FBoxSphereBounds(const FBox& Box)
{
    // The radius is the half diagonal: an extent of (3, 4, 0) gives 5.
    if (Box.IsValid)
    {
        Origin = Box.GetCenter();
        BoxExtent = Box.GetExtent();
        SphereRadius = BoxExtent.Size();
    }
}

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FTransform& Transform) const
{
    FBox Result(ForceInit);
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        // Each bit of Corner picks the sign of one axis; 5 is +X, -Y, +Z.
        const FVector Offset((Corner & 1) ? BoxExtent.X : -BoxExtent.X, (Corner & 2) ? BoxExtent.Y : -BoxExtent.Y,
                             (Corner & 4) ? BoxExtent.Z : -BoxExtent.Z);
        Result += Transform.TransformPosition(Origin + Offset);
    }
    FBoxSphereBounds Bounds(Result);
    const FVector Scale = Transform.GetScale3D();
    const double MaxScale = std::max({std::fabs(Scale.X), std::fabs(Scale.Y), std::fabs(Scale.Z)});
    // Both radii enclose the shape, so the smaller is kept. A cube of extent 1 turned 45 degrees
    // about Z gives a box radius of 2.236, but its old sphere still fits with 1.732.
    Bounds.SphereRadius = std::min(Bounds.SphereRadius, SphereRadius * MaxScale);
    return Bounds;
}
