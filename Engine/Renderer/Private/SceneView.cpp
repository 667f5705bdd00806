/*
 * Turns a camera description into view and projection matrices and converts them for OpenGL.
 * Vectors are rows, so products apply from left to right: world to view, view to clip, then the
 * OpenGL depth change.
 */
#include "SceneView.h"

#include "Math/PerspectiveMatrix.h"
#include "Math/RotationMatrix.h"

#include <algorithm>
#include <cmath>

FMatrix FSceneViewDesc::GetViewMatrix() const
{
    const FMatrix CameraToWorld = FRotationMatrix(Rotation);
    // For a pure rotation the transpose is the inverse.
    FMatrix WorldToCamera = CameraToWorld.GetTransposed();
    WorldToCamera = FTranslationMatrix(-Location) * WorldToCamera;
    // Camera axes (forward, right, up) become view axes (Z, X, Y).
    FMatrix Swizzle(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));
    return WorldToCamera * Swizzle;
}

FMatrix FSceneViewDesc::GetProjectionMatrix() const
{
    // At least 1, so a viewport without area cannot cause a division by zero.
    const double Width = std::max(1, ViewportSize.X);
    const double Height = std::max(1, ViewportSize.Y);
    if (bOrthographic)
    {
        const double HalfWidth = std::max(1.0, double(OrthoWidth) * 0.5);
        const double HalfHeight = HalfWidth * Height / Width;
        const double FarDistance = 1.0e6;
        return FReversedZOrthoMatrix(HalfWidth, HalfHeight, 1.0 / FarDistance, FarDistance * 0.5);
    }
    // Halves the angle and converts it to radians in one step: 90 degrees gives π / 4.
    const double HalfFOV = std::clamp(double(FOVDegrees), 1.0, 170.0) * UE_PI / 360.0;
    return FReversedZPerspectiveMatrix(HalfFOV, Width, Height, std::max(0.01, double(NearClipPlane)));
}

bool FSceneViewDesc::ProjectWorldToPixel(const FVector& WorldPoint, FVector2D& OutPixel) const
{
    const FVector4 Clip = GetViewProjectionMatrix().TransformPosition(WorldPoint);
    // The point is level with or behind the camera; OutPixel is left untouched.
    if (Clip.W <= 0.0)
    {
        return false;
    }
    const double X = Clip.X / Clip.W;
    const double Y = Clip.Y / Clip.W;
    // Pixel rows count downwards, hence the flipped Y. The clip centre (0, 0) lands on (400, 300)
    // in an 800 × 600 viewport.
    OutPixel = FVector2D((X * 0.5 + 0.5) * ViewportSize.X, (0.5 - Y * 0.5) * ViewportSize.Y);
    return true;
}

FSceneView::FSceneView(const FSceneViewDesc& Desc)
{
    ViewMatrices.ViewMatrix = Desc.GetViewMatrix();
    ViewMatrices.ProjectionMatrix = Desc.GetProjectionMatrix();
    ViewMatrices.InvViewMatrix = ViewMatrices.ViewMatrix.Inverse();
    ViewMatrices.InvProjectionMatrix = ViewMatrices.ProjectionMatrix.Inverse();
    ViewMatrices.ViewProjectionMatrix = ViewMatrices.ViewMatrix * ViewMatrices.ProjectionMatrix;
    ViewMatrices.ViewOrigin = Desc.Location;
    UnscaledViewRect = FIntRect(0, 0, std::max(1, Desc.ViewportSize.X), std::max(1, Desc.ViewportSize.Y));
}

// Replaces z by 2z - w, which maps depth 0..1 to OpenGL's -1..1. The entries not set here must be
// identity from FMatrix's default constructor.
FMatrix ToOpenGLClip(const FMatrix& EngineViewProjection)
{
    FMatrix Conversion;
    Conversion.M[2][2] = 2.0;
    Conversion.M[3][2] = -1.0;
    return EngineViewProjection * Conversion;
}

// Writes row after row. OpenGL reads the array by columns, so without a transpose on upload a
// shader multiplies matrix * vector.
void ToShaderMatrix(const FMatrix& Matrix, float Out[16])
{
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Column = 0; Column < 4; ++Column)
        {
            Out[Row * 4 + Column] = static_cast<float>(Matrix.M[Row][Column]);
        }
    }
}
