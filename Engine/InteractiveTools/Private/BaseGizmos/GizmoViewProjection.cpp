/*
 * Maps world points and rays into a view space where half the view width is 1, and converts sizes
 * and pixel tolerances to and from that space. Both axes share one scale, so distances between
 * projected points can be compared directly with the hit tolerance. Orthographic views scale by a
 * fixed width, perspective views by depth along the camera's forward direction.
 */
#include "BaseGizmos/GizmoViewProjection.h"

#include <algorithm>
#include <cmath>

namespace
{
// Depth below which a point counts as behind a perspective camera.
constexpr double MinimumDepth = 1e-6;
}

FGizmoViewProjection::FGizmoViewProjection(const FViewCameraState& InCamera, double InViewWidthPixels)
    : Camera(InCamera), ViewWidthPixels(InViewWidthPixels)
{
}

bool FGizmoViewProjection::Project(const FVector& WorldPoint, FVector2D& OutViewPoint) const
{
    const FVector Offset = WorldPoint - Camera.Position;
    const double X = Offset | Camera.Right();
    const double Y = Offset | Camera.Up();
    if (Camera.bIsOrthographic)
    {
        // With an orthographic width of 200, a point 50 to the right maps to 0.5. The lower limit
        // avoids division by zero when the width is zero.
        const double HalfWidth = std::max(Camera.OrthoWorldCoordinateWidth * 0.5, MinimumDepth);
        OutViewPoint = FVector2D(X / HalfWidth, Y / HalfWidth);
        return true;
    }
    const double Depth = Offset | Camera.Forward();
    if (Depth < MinimumDepth)
    {
        // Returns before writing the output, so callers keep the value they passed in.
        return false;
    }
    const double Scale = 1.0 / (Depth * Camera.GetFOVAngleNormalizationFactor());
    OutViewPoint = FVector2D(X * Scale, Y * Scale);
    return true;
}

FVector2D FGizmoViewProjection::ProjectRay(const FRay& WorldRay) const
{
    FVector2D Result(0, 0);
    if (Camera.bIsOrthographic)
    {
        Project(WorldRay.Origin, Result);
        return Result;
    }
    // Any point of a ray through the camera projects to the same place; one well in front of the
    // origin also serves rays that start on the near plane.
    const double Along = std::max(1.0, (WorldRay.Origin - Camera.Position).Size()) * 1000.0;
    if (!Project(WorldRay.PointAt(Along), Result))
    {
        // Reached when the far sample is not in front of the camera. If this point fails as well,
        // the result stays at (0, 0).
        Project(Camera.Position + WorldRay.Direction, Result);
    }
    return Result;
}

// The inverse of the scaling in Project: the world length that covers the given fraction of half
// the view width at this point's depth. It is 0 for a point behind a perspective camera.
double FGizmoViewProjection::WorldSizeOfViewFraction(const FVector& WorldPoint, double ViewFraction) const
{
    if (Camera.bIsOrthographic)
    {
        return ViewFraction * Camera.OrthoWorldCoordinateWidth * 0.5;
    }
    const double Depth = (WorldPoint - Camera.Position) | Camera.Forward();
    if (Depth < MinimumDepth)
    {
        return 0.0;
    }
    return ViewFraction * Depth * Camera.GetFOVAngleNormalizationFactor();
}

double FGizmoViewProjection::GetHitTolerance() const
{
    // Converts pixels to view units: a tolerance of 5 pixels in a view 1000 pixels wide is 0.01.
    // Without a known width a fixed default applies.
    return ViewWidthPixels > 0.0 ? HitTolerancePixels / (ViewWidthPixels * 0.5) : DefaultHitTolerance;
}

double FGizmoViewProjection::DistanceToSegment(const FVector2D& P, const FVector2D& A, const FVector2D& B,
                                               double& OutSegmentT)
{
    const FVector2D AB = B - A;
    const double LengthSquared = AB | AB;
    // Clamping keeps the nearest point within the segment, and a segment of zero length is
    // measured as the point A.
    OutSegmentT = LengthSquared > 0.0 ? std::clamp(((P - A) | AB) / LengthSquared, 0.0, 1.0) : 0.0;
    return FVector2D::Distance(P, A + AB * OutSegmentT);
}
