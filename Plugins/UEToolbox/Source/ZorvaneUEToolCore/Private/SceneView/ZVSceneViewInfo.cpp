// Pixel and ray conversions of the view record. The projection is reversed-Z, so a perspective
// view's inverse projection of depth 0 is a point at infinity: its homogeneous part is a direction.

#include "SceneView/ZVSceneViewInfo.h"

#include "ToolContextInterfaces.h"

#include <algorithm>
#include <cmath>

namespace
{
// Compared with squared lengths, so it stands for a length of about 0.0001.
constexpr double MinDirectionLengthSquared = 9.99999993922529e-9;

FVector NormalizedOrZero(FVector Direction)
{
    double LengthSquared = Direction.SizeSquared();
    if (LengthSquared != 1.0)
    {
        // Too short a vector becomes zero instead of being divided by almost nothing.
        Direction = LengthSquared >= MinDirectionLengthSquared ? Direction / std::sqrt(LengthSquared) : FVector(0, 0, 0);
    }
    // The second pass removes the rounding error of the first; a zero vector falls below the limit
    // and is returned as it is.
    LengthSquared = Direction.SizeSquared();
    return LengthSquared > MinDirectionLengthSquared ? Direction / std::sqrt(LengthSquared) : Direction;
}

FVector FirstThree(const FVector4& V) { return FVector(V.X, V.Y, V.Z); }
} // namespace

void FZVSceneViewInfo::InitializeFromSceneView(const FSceneView* View)
{
    // A null view leaves the earlier matrices and rectangle in place.
    if (!View)
    {
        return;
    }
    ViewMatrices = View->ViewMatrices;
    ViewRect = View->UnscaledViewRect;
}

void FZVSceneViewInfo::InitializeFromRenderAPI(IToolsContextRenderAPI* RenderAPI)
{
    if (RenderAPI)
    {
        InitializeFromSceneView(RenderAPI->GetSceneView());
    }
}

FRay FZVSceneViewInfo::PixelToWorldRay(const FVector2D& Pixel) const
{
    const double Width = ViewRect.Width();
    const double Height = ViewRect.Height();
    // The upper bound is held at 0 or more, because std::clamp requires its limits in order.
    const double ClampedX = std::clamp(Pixel.X - ViewRect.Min.X, 0.0, std::max(0.0, Width));
    const double ClampedY = std::clamp(Pixel.Y - ViewRect.Min.Y, 0.0, std::max(0.0, Height));
    // Maps the pixel to -1..1, with V flipped as pixel Y grows downward. At a width of 1000, X 750
    // gives U 0.5. An empty rectangle gives the top left corner.
    const double U = Width != 0.0 ? 2.0 * ClampedX / Width - 1.0 : -1.0;
    const double V = Height != 0.0 ? 1.0 - 2.0 * ClampedY / Height : 1.0;

    const FMatrix& InvProjection = ViewMatrices.InvProjectionMatrix;
    const FMatrix& InvView = ViewMatrices.InvViewMatrix;
    FVector Origin;
    FVector Direction;
    // This element is 0 in a perspective projection and 1 in an orthographic one.
    if (ViewMatrices.ProjectionMatrix.M[3][3] < 1.0)
    {
        Origin = ViewMatrices.ViewOrigin;
        const FVector4 Far = InvProjection.TransformFVector4(FVector4(10.0 * U, 10.0 * V, 0.0, 10.0));
        Direction = FirstThree(InvView.TransformVector(FirstThree(Far)));
    }
    else
    {
        // Orthographic rays are all parallel, so the pixel moves the origin and not the direction.
        Direction = FirstThree(InvView.TransformVector(FVector(0, 0, 1)));
        const FVector4 ViewPoint = InvProjection.TransformFVector4(FVector4(U, V, 0.5, 1.0));
        Origin = FirstThree(InvView.TransformFVector4(ViewPoint));
    }
    return FRay(Origin, NormalizedOrZero(Direction), true);
}

FVector2D FZVSceneViewInfo::WorldToPixel(const FVector& Point) const
{
    const FVector4 Clip = ViewMatrices.ViewProjectionMatrix.TransformPosition(Point);
    // The point lies in the camera's own plane and has no projection.
    if (Clip.W == 0.0)
    {
        return FVector2D(0, 0);
    }
    // Using the absolute value keeps the signs of X and Y for points behind the camera.
    const double S = 1.0 / std::abs(Clip.W);
    return FVector2D(ViewRect.Min.X + ViewRect.Width() * (0.5 + 0.5 * Clip.X * S),
                     ViewRect.Min.Y + ViewRect.Height() * (0.5 - 0.5 * Clip.Y * S));
}

bool FZVSceneViewInfo::IsWorldPointInViewport(const FVector& Point) const
{
    const FVector2D Pixel = WorldToPixel(Point);
    // Strict comparisons leave points on the border outside.
    return Pixel.X > ViewRect.Min.X && Pixel.X < ViewRect.Max.X && Pixel.Y > ViewRect.Min.Y && Pixel.Y < ViewRect.Max.Y;
}
