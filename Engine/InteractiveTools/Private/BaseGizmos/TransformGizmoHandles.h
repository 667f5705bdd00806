#pragma once

// The handle geometry of the combined transform gizmo, shared by its hit test and its drawing.
// Sizes are in arrow lengths; an arrow spans a fixed fraction of the view at the gizmo's depth.

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "BaseGizmos/GizmoViewProjection.h"

#include <array>

namespace TransformGizmoHandles
{
inline constexpr double ArrowViewFraction = 0.2;
inline constexpr double TranslateAxisStart = 0.15;
inline constexpr double TranslateAxisEnd = 1.0;
inline constexpr double TranslatePlaneMin = 0.25;
inline constexpr double TranslatePlaneMax = 0.45;
inline constexpr double ScalePlaneMin = 0.55;
inline constexpr double ScalePlaneMax = 0.7;
inline constexpr double ScaleAxisPosition = 1.15;
inline constexpr double RingRadius = 1.4;
inline constexpr int32 RingSegments = 48;

enum class EFamily
{
    None,
    TranslateAxis,
    TranslatePlane,
    RotateAxis,
    ScaleAxis,
    ScalePlane,
    ScaleUniform,
};

/** Where the handles are this frame. */
struct FGizmoFrame
{
    FVector Origin = FVector(0, 0, 0);
    /** Translate and rotate handles: the world axes, or the target's in the local frame. */
    std::array<FVector, 3> Axes;
    /** Scale handles: always the target's own axes. */
    std::array<FVector, 3> ScaleAxes;
    /** World length of an arrow. */
    double Length = 0.0;
};

enum class EShapeKind
{
    Segment,
    /** Closed outline, hit inside and on its edges. */
    Quad,
    /** Closed outline, hit on its edges only. */
    Ring,
    Point,
};

struct FHandleShape
{
    EShapeKind Kind = EShapeKind::Point;
    std::array<FVector, RingSegments> Points;
    int32 NumPoints = 0;
};

EFamily FamilyOf(ETransformGizmoHandle Handle);
/** Axis handles: the axis (0, 1, 2). Plane handles: the plane's normal axis. */
int32 AxisOf(ETransformGizmoHandle Handle);
/** Plane handles: the two axes spanning the plane. */
void PlaneAxesOf(ETransformGizmoHandle Handle, int32& OutFirst, int32& OutSecond);
/** False when the gizmo's origin is behind the camera. */
bool BuildFrame(const FTransform& Transform, bool bLocalFrame, const FGizmoViewProjection& View, FGizmoFrame& OutFrame);
void BuildShape(ETransformGizmoHandle Handle, const FGizmoFrame& Frame, FHandleShape& OutShape);
FLinearColor ColorOf(ETransformGizmoHandle Handle);
/** Distance in view units from the pointer to the shape, and the ray depth of the nearest shape point.
    False when the shape cannot be seen (behind the camera). */
bool MeasureShape(const FHandleShape& Shape, const FGizmoViewProjection& View, const FVector2D& Pointer,
                  const FRay& Ray, double& OutViewDistance, double& OutRayDepth);
} // namespace TransformGizmoHandles
