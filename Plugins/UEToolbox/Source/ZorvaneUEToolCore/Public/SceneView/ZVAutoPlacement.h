#pragma once

// FindAutoPlacementLocation: where a new object of a given size should appear: on the ground in
// front of the camera, as near as a sampled view ray allows while as much of it as possible is
// visible in the view. The world here has no landscapes, so the ground is the plane Z = 0.

#include "CoreMinimal.h"
#include "SceneView/ZVSceneViewInfo.h"
#include "ToolContextInterfaces.h"

#include <functional>

class UWorld;

namespace ZV
{
/** LocalBounds are the object's bounds about its own origin; Anchor is the local point that rests on
    the ground. The result always passes through SnapFunction (also the origin fallback). */
FVector FindAutoPlacementLocation(const FViewCameraState& CameraState, const FZVSceneViewInfo& ViewInfo, UWorld* World,
                                  const FBox& LocalBounds, const FVector& Anchor,
                                  const std::function<FVector(const FVector&)>& SnapFunction);

/** Point snapped to the world grid when the context's position grid snapping is on, else unchanged
    (also without a queries interface). The snapping function tools hand to FindAutoPlacementLocation. */
FVector SnapPointToWorldGrid(const IToolsContextQueriesAPI* Queries, const FVector& Point);

/** The share (0 to 1) of a world box that the view shows: its centre counts 5, each corner and face
    centre 1, out of 19. */
double ComputePlacementScore(const FZVSceneViewInfo& ViewInfo, const FBox& WorldBox);
}

using ZV::FindAutoPlacementLocation;
