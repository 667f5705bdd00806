#pragma once

// ToolSceneQueriesUtil: view-dependent proximity tests that tools and gizmos share. "Near" is
// measured as the visual angle between two points seen from the camera, so a tolerance means the
// same on screen at every distance.

#include "ToolContextInterfaces.h"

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
}
