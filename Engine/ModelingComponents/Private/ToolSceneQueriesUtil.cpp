// View-angle proximity for hit tests of thin things (edges, points) that have no area to hit, and the
// ray query against everything the world draws.

#include "ToolSceneQueriesUtil.h"

#include "Components/PrimitiveComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ToolSceneQueriesUtil
{
double GetDefaultVisualAngleSnapThreshD() { return 1.0; }

// Angle between A and B as seen from the camera, rescaled so that one threshold suits different
// fields of view.
double CalculateNormalizedViewVisualAngleD(const FViewCameraState& CameraState, const FVector& A, const FVector& B)
{
    if (CameraState.bIsOrthographic)
    {
        // Without perspective, the full view width counts as 90 degrees: 10 units in a view 900
        // wide give 1.0. The lower bound prevents division by zero.
        const double Width = std::max(CameraState.OrthoWorldCoordinateWidth, 1e-8);
        return FVector::Distance(A, B) / Width * 90.0;
    }
    const FVector ToA = (A - CameraState.Position).GetSafeNormal();
    const FVector ToB = (B - CameraState.Position).GetSafeNormal();
    // A point at the camera position has no direction, so different points get the largest angle.
    if (ToA.IsNearlyZero() || ToB.IsNearlyZero())
    {
        return A == B ? 0.0 : 180.0;
    }
    // Rounding can push the dot product just past 1, where acos returns NaN.
    const double Cosine = std::clamp(FVector::DotProduct(ToA, ToB), -1.0, 1.0);
    // Wide fields of view shrink everything on screen; measure against a 90-degree view.
    const double FOVScale = 90.0 / std::clamp(CameraState.HorizontalFOVDegrees, 1.0, 179.0);
    // With a 45-degree field of view the factor is 2, so 1 degree counts as 2.
    return FMath::RadiansToDegrees(std::acos(Cosine)) * FOVScale;
}

// A threshold of zero or less selects the default, and an angle equal to the threshold does not
// snap.
bool PointSnapQuery(const FViewCameraState& CameraState, const FVector& A, const FVector& B, double VisualAngleThreshold)
{
    const double Threshold = VisualAngleThreshold > 0.0 ? VisualAngleThreshold : GetDefaultVisualAngleSnapThreshD();
    return CalculateNormalizedViewVisualAngleD(CameraState, A, B) < Threshold;
}

// Tests each eligible component and keeps the closest hit. OutHit is written only when something
// is hit; at equal distance the component found first wins.
bool FindNearestVisibleObjectHit(const UWorld* World, FHitResult& OutHit, const FRay& WorldRay, const FVisibleObjectQueryIgnore& Ignore)
{
    if (!World)
        return false;
    const auto Contains = [](const auto& List, const auto* Item) { return std::find(List.begin(), List.end(), Item) != List.end(); };
    bool bHit = false;
    double Nearest = std::numeric_limits<double>::max();
    std::vector<UPrimitiveComponent*> Components;
    for (const TObjectPtr<AActor>& ActorPtr : World->GetActors())
    {
        const AActor* Actor = ActorPtr.Get();
        if (!Actor || Actor->IsActorBeingDestroyed() || Actor->IsHidden() || Contains(Ignore.Actors, Actor))
            continue;
        Components.clear();
        Actor->GetComponents(Components);
        for (const UPrimitiveComponent* Component : Components)
        {
            if (!Component->IsRegistered() || !Component->IsVisible() || Contains(Ignore.Components, Component))
                continue;
            FHitResult Hit;
            if (Component->LineTraceComponent(Hit, WorldRay, Nearest) && Hit.Distance < Nearest)
            {
                Nearest = Hit.Distance;
                OutHit = Hit;
                bHit = true;
            }
        }
    }
    return bHit;
}
}
