#pragma once

// ToolSceneQueriesUtil: view-dependent proximity tests that tools and gizmos share, and the nearest
// visible object along a ray. "Near" is measured as the visual angle between two points seen from
// the camera, so a tolerance means the same on screen at every distance.

#include "Engine/HitResult.h"
#include "Math/Ray.h"
#include "ToolContextInterfaces.h"

#include <vector>

class AActor;
class UPrimitiveComponent;
class UWorld;

namespace ToolSceneQueriesUtil
{
/** The visual angle, in degrees, under which tools count two points as the same. */
double GetDefaultVisualAngleSnapThreshD();

/** The angle in degrees between the directions from the camera to A and to B (for an orthographic
    camera, their distance as a share of the view width, scaled to degrees of a 90-degree view). */
double CalculateNormalizedViewVisualAngleD(const FViewCameraState& CameraState, const FVector& A, const FVector& B);

/** True when A and B lie within VisualAngleThreshold degrees of each other as the camera sees them;
    a threshold of 0 or less means the default. */
bool PointSnapQuery(const FViewCameraState& CameraState, const FVector& A, const FVector& B,
                    double VisualAngleThreshold = 0.0);

/** What a visible-object query passes over: these components, and every component of these actors
    (a tool's own previews). */
struct FVisibleObjectQueryIgnore
{
    std::vector<const UPrimitiveComponent*> Components;
    std::vector<const AActor*> Actors;
};

/** The nearest hit of the ray (unit direction) with what the world draws: every registered, visible
    primitive component of its actors, whatever its collision settings (the scene's objects do their
    own picking and keep none), except the ignored ones. False on a miss. Game thread. */
bool FindNearestVisibleObjectHit(const UWorld* World, FHitResult& OutHit, const FRay& WorldRay,
                                 const FVisibleObjectQueryIgnore& Ignore = FVisibleObjectQueryIgnore());
}
