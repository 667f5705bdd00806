// Automatic placement: a sweep of view rays from 45 degrees below the view direction up to it, each
// traced to the ground, scoring how much of the object the view would show at the hit. The sweep
// stops at the first fully visible candidate, or when the gain of a candidate falls far behind the
// gain of the one before, so the object lands near the camera yet in view.

#include "SceneView/ZVAutoPlacement.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr double TraceLength = 3.4028234663852886e38;
// The largest single-precision value below 2^62: a height above anything in the scene.
constexpr double DownTraceHeight = 4.611685743549481e18;
constexpr double HalfDegreeInRadians = 0.008726646259971648;
constexpr double FirstRatio = 9999.0;
constexpr double StopRatioFraction = 0.25;

/** The ground under a ray: the plane Z = 0 (the world has no landscape actors). */
std::optional<FVector> TracePlacementRay(const FRay& Ray, UWorld* World)
{
    (void)World;
    if (Ray.Direction.Z == 0.0)
    {
        return std::nullopt;
    }
    const double Distance = -Ray.Origin.Z / Ray.Direction.Z;
    if (!(Distance >= 0.0) || Distance > TraceLength)
    {
        return std::nullopt;
    }
    return Ray.Origin + Ray.Direction * Distance;
}

std::optional<FVector> TraceDown(const FVector& Point, UWorld* World)
{
    return TracePlacementRay(FRay(Point + FVector(0, 0, DownTraceHeight), FVector(0, 0, -1), true), World);
}
} // namespace

namespace ZV
{
FVector SnapPointToWorldGrid(const IToolsContextQueriesAPI* Queries, const FVector& Point)
{
    if (!Queries)
    {
        return Point;
    }
    const FToolContextSnappingConfiguration Snapping = Queries->GetCurrentSnappingSettings();
    if (!Snapping.bEnablePositionGridSnapping)
    {
        return Point;
    }
    FVector Snapped = Point;
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        const double Step = Snapping.PositionGridDimensions[Axis];
        if (Step > 0.0)
        {
            Snapped[Axis] = std::round(Point[Axis] / Step) * Step;
        }
    }
    return Snapped;
}

double ComputePlacementScore(const FZVSceneViewInfo& ViewInfo, const FBox& WorldBox)
{
    const FVector Center = WorldBox.GetCenter();
    const FVector Extent = WorldBox.GetExtent();
    double Count = ViewInfo.IsWorldPointInViewport(Center) ? 5.0 : 0.0;
    for (int32 Corner = 0; Corner < 8; ++Corner)
    {
        const FVector Sign((Corner & 1) ? 1 : -1, (Corner & 2) ? 1 : -1, (Corner & 4) ? 1 : -1);
        Count += ViewInfo.IsWorldPointInViewport(Center + Sign * Extent) ? 1.0 : 0.0;
    }
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        for (const double Side : {-1.0, 1.0})
        {
            FVector Offset(0, 0, 0);
            Offset[Axis] = Side * Extent[Axis];
            Count += ViewInfo.IsWorldPointInViewport(Center + Offset) ? 1.0 : 0.0;
        }
    }
    return Count / 19.0;
}

FVector FindAutoPlacementLocation(const FViewCameraState& CameraState, const FZVSceneViewInfo& ViewInfo, UWorld* World,
                                  const FBox& LocalBounds, const FVector& Anchor,
                                  const std::function<FVector(const FVector&)>& SnapFunction)
{
    const auto Snap = [&SnapFunction](const FVector& P) { return SnapFunction ? SnapFunction(P) : P; };
    const FVector Sides = (LocalBounds.Max - LocalBounds.Min).ComponentMax(FVector(0, 0, 0));
    const double Radius = Sides.Size() * 0.5;
    const FVector Forward = CameraState.Orientation.GetAxisX();
    const FVector Right = CameraState.Orientation.GetAxisY();

    std::optional<FVector> Best;
    double BestScore = 0.0;
    double LastRatio = 0.0;
    for (int32 Degrees = 45; Degrees >= 0; --Degrees)
    {
        const FQuat Pitch(Right, Degrees * HalfDegreeInRadians * 2.0);
        const FRay Ray(CameraState.Position, (Pitch * CameraState.Orientation).GetAxisX(), true);
        const std::optional<FVector> Hit = TracePlacementRay(Ray, World);
        if (!Hit)
        {
            continue;
        }
        const FVector Shift = *Hit - Anchor + Forward * Radius;
        const double Score = ComputePlacementScore(ViewInfo, FBox(LocalBounds.Min + Shift, LocalBounds.Max + Shift));
        if (Score <= BestScore)
        {
            continue;
        }
        const double Ratio = BestScore == 0.0 ? FirstRatio : Score / BestScore;
        if (LastRatio > 0.0 && LastRatio / Ratio < StopRatioFraction)
        {
            break;
        }
        Best = *Hit;
        if (Score >= 1.0)
        {
            break;
        }
        LastRatio = Ratio;
        BestScore = Score;
    }
    if (!Best)
    {
        Best = TraceDown(CameraState.Position + Forward * (5.0 * Radius), World);
        if (!Best)
        {
            return Snap(FVector(0, 0, 0));
        }
    }
    if (const std::optional<FVector> Ground = TraceDown(*Best + Forward * Radius, World))
    {
        Best = *Ground;
    }
    return Snap(*Best);
}
} // namespace ZV
