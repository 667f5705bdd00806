// Projection goes through the view's own matrices and rectangle, so labels land where the frame
// drew the points they belong to.

#include "QKHUDText.h"

#include "Engine/Canvas.h"
#include "SceneView.h"

namespace QK
{
bool ProjectToViewPixel(const FSceneView& View, const FVector& World, FVector2D& PixelOut)
{
    const FVector4 Clip = View.ViewMatrices.GetViewProjectionMatrix().TransformPosition(World);
    if (Clip.W <= 0.0)
        return false;
    const FIntRect& Rect = View.UnscaledViewRect;
    PixelOut = FVector2D(Rect.Min.X + (Clip.X / Clip.W * 0.5 + 0.5) * Rect.Width(), Rect.Min.Y + (0.5 - Clip.Y / Clip.W * 0.5) * Rect.Height());
    return true;
}

void DrawShadowedText(FCanvas& Canvas, const FVector2D& Position, const FString& Text)
{
    Canvas.DrawText(Position + FVector2D(1, 1), Text, FLinearColor(0, 0, 0, 1));
    Canvas.DrawText(Position, Text, FLinearColor(1, 1, 1, 1));
}
} // namespace QK
