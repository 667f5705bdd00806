// MeshTransforms: whole-mesh transforms of positions, per-vertex normals and every normal layer.
// A mirroring transform turns triangles inside out unless bReverseOrientationIfNeeded reverses them.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Frame3.h"
#include "Math/Rotator.h"
#include "TransformTypes.h"

#include <functional>

namespace UE::Geometry::MeshTransforms
{
void Translate(FDynamicMesh3& Mesh, const FVector3d& Translation);
// Scales about Origin; normals follow (inverse transpose).
void Scale(FDynamicMesh3& Mesh, const FVector3d& Scale, const FVector3d& Origin, bool bReverseOrientationIfNeeded = false);
void Rotate(FDynamicMesh3& Mesh, const FRotator& Rotation, const FVector3d& RotationOrigin);
void ApplyTransform(FDynamicMesh3& Mesh, const FTransformSRT3d& Transform, bool bReverseOrientationIfNeeded = false);
// Applies the exact inverse (scale components below 1e-8 invert to 0).
void ApplyTransformInverse(FDynamicMesh3& Mesh, const FTransformSRT3d& Transform, bool bReverseOrientationIfNeeded = false);
// Applies arbitrary functions to positions and to normals (per-vertex normals and every normal layer);
// either may be empty. Orientation is left as it is.
void ApplyTransform(FDynamicMesh3& Mesh, const std::function<FVector3d(const FVector3d&)>& PositionTransform,
                    const std::function<FVector3f(const FVector3f&)>& NormalTransform);
// Reverses every triangle when the transform mirrors.
void ReverseOrientationIfNeeded(FDynamicMesh3& Mesh, const FTransformSRT3d& Transform);
// Frame-local coordinates to world, and back.
void FrameCoordsToWorld(FDynamicMesh3& Mesh, const FFrame3d& Frame);
void WorldToFrameCoords(FDynamicMesh3& Mesh, const FFrame3d& Frame);
} // namespace UE::Geometry::MeshTransforms
