#pragma once

// What the measure and section tools' labels share: projecting a world point into the viewport's
// pixels, and drawing a white text with a black shadow on the HUD canvas. The HUD font's size is
// the interface's; the labels place themselves with these nominal character dimensions.

#include "CoreMinimal.h"

class FCanvas;
class FSceneView;

namespace QK
{
inline constexpr double HUDCharHeight = 16.0;
inline constexpr double HUDCharWidth = 7.0;

/** The viewport pixel of World (origin top left); false behind the camera. */
bool ProjectToViewPixel(const FSceneView& View, const FVector& World, FVector2D& PixelOut);
/** Text at Position (canvas units), white over a black shadow one unit down and right. */
void DrawShadowedText(FCanvas& Canvas, const FVector2D& Position, const FString& Text);
} // namespace QK
