#pragma once

// FSceneViewDesc: the camera of a drawn frame in the engine's conventions (Z up, X forward, Y right,
// row vectors, reversed-Z perspective), and the conversion to OpenGL's clip space at the last step.

#include "CoreMinimal.h"
#include "Math/Matrix.h"

struct FSceneViewDesc
{
    FVector Location = FVector(0, 0, 0);
    FRotator Rotation = FRotator(0, 0, 0);
    /** Horizontal field of view in degrees. */
    float FOVDegrees = 90.0f;
    float NearClipPlane = 10.0f;
    bool bOrthographic = false;
    /** Visible width in centimetres of an orthographic view. */
    float OrthoWidth = 1000.0f;
    FIntPoint ViewportSize = FIntPoint(1, 1);

    /** World to view space (X right, Y up, Z forward). */
    FMatrix GetViewMatrix() const;
    /** View to clip space, reversed Z (near plane at depth 1, infinitely far at 0). */
    FMatrix GetProjectionMatrix() const;
    FMatrix GetViewProjectionMatrix() const { return GetViewMatrix() * GetProjectionMatrix(); }
    /** Where a world point lands in viewport pixels (origin top left); false behind the camera. */
    bool ProjectWorldToPixel(const FVector& WorldPoint, FVector2D& OutPixel) const;
};

/** Engine clip space to OpenGL's: depth d = z/w in [0, 1] becomes z' = 2z - w, so OpenGL's [-1, 1]
    depth range maps back to d; the renderer tests depth with GL_GEQUAL and clears to 0. */
FMatrix ToOpenGLClip(const FMatrix& EngineViewProjection);
/** Row-major doubles to the floats the shaders read (uploaded untransposed, used as M * v). */
void ToShaderMatrix(const FMatrix& Matrix, float Out[16]);
