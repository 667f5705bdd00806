#pragma once

// FGizmoViewProjection: maps world points into the view plane of a camera for hit tests in view
// space. View units are isotropic and measured in half view widths: the left and right edges of
// the view are at x = -1 and +1 (y is scaled the same way), so tolerances mean the same at every
// depth and on every screen.

#include "ToolContextInterfaces.h"

struct FGizmoViewProjection
{
    /** ViewWidthPixels (0 when unknown) lets the hit tolerance be given in pixels. */
    explicit FGizmoViewProjection(const FViewCameraState& InCamera, double InViewWidthPixels = 0.0);

    /** View coordinates of a world point; false when it lies behind the camera (perspective only). */
    bool Project(const FVector& WorldPoint, FVector2D& OutViewPoint) const;
    /** Where a world ray falls in the view (its direction's vanishing point for a perspective camera whose
        rays start at the camera, or its origin for an orthographic one). */
    FVector2D ProjectRay(const FRay& WorldRay) const;
    /** The world length that spans ViewFraction half view widths at the depth of WorldPoint (0 behind). */
    double WorldSizeOfViewFraction(const FVector& WorldPoint, double ViewFraction) const;
    /** How far, in view units, the pointer may be from a handle and still hit it. */
    double GetHitTolerance() const;

    /** Distance from P to segment AB in the view plane. */
    static double DistanceToSegment(const FVector2D& P, const FVector2D& A, const FVector2D& B, double& OutSegmentT);

    FViewCameraState Camera;
    double ViewWidthPixels = 0.0;

    static constexpr double HitTolerancePixels = 8.0;
    /** Used when the view width is unknown: about 8 pixels of a 1000-pixel view. */
    static constexpr double DefaultHitTolerance = 0.016;
};
