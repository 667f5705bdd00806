#pragma once

// FSceneViewDesc: the camera of a drawn frame in the engine's conventions (Z up, X forward, Y right,
// row vectors, reversed-Z perspective), and the conversion to OpenGL's clip space at the last step.
// FSceneView: the matrices and pixel rectangle of one drawn view, as tools read them while drawing.

#include "CoreMinimal.h"
#include "Math/IntRect.h"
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

/** The matrices of one view; the inverses are kept so that readers need not invert per query. */
struct FViewMatrices
{
    FMatrix ViewMatrix = FMatrix::Identity;
    FMatrix InvViewMatrix = FMatrix::Identity;
    FMatrix ProjectionMatrix = FMatrix::Identity;
    FMatrix InvProjectionMatrix = FMatrix::Identity;
    FMatrix ViewProjectionMatrix = FMatrix::Identity;
    FVector ViewOrigin = FVector(0, 0, 0);

    const FMatrix& GetViewMatrix() const { return ViewMatrix; }
    const FMatrix& GetInvViewMatrix() const { return InvViewMatrix; }
    const FMatrix& GetProjectionMatrix() const { return ProjectionMatrix; }
    const FMatrix& GetInvProjectionMatrix() const { return InvProjectionMatrix; }
    const FMatrix& GetViewProjectionMatrix() const { return ViewProjectionMatrix; }
    const FVector& GetViewOrigin() const { return ViewOrigin; }
};

/** One drawn view: its matrices and its rectangle in viewport pixels. */
class FSceneView
{
public:
    FSceneView() = default;
    /** The view that Desc draws, covering the whole viewport. */
    explicit FSceneView(const FSceneViewDesc& Desc);

    FViewMatrices ViewMatrices;
    FIntRect UnscaledViewRect;
};

/** Engine clip space to OpenGL's: depth d = z/w in [0, 1] becomes z' = 2z - w, so OpenGL's [-1, 1]
    depth range maps back to d; the renderer tests depth with GL_GEQUAL and clears to 0. */
FMatrix ToOpenGLClip(const FMatrix& EngineViewProjection);
/** Row-major doubles to the floats the shaders read (uploaded untransposed, used as M * v). */
void ToShaderMatrix(const FMatrix& Matrix, float Out[16]);
